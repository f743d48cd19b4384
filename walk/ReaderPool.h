// SPDX-License-Identifier: GPL-3.0-or-later
// Threads that only read folders: each request is one folder, each answer its whole reading.
#pragma once

#include "FolderReader.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The pool knows nothing of a walk's order, formats or capitals: it reads the folders it is
// asked for, in the order it is asked, and hands each reading back whole. Its one lock guards
// the two queues (asked, read) and the stop; a reader holds it only to take or to give.
class ReaderPool
{
public:
#if defined(Q_OS_UNIX)
    using Place = FolderReader::Held;
#else
    using Place = std::shared_ptr<const void>; // Windows opens every folder by its path
#endif
    struct Request
    {
        quint64 ticket = 0;
        QString path;
        Place parent; // held open by whoever read it: the folder opens inside it
        bool facts = false;
    };
    struct Reading
    {
        quint64 ticket = 0;
        std::shared_ptr<FolderContents> contents; // null when it could not be read
        QString error;
        Place place; // the folder itself, held open for its subfolders
    };

    // How many readers a walk has: VARMENO_READERS, or one a core up to DefaultReaders. With 1
    // the walk reads every folder itself and nothing is read ahead.
    static int readers();
    static constexpr int DefaultReaders = 3;
    static constexpr int MostReaders = 32;

    explicit ReaderPool(int threads);
    // Waits for no more than the readings under way.
    ~ReaderPool();
    ReaderPool(const ReaderPool &) = delete;
    ReaderPool &operator=(const ReaderPool &) = delete;

    void submit(Request request);
    // A reading done: waits for one when `wait`, else false when none is done.
    bool take(Reading *reading, bool wait);

    int threads() const { return int(m_threads.size()); }
    // Reader threads running in this process.
    static int threadsRunning();
    // Called on a reader's thread before each reading; set before the first submit. Tests make
    // readings slow with it.
    void beforeReading(std::function<void(const QString &path)> hook) { m_beforeReading = std::move(hook); }

    // One reading, as a reader makes it: also the walk's own, when it reads alone.
    static Reading read(FolderReader &reader, const Request &request);

private:
    void serve();

    std::mutex m_mutex;
    std::condition_variable m_asked; // readers wait for a request
    std::condition_variable m_read;  // the walk waits for a reading
    std::deque<Request> m_requests;
    std::deque<Reading> m_readings;
    bool m_stopping = false;
    std::function<void(const QString &)> m_beforeReading;
    std::vector<std::thread> m_threads;
};
