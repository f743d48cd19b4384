// SPDX-License-Identifier: GPL-3.0-or-later
// The lock other programs take on a listing file, as each system makes it, with a bounded wait.
#include "FileLock.h"

#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <cerrno>

#if defined(Q_OS_UNIX)
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>
#if defined(Q_OS_LINUX)
#include <pthread.h>
#include <sys/syscall.h>
#endif
#else
#include <windows.h>
#endif

namespace {

#if defined(Q_OS_UNIX)

// The whole file, as lockf and other programs lock it.
struct flock wholeFile(short type)
{
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    return range;
}

// Asks for the lock again and again, resting a little longer each time, until the deadline.
// 0 when locked, ETIMEDOUT when the deadline passed, or why the file cannot be locked.
int waitByAsking(int fd, const QDeadlineTimer &deadline)
{
    unsigned long pause = 1;
    for (;;) {
        struct flock range = wholeFile(F_WRLCK);
        if (::fcntl(fd, F_SETLK, &range) == 0)
            return 0;
        if (errno != EACCES && errno != EAGAIN && errno != EINTR)
            return errno;
        if (deadline.hasExpired())
            return ETIMEDOUT;
        QThread::msleep(pause);
        pause = std::min<unsigned long>(pause * 2, 20);
    }
}

#if defined(Q_OS_LINUX)

extern "C" void onLockTimer(int)
{
}

// A real-time signal that does nothing but end a wait for a lock in the thread it is sent
// to; 0 when another part of the program has it, or this thread blocks it.
int lockTimerSignal()
{
    static const int chosen = [] {
        const int signal = SIGRTMIN + 4;
        struct sigaction before {};
        if (signal > SIGRTMAX || ::sigaction(signal, nullptr, &before) != 0 || (before.sa_flags & SA_SIGINFO)
            || before.sa_handler != SIG_DFL)
            return 0;
        struct sigaction action {};
        action.sa_handler = onLockTimer;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0; // no SA_RESTART: the wait must end
        return ::sigaction(signal, &action, nullptr) == 0 ? signal : 0;
    }();
    sigset_t blocked;
    if (chosen == 0 || ::pthread_sigmask(SIG_BLOCK, nullptr, &blocked) != 0 || sigismember(&blocked, chosen))
        return 0;
    return chosen;
}

// Waits in the system's queue for the lock, as F_SETLKW does, woken every tenth of a second
// by a timer of this thread's own to look at the deadline. -1 when no timer could be had or
// armed.
int waitInQueue(int fd, const QDeadlineTimer &deadline)
{
    const int signal = lockTimerSignal();
    if (signal == 0)
        return -1;
    sigevent event {};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = signal;
#if defined(sigev_notify_thread_id)
    event.sigev_notify_thread_id = pid_t(::syscall(SYS_gettid));
#else
    event._sigev_un._tid = pid_t(::syscall(SYS_gettid));
#endif
    timer_t timer;
    if (::timer_create(CLOCK_MONOTONIC, &event, &timer) != 0)
        return -1;
    // A tick that comes just before the wait begins is missed; the next one is not. Unarmed,
    // nothing would end the wait: the caller asks again and again instead.
    const itimerspec ticks {{0, 100'000'000}, {0, 100'000'000}};
    if (::timer_settime(timer, 0, &ticks, nullptr) != 0) {
        ::timer_delete(timer);
        return -1;
    }
    int result;
    for (;;) {
        struct flock range = wholeFile(F_WRLCK);
        if (::fcntl(fd, F_SETLKW, &range) == 0) {
            result = 0;
            break;
        }
        result = errno;
        if (result != EINTR)
            break;
        if (deadline.hasExpired()) {
            result = ETIMEDOUT;
            break;
        }
    }
    ::timer_delete(timer);
    return result;
}

#endif // Q_OS_LINUX

#else // Windows

// Windows' locks keep every other handle from the bytes they cover, readers included: the
// lock covers one byte far past any listing's end, which only lockers look at.
OVERLAPPED lockedByte()
{
    OVERLAPPED at {};
    at.OffsetHigh = 0x40000000; // byte 2^62
    return at;
}

#endif

} // namespace

namespace FileLock {

Outcome take(Handle file, std::chrono::seconds wait)
{
#if defined(Q_OS_UNIX)
    struct flock range = wholeFile(F_WRLCK);
    if (::fcntl(file, F_SETLK, &range) == 0)
        return Outcome::Locked;
    int result = errno;
    if (result == EACCES || result == EAGAIN) {
        const QDeadlineTimer deadline{wait};
        result = -1;
#if defined(Q_OS_LINUX)
        result = waitInQueue(file, deadline);
#endif
        if (result == -1)
            result = waitByAsking(file, deadline);
        if (result == 0)
            return Outcome::Locked;
    }
    return result == ETIMEDOUT ? Outcome::WaitedOut : Outcome::Unlockable;
#else
    const QDeadlineTimer deadline{wait};
    unsigned long pause = 1;
    for (;;) {
        OVERLAPPED at = lockedByte();
        if (LockFileEx(HANDLE(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
            return Outcome::Locked;
        if (GetLastError() != ERROR_LOCK_VIOLATION)
            return Outcome::Unlockable;
        if (deadline.hasExpired())
            return Outcome::WaitedOut;
        QThread::msleep(pause);
        pause = std::min<unsigned long>(pause * 2, 20);
    }
#endif
}

void release(Handle file)
{
#if defined(Q_OS_UNIX)
    struct flock range = wholeFile(F_UNLCK);
    ::fcntl(file, F_SETLK, &range);
#else
    OVERLAPPED at = lockedByte();
    UnlockFileEx(HANDLE(file), 0, 1, 0, &at);
#endif
}

} // namespace FileLock
