// The folder list over the real file system: the open folder and its subfolders.
#include "FolderListModel.h"

#include "ListingText.h"

#include <QDir>

namespace {

// Absolute, native separators, no empty, "." or ".." parts, no trailing separator but at a root.
bool isNormalized(const QString &path)
{
    const QChar sep = QDir::separator();
    if (QDir::isRelativePath(path) || path.contains(u'/') != (sep == u'/'))
        return false;
    if (sep != u'/' && path.contains(u'/'))
        return false;
    if (path.size() > 1 && path.endsWith(sep) && !QDir(path).isRoot())
        return false;
    for (qsizetype start = path.indexOf(sep); start >= 0 && start + 1 < path.size();) {
        const qsizetype end = path.indexOf(sep, start + 1);
        const QStringView part = QStringView(path).sliced(start + 1, (end < 0 ? path.size() : end) - start - 1);
        if (part.isEmpty() || part == u"." || part == u"..")
            return false;
        start = end;
    }
    return true;
}

} // namespace

FolderListModel::FolderListModel(FolderCache &cache, QObject *parent)
    : QObject(parent), m_cache(cache)
{
}

QString FolderListModel::normalized(const QString &path)
{
    if (path.isEmpty())
        return {};
    if (isNormalized(path))
        return path; // the common case inside a walk: a path this list gave out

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
