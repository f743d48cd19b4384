// SPDX-License-Identifier: GPL-3.0-or-later
// The disk's file list less the files --exclude names.
#include "FilteredFileList.h"

#include "DiskFileList.h"

// Presents another file list with the files that match the exclusion pattern left out. Path,
// pattern and refresh calls go straight to the inner list, while the count and each lookup by
// index go through kept(), which turns a position here into one in the inner list. With inner
// position 1 excluded out of four, kept() holds 0, 2, 3, so index 1 here reads inner position 2.
FilteredFileList::FilteredFileList(DiskFileList &inner, const FilePattern &excluded)
    : m_inner(inner), m_excluded(excluded)
{
}

// The inner list follows the folder list by itself, so what it shows is checked at each use.
const std::vector<qsizetype> &FilteredFileList::kept() const
{
    const DiskFileList::Shown shown = m_inner.shown();
    // An expired m_keptOf locks to null and would equal null contents, hence the last test.
    if (m_keptOf.lock() == shown.contents && m_keptPath == m_inner.Path() && shown.contents)
        return m_kept;
    m_kept.clear();
    for (qsizetype i = 0, count = shown.count(); i < count; ++i) {
        // The name is found through shown.at(i), but i itself is stored, because the inner list's
        // accessors take shown positions.
        if (!m_excluded.matches(shown.contents->files.at(shown.at(i)))) // each undecodable byte as itself
            m_kept.push_back(i);
    }
    m_keptOf = shown.contents;
    m_keptPath = m_inner.Path();
    return m_kept;
}

QString FilteredFileList::Path() const
{
    return m_inner.Path();
}

bool FilteredFileList::SetPath(const QString &path)
{
    return m_inner.SetPath(path);
}

QString FilteredFileList::Pattern() const
{
    return m_inner.Pattern();
}

void FilteredFileList::SetPattern(const QString &pattern)
{
    m_inner.SetPattern(pattern);
    // The check in kept() compares contents and path, not the pattern, so a new pattern must drop
    // the cached positions here.
    m_keptOf.reset();
}

qsizetype FilteredFileList::ListCount() const
{
    return qsizetype(kept().size());
}

QString FilteredFileList::List(qsizetype i) const
{
    // The index is not checked: i must be from 0 to ListCount() - 1.
    return m_inner.List(kept()[size_t(i)]);
}

bool FilteredFileList::Refresh()
{
    return m_inner.Refresh();
}

QByteArray FilteredFileList::RawName(qsizetype i) const
{
    return m_inner.RawName(kept()[size_t(i)]);
}

QByteArrayView FilteredFileList::AsciiName(qsizetype i) const
{
    return m_inner.AsciiName(kept()[size_t(i)]);
}

QByteArrayView FilteredFileList::Utf8Name(qsizetype i) const
{
    return m_inner.Utf8Name(kept()[size_t(i)]);
}

EntryFacts FilteredFileList::Facts(qsizetype i) const
{
    return m_inner.Facts(kept()[size_t(i)]);
}
