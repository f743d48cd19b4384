// SPDX-License-Identifier: GPL-3.0-or-later
// The disk as a tree walk reads it: a pool of readers, or the walk's own reader alone.
#include "DiskTreeSource.h"

#include "DiskFolderList.h"

DiskTreeSource::DiskTreeSource(int readers)
{
    m_own.keepPlaces(true); // the mount table is read once, when first asked
    // Readers are added while readings wait only where that has been measured (Linux);
    // elsewhere they stay as many as they start.
#if defined(Q_OS_LINUX)
    if (readers > 1)
        m_pool = std::make_unique<ReaderPool>(readers);
#else
    if (readers > 1)
        m_pool = std::make_unique<ReaderPool>(readers, readers);
#endif
}

DiskTreeSource::~DiskTreeSource() = default;

int DiskTreeSource::parallel() const
{
    return m_pool ? m_pool->atOnce() : 0;
}

void DiskTreeSource::beforeReading(std::function<void(const QString &)> hook)
{
    m_beforeReading = hook;
    if (m_pool)
        m_pool->beforeReading(std::move(hook));
}

void DiskTreeSource::request(quint64 ticket, const QString &path, const QByteArray &bytes, const Place &parent)
{
    ReaderPool::Request request{ticket, path, std::static_pointer_cast<const ReaderPool::Place::element_type>(parent),
                                m_facts, bytes};
    if (m_pool)
        m_pool->submit(std::move(request));
    else
        readOwn(request);
}

void DiskTreeSource::readNow(quint64 ticket, const QString &path, const QByteArray &bytes, const Place &parent)
{
    readOwn({ticket, path, std::static_pointer_cast<const ReaderPool::Place::element_type>(parent), m_facts, bytes});
}

void DiskTreeSource::discard(std::shared_ptr<const void> done)
{
    if (m_pool)
        m_pool->discard(std::move(done));
}

void DiskTreeSource::hurry(quint64 ticket)
{
    ReaderPool::Request request;
    if (m_pool && m_pool->hurry(ticket, &request))
        readOwn(request);
}

void DiskTreeSource::readOwn(const ReaderPool::Request &request)
{
    if (m_beforeReading)
        m_beforeReading(request.path);
    m_done.push_back(fromPool(ReaderPool::read(m_own, request)));
}

bool DiskTreeSource::take(Reading *reading, bool wait)
{
    if (m_done.empty() && m_pool) {
        ReaderPool::Reading read;
        if (m_pool->take(&read, false) || (wait && !helped() && m_pool->take(&read, true))) {
            *reading = fromPool(std::move(read));
            return true;
        }
    }
    if (m_done.empty())
        return false;
    *reading = std::move(m_done.front());
    m_done.pop_front();
    return true;
}

// Rather than wait for a reader, the walk reads a folder none has begun.
bool DiskTreeSource::helped()
{
    ReaderPool::Request request;
    if (!m_pool->help(&request))
        return false;
    readOwn(request);
    return true;
}

TreeSource::Reading DiskTreeSource::fromPool(ReaderPool::Reading &&reading)
{
    return {reading.ticket, std::move(reading.contents), std::move(reading.error), std::move(reading.place)};
}

QByteArray DiskTreeSource::identity(const QString &path, const FolderContents &contents)
{
    const QByteArray identity = FolderReader::identity(path, contents);
    return identity.isEmpty() ? NameList::encode(path) : identity;
}

bool DiskTreeSource::mayRepeat(const FolderContents &contents)
{
    return m_own.mayRepeat(contents);
}

QString DiskTreeSource::realPath(const QString &path)
{
    const QString real = m_own.realPath(path);
    return real.isEmpty() ? real : DiskFolderList::normalized(real);
}

QByteArray DiskTreeSource::fileSystem(const QString &folder, QByteArrayView name)
{
    return m_own.fileSystem(folder, name);
}
