// SPDX-License-Identifier: GPL-3.0-or-later
// Threads that only read folders: each request is one folder, each answer its whole reading.
#include "ReaderPool.h"

#include "QuietThread.h"

#include <QThread>

#include <algorithm>

#if defined(Q_OS_WIN)
#ifndef NOMINMAX
#define NOMINMAX // std::min and std::max, not the macros
#endif
#include <windows.h>
#else
#include <ctime>
#endif

namespace {

std::atomic<int> running{0};

// How often the readers weigh what their readings cost: often enough to follow a walk from a
// warm tree into a cold one, seldom enough that asking the CPU time costs nothing.
constexpr std::chrono::milliseconds MeasureEvery{2};
constexpr int MeasureReadings = 8; // and over enough readings to tell a rate
// A reading slower than this waited on its file system, or was held up by a busy machine.
constexpr std::chrono::microseconds SlowReading{100};
// Requests waiting that wake a sleeping reader.
constexpr std::size_t WakeFor = 4;
// Things let go of that wake a sleeping reader to free them, and that the owner hands over at
// once rather than with its next request.
constexpr std::size_t DiscardWakeFor = 64;

std::chrono::nanoseconds processCpuTime()
{
#if defined(Q_OS_WIN)
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        return {};
    const auto ticks = [](FILETIME t) { return (qint64(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    return std::chrono::nanoseconds((ticks(kernel) + ticks(user)) * 100);
#else
    timespec t {};
    if (::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t) != 0)
        return {};
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
#endif
}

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

ReaderPool::ReaderPool(int threads, int most)
    : m_allowed(std::max(threads, 1)), m_fewest(std::max(threads, 1)), m_most(std::max(most, m_fewest)),
      m_ceiling(m_most), m_cpuClock(processCpuTime), m_cores(std::max(QThread::idealThreadCount(), 1))
{
    // Started with the first request: a walk that never asks one (a chain of folders, which
    // the walk reads itself) starts none.
    m_threads.reserve(std::size_t(m_most));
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

void ReaderPool::startThreads()
{
    while (threads() < atOnce()) {
        // Signals that end a listing are taken by the thread that owns it, never by a reader.
        m_threads.push_back(QuietThread::start([this] {
            ++running;
            serve();
            --running;
        }));
    }
}

void ReaderPool::submit(Request request)
{
    if (threads() < atOnce())
        startThreads();
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        handOverDiscarded();
        m_requests.push_back(std::move(request));
        m_queued = m_queued || m_reading >= atOnce();
        // A sleeping reader is woken for a few requests, not for each: a wake-up costs about
        // as much as a reading, and the owner reads what it needs before a reader takes it.
        wake = m_sleeping > 0 && m_requests.size() >= WakeFor;
    }
    if (wake)
        m_asked.notify_one();
}

void ReaderPool::discard(std::shared_ptr<const void> done)
{
    // With no processor to spare for the readers, letting go here costs the walk less than
    // the hand-over; so it does before any reader runs.
    if (m_threads.empty() || m_cores <= m_fewest + 1)
        return;
    m_toDiscard.push_back(std::move(done));
    if (m_toDiscard.size() >= DiscardWakeFor) {
        std::lock_guard lock(m_mutex);
        handOverDiscarded();
    }
}

void ReaderPool::handOverDiscarded()
{
    if (m_toDiscard.empty())
        return;
    if (m_discarded.empty())
        m_discarded.swap(m_toDiscard);
    else
        std::move(m_toDiscard.begin(), m_toDiscard.end(), std::back_inserter(m_discarded));
    m_toDiscard.clear();
    if (m_sleeping > 0 && m_discarded.size() >= DiscardWakeFor)
        m_asked.notify_one();
}

bool ReaderPool::take(Reading *reading, bool wait)
{
    if (m_taken.empty() && !takeAll(wait))
        return false;
    *reading = std::move(m_taken.front());
    m_taken.pop_front();
    return true;
}

// Every reading in at once, under one lock: a reader's hand-over costs the owner no lock of
// its own.
bool ReaderPool::takeAll(bool wait)
{
    std::unique_lock lock(m_mutex);
    handOverDiscarded();
    for (;;) {
        if (toStart()) {
            lock.unlock();
            startThreads();
            lock.lock();
            continue;
        }
        if (!m_readings.empty()) {
            if (m_awaited != 0 && std::any_of(m_readings.begin(), m_readings.end(),
                                              [this](const Reading &read) { return read.ticket == m_awaited; })) {
                m_awaited = 0;
                m_awaitedIn = false;
            }
            m_taken.swap(m_readings);
            return true;
        }
        if (!wait)
            return false;
        if (!m_requests.empty() && m_sleeping > 0)
            m_asked.notify_one(); // what is asked for is read while the owner waits
        // Woken by the reading it waits for, not by each reading before it.
        m_read.wait(lock, [this] {
            return (m_awaited == 0 ? !m_readings.empty() : m_awaitedIn) || toStart();
        });
    }
}

bool ReaderPool::hurry(quint64 ticket, Request *request)
{
    std::lock_guard lock(m_mutex);
    const auto found = std::find_if(m_requests.begin(), m_requests.end(),
                                    [ticket](const Request &asked) { return asked.ticket == ticket; });
    if (found == m_requests.end()) {
        if (std::any_of(m_taken.begin(), m_taken.end(), [ticket](const Reading &read) { return read.ticket == ticket; }))
            return false; // taken in already
        m_awaited = ticket;
        m_awaitedIn = std::any_of(m_readings.begin(), m_readings.end(),
                                  [ticket](const Reading &read) { return read.ticket == ticket; });
        return false;
    }
    *request = std::move(*found);
    m_requests.erase(found);
    m_queued = true;
    return true;
}

bool ReaderPool::help(Request *request)
{
    std::lock_guard lock(m_mutex);
    if (m_requests.empty() || atOnce() > m_fewest)
        return false;
    *request = std::move(m_requests.back());
    m_requests.pop_back();
    m_queued = true;
    return true;
}

void ReaderPool::serve()
{
    FolderReader reader;
    reader.keepPlaces(true); // what it reads stays open for the subfolders asked for next
    std::vector<std::shared_ptr<const void>> discarded;
    std::unique_lock lock(m_mutex);
    for (;;) {
        const auto mayRead = [this] { return m_stopping || (!m_requests.empty() && m_reading < atOnce()); };
        const auto mayWake = [&] { return mayRead() || m_discarded.size() >= DiscardWakeFor; };
        if (!mayWake()) {
            ++m_sleeping;
            m_asked.wait(lock, mayWake);
            --m_sleeping;
        }
        if (m_stopping)
            return;
        // Let go of with no lock held, before the reading: its time is measured without it.
        discarded.swap(m_discarded);
        if (!mayRead()) {
            lock.unlock();
            discarded.clear();
            lock.lock();
            continue;
        }
        Request request = std::move(m_requests.front());
        m_requests.pop_front();
        ++m_reading;
        lock.unlock();
        discarded.clear();
        const Clock::time_point begun = Clock::now();
        if (m_beforeReading)
            m_beforeReading(request.path);
        Reading reading = read(reader, request);
        const Clock::time_point done = Clock::now();
        request = {}; // the parent is let go of before the lock is taken
        lock.lock();
        --m_reading;
        const quint64 ticket = reading.ticket;
        m_readings.push_back(std::move(reading));
        if (m_awaited == 0 || ticket == m_awaited) {
            m_awaitedIn = m_awaited != 0;
            m_read.notify_one();
        }
        measure(done - begun);
    }
}

// Under the lock. While readings wait (many of them slow, the processors mostly idle) and
// requests wait for a reader (or the owner reads them itself), more read at once, for as long
// as that reads more folders a second: a far server answers twice as many requests for twice
// the readers, a disk only up to its depth. While readings are quick, fewer read at once: more
// would only take the processors from the walk. Counting slow readings, not adding up their
// times, leaves out the few that a busy machine holds up for a whole time slice.
void ReaderPool::measure(Clock::duration reading)
{
    // Read with the CPU time, under the lock: both span the same stretch.
    const Clock::time_point now = Clock::now();
    if (m_since == Clock::time_point()) {
        m_since = now;
        m_cpuSince = m_cpuClock();
        return;
    }
    ++m_measured;
    if (reading >= SlowReading)
        ++m_slow;
    const Clock::duration wall = now - m_since;
    // Long enough for every reader to have read a few folders.
    if (wall < MeasureEvery || m_measured < std::max(MeasureReadings, 2 * atOnce()))
        return;
    const std::chrono::nanoseconds cpu = m_cpuClock();
    const auto used = cpu - m_cpuSince;
    const auto processors = wall * m_cores;
    const bool waiting = 8 * m_slow >= m_measured && 5 * used < 4 * processors;
    const bool quick = 16 * m_slow < m_measured;
    const double rate = m_measured / std::chrono::duration<double>(wall).count();
    m_since = now;
    m_cpuSince = cpu;
    m_measured = m_slow = 0;
    const bool queued = std::exchange(m_queued, false) || !m_requests.empty();
    const int allowed = atOnce();
    if (std::exchange(m_grew, false) && rate < m_rateBefore * 17 / 16)
        m_ceiling = allowed; // more readers read no more
    if (waiting && queued && allowed < m_ceiling) {
        m_rateBefore = rate;
        m_grew = true;
        m_allowed.store(std::min(m_ceiling, 2 * allowed), std::memory_order_relaxed);
        m_asked.notify_all();
        m_read.notify_one(); // the owner starts the threads
    } else if (quick && allowed > m_fewest) {
        m_allowed.store(std::max(m_fewest, allowed / 2), std::memory_order_relaxed);
    }
}

ReaderPool::Reading ReaderPool::read(FolderReader &reader, const Request &request)
{
    Reading reading;
    reading.ticket = request.ticket;
    auto contents = std::make_shared<FolderContents>();
#if defined(Q_OS_UNIX)
    const bool read = request.parent ? reader.read(request.path, *contents, &reading.error, request.parent, request.bytes)
                                     : reader.read(request.path, *contents, &reading.error, request.bytes);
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
