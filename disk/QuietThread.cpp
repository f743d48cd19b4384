// SPDX-License-Identifier: GPL-3.0-or-later
// QuietThread: the signals a worker thread leaves to the thread that owns the run.
#include "QuietThread.h"

#if !defined(_WIN32)
#include <pthread.h>

QuietThread::Blocked::Blocked()
{
    sigset_t quiet;
    sigemptyset(&quiet);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE})
        sigaddset(&quiet, signal);
    m_blocked = ::pthread_sigmask(SIG_BLOCK, &quiet, &m_before) == 0;
}

QuietThread::Blocked::~Blocked()
{
    if (m_blocked)
        ::pthread_sigmask(SIG_SETMASK, &m_before, nullptr);
}

#else
// Windows has no such signals: its console handler runs on a thread of the system's own.
QuietThread::Blocked::Blocked() = default;
QuietThread::Blocked::~Blocked() = default;
#endif
