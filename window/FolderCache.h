// Folder contents shared by the folder list and the file list, so one read serves both.
#pragma once

#include "FolderReader.h"

#include <memory>
#include <vector>

class FolderCache
{
public:
    using Contents = std::shared_ptr<const FolderContents>;

    // Contents of the folder; null, with the system's reason, when it cannot be read.
    // `fresh` asks for the disk as it is now, unless a Hold is in force.
    Contents read(const QString &path, bool fresh, QString *error = nullptr);

    // While a Hold lives, a folder already read counts as current: a tree walk that revisits
    // its folders over and over reads each of them a bounded number of times.
    class Hold
    {
    public:
        explicit Hold(FolderCache &cache) : m_cache(cache) { ++m_cache.m_holds; }
        ~Hold() { --m_cache.m_holds; }
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;

    private:
        FolderCache &m_cache;
    };

    bool isHeld() const { return m_holds > 0; }
    qint64 diskReads() const { return m_diskReads; }

private:
    struct Slot
    {
        QString path;
        Contents contents;
    };
    void keep(const QString &path, Contents contents);

    // The folders above the newest one plus a few recent ones: bounded by the depth of the
    // tree, not by its size.
    std::vector<Slot> m_slots;
    int m_holds = 0;
    qint64 m_diskReads = 0;
};
