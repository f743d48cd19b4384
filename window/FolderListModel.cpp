// The folder list over the real file system: the open folder and its subfolders.
#include "FolderListModel.h"

#include "ListingText.h"

#include <QDir>

FolderListModel::FolderListModel(FolderCache &cache, QObject *parent)
    : QObject(parent), m_cache(cache)
{
}

QString FolderListModel::normalized(const QString &path)
{
    if (path.isEmpty())
        return {};
    return QDir::toNativeSeparators(QDir::cleanPath(QDir(path).absolutePath()));
}

bool FolderListModel::SetPath(const QString &path)
{
    const QString target = normalized(path);
    QString error;
    FolderCache::Contents contents = m_cache.read(target, true, &error);
    if (!contents) {
        m_error = target.isEmpty() ? QStringLiteral("No folder was given") : error;
        return false;
    }
    m_error.clear();
    const bool moved = target != m_path || contents != m_contents;
    m_path = target;
    m_contents = std::move(contents);
    if (moved)
        emit changed();
    return true;
}

bool FolderListModel::Refresh()
{
    return SetPath(m_path);
}

qsizetype FolderListModel::ListCount() const
{
    return m_contents ? m_contents->folders.size() : 0;
}

QString FolderListModel::List(qsizetype i) const
{
    return Listing::PathPrefix(m_path) + m_contents->folders.at(i);
}

bool FolderListModel::ListIsLink(qsizetype i) const
{
    return m_contents->folderLinks.at(i);
}

QByteArray FolderListModel::Identity() const
{
    return m_contents && !m_contents->identity.isEmpty() ? m_contents->identity : m_path.toUtf8();
}

QStringList FolderListModel::subfolderNames() const
{
    return m_contents ? m_contents->folders : QStringList();
}
