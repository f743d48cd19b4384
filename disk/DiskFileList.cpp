// SPDX-License-Identifier: GPL-3.0-or-later
// The file list over the real file system: the files of one folder that match the pattern.
#include "DiskFileList.h"

#include "DiskFolderList.h"

DiskFileList::DiskFileList(FolderCache &cache, QObject *parent)
    : QObject(parent), m_cache(cache)
{
}

void DiskFileList::follow(const DiskFolderList *folders)
{
    connect(folders, &DiskFolderList::changed, this, [this, folders] { showFolderOf(*folders); });
}

void DiskFileList::showFolderOf(const DiskFolderList &folders)
{
    m_path = folders.Path();
    show(folders.contents());
}

bool DiskFileList::SetPath(const QString &path)
{
    m_path = DiskFolderList::normalized(path, m_path);
    // The folder list has just read this folder; only Refresh asks the disk again.
    return load(false);
}

void DiskFileList::SetPattern(const QString &pattern)
{
    m_pattern = FilePattern(pattern);
    filter();
    emit changed();
}

bool DiskFileList::Refresh()
{
    return load(true);
}

bool DiskFileList::load(bool fresh)
{
    // A folder that cannot be read shows no files; the window stays as it was otherwise.
    return show(m_cache.read(m_path, fresh));
}

bool DiskFileList::show(FolderCache::Contents contents)
{
    if (contents == m_shown.contents && contents)
        return true; // the same contents: nothing to filter again
    m_shown.contents = std::move(contents);
    filter();
    emit changed();
    return m_shown.contents != nullptr;
}

void DiskFileList::filter()
{
    m_shown.matches.clear();
    m_shown.all = m_pattern.matchesEverything();
    if (!m_shown.contents || m_shown.all)
        return;
    const NameList &files = m_shown.contents->files;
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (m_pattern.matches(files.at(i))) // each undecodable byte as itself
            m_shown.matches.append(quint32(i));
    }
}

QStringList DiskFileList::names() const
{
    QStringList names;
    names.reserve(m_shown.count());
    for (qsizetype i = 0; i < m_shown.count(); ++i)
        names.append(m_shown.name(i));
    return names;
}

QByteArrayView DiskFileList::Utf8Name(qsizetype i) const
{
#if defined(Q_OS_WIN)
    Q_UNUSED(i);
    return {}; // names come as UTF-16 there, and the listing's encoding is the code page's
#else
    return m_shown.raw(i);
#endif
}

QByteArrayView DiskFileList::AsciiName(qsizetype i) const
{
    const QByteArrayView raw = m_shown.raw(i);
    return m_shown.contents->files.isPrintableAscii() || Listing::isPrintableAscii(raw) ? raw : QByteArrayView();
}
