// SPDX-License-Identifier: GPL-3.0-or-later
// QuietThread: starts a thread that the asynchronous signals never reach, so that the
// program's own handlers run only on the thread that owns the run.
#pragma once

#include <thread>
#include <utility>

#if !defined(_WIN32)
#include <signal.h>
#endif

class QuietThread
{
public:
    // A thread starts with its maker's signal mask: it is made with them blocked.
    template<typename Body>
    static std::thread start(Body &&body)
    {
        const Blocked blocked;
        return std::thread(std::forward<Body>(body));
    }

private:
    // Blocks them on this thread while it lives (Ctrl+C, TERM, a hang-up, a reader gone).
    class Blocked
    {
    public:
        Blocked();
        ~Blocked();
        Blocked(const Blocked &) = delete;
        Blocked &operator=(const Blocked &) = delete;

    private:
#if !defined(_WIN32)
        sigset_t m_before;
        bool m_blocked = false;
#endif
    };
};
