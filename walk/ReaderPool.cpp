// SPDX-License-Identifier: GPL-3.0-or-later
// Threads that only read folders: each request is one folder, each answer its whole reading.
#include "ReaderPool.h"

#include "QuietThread.h"

#include <QThread>

#include <algorithm>


namespace {

std::atomic<int> running{0};

} // namespace

int ReaderPool::readers()
{
    bool number = false;
    const int asked = qEnvironmentVariableIntValue("VARMENO_READERS", &number);
    if (number && asked >= 1)
        return std::min(asked, MostReaders);
    return std::clamp(QThread::idealThreadCount(), 1, DefaultReaders);
}

int ReaderPool::threadsRunning()
{
    return running.load();
}

ReaderPool::ReaderPool(int threads)
{
    m_threads.reserve(std::size_t(std::max(threads, 0)));
    for (int i = 0; i < threads; ++i) {
        // Signals that end a listing are taken by the thread that owns it, never by a reader.
        m_threads.push_back(QuietThread::start([this] {
            ++running;
            serve();
            --running;
        }));
    }
}

ReaderPool::~ReaderPool()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_requests.clear();
    }
    m_asked.notify_all();
    for (std::thread &thread : m_threads)
        thread.join();
}

void ReaderPool::submit(Request request)
{
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(std::move(request));
    }
    m_asked.notify_one();
}

bool ReaderPool::take(Reading *reading, bool wait)
{
    std::unique_lock lock(m_mutex);
    if (wait)
        m_read.wait(lock, [this] { return !m_readings.empty(); });
    if (m_readings.empty())
        return false;
    *reading = std::move(m_readings.front());
    m_readings.pop_front();
    return true;
}

void ReaderPool::serve()
{
    FolderReader reader;
    reader.keepPlaces(true); // what it reads stays open for the subfolders asked for next
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_asked.wait(lock, [this] { return m_stopping || !m_requests.empty(); });
        if (m_stopping)
            return;
        Request request = std::move(m_requests.front());
        m_requests.pop_front();
        lock.unlock();
        if (m_beforeReading)
            m_beforeReading(request.path);
        Reading reading = read(reader, request);
        request = {}; // the parent is let go of before the lock is taken
        lock.lock();
        m_readings.push_back(std::move(reading));
        m_read.notify_one();
    }
}

ReaderPool::Reading ReaderPool::read(FolderReader &reader, const Request &request)
{
    Reading reading;
    reading.ticket = request.ticket;
    auto contents = std::make_shared<FolderContents>();
#if defined(Q_OS_UNIX)
    const bool read = request.parent ? reader.read(request.path, *contents, &reading.error, request.parent)
                                     : reader.read(request.path, *contents, &reading.error);
    if (read)
        reading.place = reader.held(request.path);
#else
    const bool read = reader.read(request.path, *contents, &reading.error);
#endif
    if (!read)
        return reading;
    if (request.facts) {
        contents->fileFacts.reserve(contents->files.size());
        for (qsizetype i = 0; i < contents->files.size(); ++i) {
#if defined(Q_OS_UNIX)
            contents->fileFacts.append(reading.place ? FolderReader::facts(reading.place, contents->files.raw(i))
                                                     : reader.facts(request.path, contents->files.raw(i)));
#else
            contents->fileFacts.append(reader.facts(request.path, contents->files.raw(i)));
#endif
        }
    }
    reading.contents = std::move(contents);
    return reading;
}
