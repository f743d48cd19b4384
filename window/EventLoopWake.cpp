// SPDX-License-Identifier: GPL-3.0-or-later
// EventLoopWake: an eventfd (a pipe on other Unix systems, an event object on Windows) that the
// owner's event loop watches.
#include "EventLoopWake.h"

#if defined(Q_OS_WIN)
#include <QWinEventNotifier>

#include <windows.h>
#else
#include <QSocketNotifier>

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <unistd.h>
#if defined(Q_OS_LINUX)
#include <sys/eventfd.h>
#endif
#endif

#if defined(Q_OS_WIN)

EventLoopWake::EventLoopWake(QObject *parent) : QObject(parent)
{
    // Auto-reset: the notifier's wait takes the wake as it sees it.
    m_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!m_event)
        return;
    m_notifier = new QWinEventNotifier(m_event, this);
    connect(m_notifier, &QWinEventNotifier::activated, this, &EventLoopWake::take);
}

EventLoopWake::~EventLoopWake()
{
    delete m_notifier;
    if (m_event)
        CloseHandle(m_event);
}

void EventLoopWake::wake()
{
    if (m_event && !m_given.exchange(true, std::memory_order_acq_rel))
        SetEvent(m_event);
}

void EventLoopWake::take()
{
    m_given.exchange(false, std::memory_order_acq_rel);
    emit woken();
}

#else

EventLoopWake::EventLoopWake(QObject *parent) : QObject(parent)
{
#if defined(Q_OS_LINUX)
    m_readEnd = m_writeEnd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
#else
    int ends[2];
    if (::pipe(ends) == 0) {
        for (const int end : ends) {
            ::fcntl(end, F_SETFD, FD_CLOEXEC);
            ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
        }
        m_readEnd = ends[0];
        m_writeEnd = ends[1];
    }
#endif
    if (m_readEnd < 0)
        return;
    m_notifier = new QSocketNotifier(m_readEnd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &EventLoopWake::take);
}

EventLoopWake::~EventLoopWake()
{
    delete m_notifier;
    if (m_readEnd < 0)
        return;
    ::close(m_readEnd);
    if (m_writeEnd != m_readEnd)
        ::close(m_writeEnd);
}

void EventLoopWake::wake()
{
    if (m_writeEnd < 0 || m_given.exchange(true, std::memory_order_acq_rel))
        return;
    const std::uint64_t one = 1; // an eventfd takes 8 bytes; a pipe, any
    ssize_t written;
    do
        written = ::write(m_writeEnd, &one, m_writeEnd == m_readEnd ? sizeof one : 1);
    while (written < 0 && errno == EINTR);
}

// Emptied before the flag is put down, so that a wake given meanwhile either is seen by the
// exchange (and what preceded it with it) or comes through the descriptor again.
void EventLoopWake::take()
{
    for (;;) {
        std::uint64_t drained[8];
        const ssize_t got = ::read(m_readEnd, drained, sizeof drained);
        if (!(got > 0 && m_writeEnd != m_readEnd) && !(got < 0 && errno == EINTR))
            break; // one read empties an eventfd
    }
    m_given.exchange(false, std::memory_order_acq_rel);
    emit woken();
}

#endif
