// SPDX-License-Identifier: GPL-3.0-or-later
// A tree source for the window's tests: the disk read on the walk's own thread, one folder at
// a time, with a hold before a chosen folder and a look at each reading's thread.
#pragma once

#include "DiskTreeSource.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

class HeldTreeSource : public TreeSource
{
public:
    // The walk stops before it reads the folder whose path ends in `pathEnd` until release().
    void holdAt(const QString &pathEnd)
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_holdAt = pathEnd;
        m_released = false;
    }
    void release()
    {
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            m_released = true;
        }
        m_changed.notify_all();
    }
    // The walk waits at the hold now.
    bool isHeld() const
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        return m_held;
    }
    // Called on the walk's thread before each reading.
    void beforeEach(std::function<void(const QString &path)> hook) { m_before = std::move(hook); }

    QChar separator() const override { return m_disk.separator(); }
    int parallel() const override { return 0; }
    void wantFacts() override { m_disk.wantFacts(); }
    void request(quint64 ticket, const QString &path, const QByteArray &bytes, const Place &parent) override
    {
        if (m_before)
            m_before(path);
        {
            std::unique_lock<std::mutex> lock(m_lock);
            if (!m_holdAt.isEmpty() && path.endsWith(m_holdAt)) {
                m_held = true;
                // Not for ever: a test that never releases fails instead of hanging.
                m_changed.wait_for(lock, std::chrono::seconds(20), [this] { return m_released; });
                m_held = false;
                m_holdAt.clear();
            }
        }
        m_disk.request(ticket, path, bytes, parent);
    }
    bool take(Reading *reading, bool wait) override { return m_disk.take(reading, wait); }
    QByteArray identity(const QString &path, const FolderContents &contents) override
    {
        return m_disk.identity(path, contents);
    }
    bool mayRepeat(const FolderContents &contents) override { return m_disk.mayRepeat(contents); }
    QString realPath(const QString &path) override { return m_disk.realPath(path); }
    QByteArray fileSystem(const QString &folder, QByteArrayView name) override
    {
        return m_disk.fileSystem(folder, name);
    }

private:
    DiskTreeSource m_disk{1};
    std::function<void(const QString &)> m_before;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    QString m_holdAt;
    bool m_released = false;
    bool m_held = false;
};
