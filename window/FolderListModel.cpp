// The folder list over the real file system: the open folder and its subfolders.
#include "FolderListModel.h"

#include "ListingText.h"

#include <QDir>

namespace {

// Absolute, native separators, no empty, "." or ".." parts, no trailing separator but at a root.
bool isNormalized(const QString &path)
{
    const QChar sep = QDir::separator();
#if defined(Q_OS_UNIX)
    if (!path.startsWith(sep))
        return false;
#else
    if (QDir::isRelativePath(path) || path.contains(u'/'))
        return false;
#endif
    if (path.size() > 1 && path.endsWith(sep) && !QDir(path).isRoot())
        return false;
    qsizetype partStart = path.indexOf(sep) + 1;
    for (qsizetype i = partStart; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != sep)
            continue;
        const QStringView part = QStringView(path).sliced(partStart, i - partStart);
        if ((part.isEmpty() && i < path.size()) || part == u"." || part == u"..")
            return false;
        partStart = i + 1;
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

    QString clean = QDir::cleanPath(QDir(path).absolutePath());
    // Nothing is above the root, though cleanPath keeps a leading "/..".
    while (clean.startsWith(u"/..") && (clean.size() == 3 || clean[3] == u'/'))
        clean = clean.size() == 3 ? QStringLiteral("/") : clean.mid(3);
    return QDir::toNativeSeparators(clean);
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
