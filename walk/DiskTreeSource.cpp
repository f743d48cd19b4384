// SPDX-License-Identifier: GPL-3.0-or-later
// The disk as a tree walk reads it: a pool of readers, or the walk's own reader alone.
#include "DiskTreeSource.h"

#include "DiskFolderList.h"

DiskTreeSource::DiskTreeSource(int readers)
{
    m_own.keepPlaces(true); // the mount table is read once, when first asked
    if (readers > 1)
        m_pool = std::make_unique<ReaderPool>(readers);
}

DiskTreeSource::~DiskTreeSource() = default;

int DiskTreeSource::parallel() const
{
    return m_pool ? m_pool->threads() : 0;
}

void DiskTreeSource::beforeReading(std::function<void(const QString &)> hook)
{
    if (m_pool)
        m_pool->beforeReading(std::move(hook));
}

void DiskTreeSource::request(quint64 ticket, const QString &path, const Place &parent)
{
    ReaderPool::Request request{ticket, path, std::static_pointer_cast<const ReaderPool::Place::element_type>(parent),
                                m_facts};
    if (m_pool)
        m_pool->submit(std::move(request));
    else
        m_done.push_back(fromPool(ReaderPool::read(m_own, request)));
}

bool DiskTreeSource::take(Reading *reading, bool wait)
{
    if (!m_pool) {
        if (m_done.empty())
            return false;
        *reading = std::move(m_done.front());
        m_done.pop_front();
        return true;
    }
    ReaderPool::Reading read;
    if (!m_pool->take(&read, wait))
        return false;
    *reading = fromPool(std::move(read));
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
