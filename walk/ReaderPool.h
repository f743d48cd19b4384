// SPDX-License-Identifier: GPL-3.0-or-later
// Threads that only read folders: each request is one folder, each answer its whole reading.
#pragma once

#include "FolderReader.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The pool knows nothing of a walk's order, formats or capitals: it reads the folders it is
// asked for, in the order it is asked, and hands each reading back whole. Its one lock guards
// the two queues (asked, read), the readers reading and the stop; a reader holds it only to
// take or to give.
//
// While readings wait on their file system (a cold cache, a far server) rather than compute,
// more readers read at once, up to a bound: the readers measure it, the pool's owner (the walk's
// thread) starts the threads. While they compute again, fewer read at once, never fewer than at
// the start; a thread not needed sleeps.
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
        QByteArray bytes; // the path's, as the system names it; empty: made from the path
    };
    struct Reading
    {
        quint64 ticket = 0;
        std::shared_ptr<FolderContents> contents; // null when it could not be read
        QString error;
        Place place; // the folder itself, held open for its subfolders
    };

    // How many readers a walk starts with: VARMENO_READERS, or one a core up to DefaultReaders.
    // With 1 the walk reads every folder itself and nothing is read ahead.
    static int readers();
    static constexpr int DefaultReaders = 3;
    static constexpr int MostReaders = 32;
    // Readers that may read at once while readings wait on their file system.
    static constexpr int MostWaiting = 64;
    // The process's CPU time (every thread's), as the pool measures it.
    using CpuClock = std::function<std::chrono::nanoseconds()>;

    // `threads` read at once from the start; up to `most` while readings wait.
    explicit ReaderPool(int threads, int most = MostWaiting);
    // Waits for no more than the readings under way.
    ~ReaderPool();
    ReaderPool(const ReaderPool &) = delete;
    ReaderPool &operator=(const ReaderPool &) = delete;

    // The rest is the owner's, on one thread.
    void submit(Request request);
    // A reading done: when `wait`, waits for one (for the one awaited, if any), else false
    // when none is done.
    bool take(Reading *reading, bool wait);
    // The owner needs the reading asked for under `ticket`: takes the request back if no reader
    // has begun it, for the owner to read itself; else take() waits for that reading.
    bool hurry(quint64 ticket, Request *request);
    // What the owner is done with (readings, folders held open), let go of on a reader's thread
    // between two readings: freeing what another thread allocated, and closing, cost the owner.
    void discard(std::shared_ptr<const void> done);
    // A request no reader has begun, the last asked for, for the owner to read while it would
    // wait; none while readings wait on their file system, where the owner would be held up.
    bool help(Request *request);

    // Readers that may read at once now; the owner asks for as many readings as keep them busy.
    int atOnce() const { return m_allowed.load(std::memory_order_relaxed); }
    // Threads started so far: never more than the most readers allowed at once.
    int threads() const { return int(m_threads.size()); }
    // Reader threads running in this process.
    static int threadsRunning();
    // Called on a reader's thread before each reading; set before the first submit. Tests make
    // readings slow with it.
    void beforeReading(std::function<void(const QString &path)> hook) { m_beforeReading = std::move(hook); }
    // Set before the first submit: tests tell the pool what its readings cost.
    void setCpuClock(CpuClock clock) { m_cpuClock = std::move(clock); }

    // One reading, as a reader makes it: also the walk's own.
    static Reading read(FolderReader &reader, const Request &request);

private:
    using Clock = std::chrono::steady_clock;
    void serve();
    void startThreads();
    // Readers added since the first request, not yet started.
    bool toStart() const { return !m_threads.empty() && threads() < atOnce(); }
    void measure(Clock::duration reading);
    // Under the lock: what the owner let go of goes to the readers; wakes one for enough of it.
    void handOverDiscarded();
    bool takeAll(bool wait);

    std::mutex m_mutex;
    std::condition_variable m_asked; // readers wait for a request they may take
    std::condition_variable m_read;  // the owner waits for a reading, or for threads to start
    std::deque<Request> m_requests;
    std::deque<Reading> m_readings;
    std::vector<std::shared_ptr<const void>> m_discarded; // for a reader to let go of
    std::vector<std::shared_ptr<const void>> m_toDiscard; // the owner's, not yet handed over
    bool m_stopping = false;
    int m_reading = 0;  // readers in a reading
    int m_sleeping = 0; // readers waiting for a request
    quint64 m_awaited = 0; // the reading the owner waits for; 0: any
    bool m_queued = false; // since the last measure, a request waited for a reader
    bool m_awaitedIn = false;
    std::atomic<int> m_allowed;
    const int m_fewest;
    const int m_most;
    // The readings since the last measure, how many were slow, and the process's CPU time.
    Clock::time_point m_since;
    int m_measured = 0;
    int m_slow = 0;
    std::chrono::nanoseconds m_cpuSince{};
    // Whether the last measure let more read at once, and how many a second were read before.
    bool m_grew = false;
    double m_rateBefore = 0;
    int m_ceiling; // more readers read no more folders a second
    CpuClock m_cpuClock;
    int m_cores;
    std::function<void(const QString &)> m_beforeReading;
    std::deque<Reading> m_taken; // the owner's: readings taken in together, not yet handed on
    std::vector<std::thread> m_threads; // the owner's alone
};
