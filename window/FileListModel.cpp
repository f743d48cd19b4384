// The file list over the real file system: the files of one folder that match the pattern.
#include "FileListModel.h"

#include "FolderListModel.h"

FileListModel::FileListModel(FolderCache &cache, QObject *parent)
    : QObject(parent), m_cache(cache)
{
}

bool FileListModel::SetPath(const QString &path)
{
    m_path = FolderListModel::normalized(path);
    // The folder list has just read this folder; only Refresh asks the disk again.
    return load(false);
}

void FileListModel::SetPattern(const QString &pattern)
{
    m_pattern = FilePattern(pattern);
    filter();
    emit changed();
}

bool FileListModel::Refresh()
{
    return load(true);
}

bool FileListModel::load(bool fresh)
{
    QString error;
    FolderCache::Contents contents = m_cache.read(m_path, fresh, &error);
    m_error = contents ? QString() : error;
    if (contents == m_contents && contents)
        return true; // the same contents: nothing to filter again
    m_contents = std::move(contents);
    filter();
    emit changed();
    return m_contents != nullptr;
}

void FileListModel::filter()
{
    if (!m_contents) {
        m_names.clear();
        return;
    }
    if (m_pattern.matchesEverything()) {
        m_names = m_contents->files; // shared, not copied
        return;
    }
    m_names.clear();
    for (const QString &name : m_contents->files) {
        if (m_pattern.matches(name))
            m_names.append(name);
    }
}
