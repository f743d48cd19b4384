// SPDX-License-Identifier: GPL-3.0-or-later
// The folder and file lists as the listings see them; the window supplies the real ones.
#pragma once

#include "ListedEntries.h"

#include <QByteArray>
#include <QDir>
#include <QString>

#include <memory>

class FolderList
{
public:
    virtual ~FolderList() = default;

    // Full path of the open folder; a root keeps its trailing separator.
    virtual QString Path() const = 0;
    // Opens the list on a folder; false (list unchanged) when it cannot be opened.
    virtual bool SetPath(const QString &path) = 0;
    virtual qsizetype ListCount() const = 0;
    // Full path of subfolder i, 0 <= i < ListCount().
    virtual QString List(qsizetype i) const = 0;

    // Subfolder i is reached through a link: it may lead anywhere, even into the tree it is in.
    virtual bool ListIsLink(qsizetype i) const { Q_UNUSED(i); return false; }
    // Tells two paths to the same folder apart from two folders.
    virtual QByteArray Identity() const { return Path().toUtf8(); }
    // Where the open folder really is, every link on its path followed; empty when unknown.
    virtual QString RealPath() const { return Path(); }
    // The open folder may be reached by a second path that passes no link (a bind mount);
    // where it cannot, as on Windows, only links and what lies under them need identities.
    virtual bool FoldersRepeatWithoutLinks() const { return true; }
    virtual QChar Separator() const { return QDir::separator(); }
    virtual QString ErrorString() const { return {}; }
    // Subfolder i's name as the system stores it, and what it knows of the folder.
    virtual QByteArray RawName(qsizetype i) const;
    virtual EntryFacts Facts(qsizetype i) const { Q_UNUSED(i); return {}; }
    // The subfolders as the formats take them, each by its name: by default through List,
    // RawName and Facts.
    virtual std::shared_ptr<const ListedEntries> Entries() const;
};

class FileList
{
public:
    virtual ~FileList() = default;

    virtual QString Path() const = 0;
    virtual bool SetPath(const QString &path) = 0;
    virtual QString Pattern() const = 0;
    virtual void SetPattern(const QString &pattern) = 0;
    virtual qsizetype ListCount() const = 0;
    // Name of file i, without its folder.
    virtual QString List(qsizetype i) const = 0;
    // Re-reads the folder so the list matches the disk.
    virtual bool Refresh() = 0;
    // File i's name as the system stores it, and its size and time.
    virtual QByteArray RawName(qsizetype i) const { return List(i).toUtf8(); }
    virtual EntryFacts Facts(qsizetype i) const { Q_UNUSED(i); return {}; }
    // The files as the formats take them: by default through List, RawName and Facts. A list
    // that holds its names' bytes gives them without a copy.
    virtual std::shared_ptr<const ListedEntries> Entries() const;
};

inline QByteArray FolderList::RawName(qsizetype i) const
{
    const QString path = List(i);
    return path.sliced(path.lastIndexOf(Separator()) + 1).toUtf8();
}
