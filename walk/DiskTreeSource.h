// SPDX-License-Identifier: GPL-3.0-or-later
// The disk as a tree walk reads it: a pool of readers, or the walk's own reader alone.
#pragma once

#include "FolderReader.h"
#include "ReaderPool.h"
#include "TreeSource.h"

#include <deque>
#include <memory>

class DiskTreeSource : public TreeSource
{
public:
    // `readers` above 1 reads on that many threads; 1 reads each folder on the walk's own
    // thread when it is asked for.
    explicit DiskTreeSource(int readers = ReaderPool::readers());
    ~DiskTreeSource() override;

    int parallel() const override;
    void wantFacts() override { m_facts = true; }
    void request(quint64 ticket, const QString &path, const QByteArray &bytes, const Place &parent) override;
    void readNow(quint64 ticket, const QString &path, const QByteArray &bytes, const Place &parent) override;
    void hurry(quint64 ticket) override;
    bool take(Reading *reading, bool wait) override;
    void discard(std::shared_ptr<const void> done) override;
    QByteArray identity(const QString &path, const FolderContents &contents) override;
    bool mayRepeat(const FolderContents &contents) override;
    QString realPath(const QString &path) override;
    QByteArray fileSystem(const QString &folder, QByteArrayView name) override;

    // For tests: called before each reading, on the thread that makes it.
    void beforeReading(std::function<void(const QString &path)> hook);
    // For tests: the pool of readers; null when the walk reads alone.
    ReaderPool *pool() { return m_pool.get(); }

private:
    static Reading fromPool(ReaderPool::Reading &&reading);
    void readOwn(const ReaderPool::Request &request);
    bool helped();

    // The mount table, real paths, every reading when alone, and those the walk waits for.
    FolderReader m_own;
    std::unique_ptr<ReaderPool> m_pool;
    std::deque<Reading> m_done; // read alone, not yet taken
    bool m_facts = false;
    std::function<void(const QString &)> m_beforeReading;
};
