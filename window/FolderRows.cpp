// SPDX-License-Identifier: GPL-3.0-or-later
// The item model behind the folder list's view.
#include "FolderRows.h"

#include "Paths.h"

#include <QDir>

namespace {

// Where each folder on the way to `path` ends, outermost first, the open folder last: the
// root keeps its separator ("/", "c:\"). One pass over the path, however deep it is.
QList<qsizetype> chainEnds(const QString &path)
{
    QList<qsizetype> ends;
    if (path.isEmpty())
        return ends;
    const QChar sep = QDir::separator();
    qsizetype root = path.indexOf(sep) + 1;
#if defined(Q_OS_WIN)
    if (path.startsWith(QStringLiteral("\\\\"))) { // \\server\share
        root = path.indexOf(sep, 2);
        root = root < 0 ? path.size() : path.indexOf(sep, root + 1);
        root = root < 0 ? path.size() : root;
    }
#endif
    ends.append(root);
    for (qsizetype i = root + 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == sep)
            ends.append(i);
    }
    return ends;
}

} // namespace

FolderRows::FolderRows(const QIcon &open, const QIcon &closed, QObject *parent)
    : QAbstractListModel(parent), m_open(open), m_closed(closed)
{
}

void FolderRows::show(const QString &path, FolderCache::Contents contents)
{
    beginResetModel();
    m_path = path;
    m_ends = chainEnds(path);
    m_contents = std::move(contents);
    m_prefix = Paths::withSeparator(path);
    endResetModel();
}

int FolderRows::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_ends.size() + children());
}

QVariant FolderRows::data(const QModelIndex &index, int role) const
{
    const qsizetype row = index.row();
    const bool ancestor = row < m_ends.size();
    switch (role) {
    case Qt::DisplayRole:
        if (!ancestor)
            return m_contents->folders.shown(row - m_ends.size());
        return Paths::shown(row == 0 ? m_path.left(m_ends[0]) : Paths::leafName(QStringView(m_path).first(m_ends[row])));
    case Qt::DecorationRole:
        return ancestor ? m_open : m_closed;
    case Qt::AccessibleDescriptionRole:
        // Level 1 is the root, as the indentation shows it.
        return row == openRow() ? tr("open folder, level %1").arg(row + 1)
            : ancestor          ? tr("folder above, level %1").arg(row + 1)
                                : tr("subfolder, level %1").arg(m_ends.size() + 1);
    case IndentRole:
        return int(ancestor ? row : m_ends.size());
    case PathRole:
        return ancestor ? m_path.left(m_ends[row]) : m_prefix + m_contents->folders.at(row - m_ends.size());
    default:
        return {};
    }
}
