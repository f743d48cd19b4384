// SPDX-License-Identifier: GPL-3.0-or-later
// The disk's folder list less what --exclude and --max-depth leave out of a listing.
#include "FilteredFolderList.h"

#include "DiskFolderList.h"
#include "Paths.h"

// Narrows the disk's folder list by translating positions: a caller's index counts only the
// subfolders shown, and at() turns it into the inner list's index. SetPath moves the inner list
// first, then works out the depth and, when excluding, has show() put the kept positions on top of
// m_chain, where ListCount and at() find them. Questions about the open folder itself go straight
// to the inner list.
FilteredFolderList::FilteredFolderList(DiskFolderList &inner, const FilePattern &excluded, bool excluding, int maxDepth)
    : m_inner(inner), m_excluded(excluded), m_excluding(excluding), m_maxDepth(maxDepth)
{
}

QString FilteredFolderList::Path() const
{
    return m_inner.Path();
}

bool FilteredFolderList::SetPath(const QString &path)
{
    // A failed opening leaves depth and chain untouched, still matching the folder the inner list
    // keeps open.
    if (!m_inner.SetPath(path))
        return false;
    // Read back after opening, so that it has the normalized form later paths are compared in.
    if (m_top.isEmpty())
        m_top = m_inner.Path();
    m_depth = depthOf(m_inner.Path());
    if (m_excluding)
        show();
    return true;
}

// Levels below the first folder, counted by the separators of the path: a walk reaches each
// folder by its parent's path and the subfolder's name, links included.
int FilteredFolderList::depthOf(const QString &path) const
{
    const QChar separator = m_inner.Separator();
    if (!Paths::isInside(path, m_top, separator, Paths::FileNameCase))
        return 0;
    const qsizetype from = Paths::withSeparator(m_top, separator).size();
    // With "/a" on top, "/a/b/c" leaves "b/c": one separator, depth 2.
    return int(QStringView(path).sliced(from).count(separator)) + 1;
}

void FilteredFolderList::show()
{
    const QString path = m_inner.Path();
    const FolderCache::Contents contents = m_inner.contents();
    const QChar separator = m_inner.Separator();
    // Going from "/a/b" to "/a/c" drops "/a/b" and keeps "/a".
    while (!m_chain.empty() && !Paths::isSameOrInside(path, m_chain.back().path, separator, Paths::FileNameCase))
        m_chain.pop_back();
    if (!m_chain.empty() && m_chain.back().path == path) {
        // A fresh reading is another object, so its names are matched again; an expired one locks
        // to null.
        if (m_chain.back().contents.lock() == contents)
            return;
        m_chain.pop_back();
    }
    Shown shown{path, contents, {}};
    for (qsizetype i = 0, count = contents ? contents->folders.size() : 0; i < count; ++i) {
        if (!m_excluded.matches(contents->folders.at(i))) // each undecodable byte as itself
            shown.kept.push_back(i);
    }
    m_chain.push_back(std::move(shown));
}

qsizetype FilteredFolderList::ListCount() const
{
    // A limit of 0 hides even the first folder's subfolders; 1 shows those but none below them.
    if (m_maxDepth >= 0 && m_depth >= m_maxDepth)
        return 0;
    return m_excluding ? (m_chain.empty() ? 0 : qsizetype(m_chain.back().kept.size())) : m_inner.ListCount();
}

QString FilteredFolderList::List(qsizetype i) const
{
    // The index must be below ListCount(), as at() does not check it.
    return m_inner.List(at(i));
}

bool FilteredFolderList::ListIsLink(qsizetype i) const
{
    return m_inner.ListIsLink(at(i));
}

QByteArray FilteredFolderList::Identity() const
{
    return m_inner.Identity();
}

QString FilteredFolderList::RealPath() const
{
    return m_inner.RealPath();
}

bool FilteredFolderList::FoldersRepeatWithoutLinks() const
{
    return m_inner.FoldersRepeatWithoutLinks();
}

QChar FilteredFolderList::Separator() const
{
    return m_inner.Separator();
}

QString FilteredFolderList::ErrorString() const
{
    return m_inner.ErrorString();
}

QByteArray FilteredFolderList::RawName(qsizetype i) const
{
    return m_inner.RawName(at(i));
}

EntryFacts FilteredFolderList::Facts(qsizetype i) const
{
    return m_inner.Facts(at(i));
}
