// SPDX-License-Identifier: GPL-3.0-or-later
// The file list over the real file system: the files of one folder that match the pattern.
#include "DiskFileList.h"

#include "DiskFolderList.h"
#include "ListedFiles.h"

namespace {

// What the list shows, with the facts rows need asked of the cache, as the list asks them.
class ShownFiles : public ListedFiles
{
public:
    ShownFiles(const DiskFileList::Shown &shown, FolderCache &cache, QString path)
        : ListedFiles(shown.contents, shown.matches, shown.all), m_cache(cache), m_path(std::move(path))
    {
    }
    EntryFacts facts(qsizetype k) const override { return m_cache.facts(m_path, bytes(k)); }

private:
    FolderCache &m_cache;
    QString m_path;
};

} // namespace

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
    m_filters.pattern = FilePattern(pattern);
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
    m_shown.all = m_filters.listsEveryFile();
    m_shown.matches = m_shown.contents ? m_filters.filesKept(m_shown.contents->files, &m_shown.all) : QList<quint32>();
}

QStringList DiskFileList::names() const
{
    QStringList names;
    names.reserve(m_shown.count());
    for (qsizetype i = 0; i < m_shown.count(); ++i)
        names.append(m_shown.name(i));
    return names;
}

std::shared_ptr<const ListedEntries> DiskFileList::Entries() const
{
    static const std::shared_ptr<const FolderContents> none = std::make_shared<FolderContents>();
    Shown shown = m_shown;
    if (!shown.contents)
        shown = {none, {}, true};
    return std::make_shared<ShownFiles>(shown, m_cache, m_path);
}
