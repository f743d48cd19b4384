// SPDX-License-Identifier: GPL-3.0-or-later
// EventLoopWake: a "look now" from any thread to the event loop of the thread that owns it,
// through the system rather than Qt's queue of events.
#pragma once

#include <QObject>

#include <atomic>

#if defined(Q_OS_WIN)
class QWinEventNotifier;
#else
class QSocketNotifier;
#endif

// It carries no data: what the waker made before wake() is for the woken to take through the
// atomics or locks that guard it. A wake given before the last woken() has run may be folded
// into it. Without a descriptor (none left to the process) no wake comes: whoever waits on one
// has a slower way as well.
class EventLoopWake : public QObject
{
    Q_OBJECT

public:
    explicit EventLoopWake(QObject *parent = nullptr);
    ~EventLoopWake() override;
    EventLoopWake(const EventLoopWake &) = delete;
    EventLoopWake &operator=(const EventLoopWake &) = delete;

    // From any thread: woken() follows on the owner's thread at the next pass of its event loop.
    void wake();

signals:
    void woken();

private:
    void take();

    std::atomic<bool> m_given{false}; // a wake is on its way: others need not make a system call
#if defined(Q_OS_WIN)
    void *m_event = nullptr;
    QWinEventNotifier *m_notifier = nullptr;
#else
    int m_readEnd = -1;
    int m_writeEnd = -1; // the same as m_readEnd where one eventfd serves both
    QSocketNotifier *m_notifier = nullptr;
#endif
};
