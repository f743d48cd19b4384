// SPDX-License-Identifier: GPL-3.0-or-later
// Reads one folder: its subfolders and its files, each in list order, in one pass. Each
// system's reader is a file of its own (FolderReaderPosix.cpp, FolderReaderWindows.cpp).
#pragma once

#include "Lists.h"
#include "NameList.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

struct FolderContents
{
    NameList folders;        // in list order
    QList<bool> folderLinks; // folders[i] is reached through a link
    NameList files;          // in list order; every entry that is not a folder, hidden ones included
    QByteArray identity;     // device and inode; on Windows empty: FolderReader::identity() asks
    // The files' sizes and times, in list order, where the reading was asked for them (rows);
    // empty otherwise.
    QList<EntryFacts> fileFacts;
    // Tells later, without a second reading, that the folder has not changed since: kept only
    // where the file system keeps exact folder times, the folder had not changed for a while
    // before it was read, and nothing in it depends on another folder (it holds no links).
    struct Stamp
    {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 modified = 0; // nanoseconds
        // The change time (st_ctim): it moves with every change, even where a tool puts the
        // modification time back (touch -r, rsync -t, cp -p, tar x) or only rights change
        // (chmod), and no call can set it.
        qint64 changed = 0;
        bool valid = false;
    } stamp;
};

#if defined(Q_OS_UNIX)
#include <functional>
#include <optional>
#include <sys/types.h>

// What an entry of a folder is, from the type the folder gives (a dirent's d_type) and, where
// that is not enough, the entry's mode: unfollowed (follow false) or through a link.
namespace FolderEntry {
enum Kind { Folder, FolderLink, File };
Kind classify(unsigned char type, const std::function<std::optional<mode_t>(bool follow)> &modeOf);
} // namespace FolderEntry
#endif

// While it keeps its places, the reader holds the folders it read on the way down the tree open
// and opens a folder relative to its parent: the system then resolves one name instead of a
// whole path, so reading deep trees costs no more per folder than reading shallow ones.
class FolderReader
{
public:
    FolderReader();
    ~FolderReader();
    FolderReader(const FolderReader &) = delete;
    FolderReader &operator=(const FolderReader &) = delete;

    // False, with the system's reason, when the folder cannot be opened. `bytes`, when given,
    // are the path as the system names it (not on Windows), which saves making them again.
    bool read(const QString &path, FolderContents &out, QString *error, const QByteArray &bytes = {});
    // The folder's identity: on Windows its volume's serial number and its file index, asked
    // for only when needed (it costs a handle of its own); elsewhere read with the folder.
    static QByteArray identity(const QString &path, const FolderContents &contents);
    // The folder is as it was when `contents` was read, as its stamp shows.
    static bool unchanged(const QString &path, const FolderContents &contents);
    // The folder's modification time in the system's own steps, which moves with every change
    // of its entries; -1 while it is not there. Asked without holding the folder open.
    static qint64 entriesTime(const QString &path);
    // The folder read into `contents` may be reached by a second path that passes no link: its
    // file system is mounted more than once (a bind mount), or the reader cannot tell.
    bool mayRepeat(const FolderContents &contents) const;
    // Size and time of an entry of a folder, through a link to what it leads to (the link's own
    // when that is gone). Cheap for the folders held open.
    EntryFacts facts(const QString &folder, QByteArrayView name) const;
    // The file system an entry of a folder (an empty name: the folder itself) lies on, through
    // a link to what it leads to, as the system tells them apart (a device, a volume); empty
    // when it cannot be asked.
    QByteArray fileSystem(const QString &folder, QByteArrayView name) const;
    // Where the folder really is, every link on its path followed; empty when unknown. Any
    // depth: a path longer than the system resolves is found from the folder itself.
    QString realPath(const QString &path) const;
    // Off, nothing stays open: a folder held open would keep its volume from being unmounted.
    void keepPlaces(bool keep);
#if defined(Q_OS_UNIX)
    // A folder held open, shared between readers: one reader's reading of a folder lets
    // another open the folder's subfolders inside it. Closed when the last holder lets go.
    struct Place;
    using Held = std::shared_ptr<const Place>;
    // The folder just read into this path, while it is held open (places kept); else null.
    Held held(const QString &path) const;
    // Reads a subfolder of `parent`'s folder, opened inside it as a walk alone would open it.
    bool read(const QString &path, FolderContents &out, QString *error, const Held &parent, const QByteArray &bytes = {});
    // Size and time of an entry of a folder held open, as facts() gives them.
    static EntryFacts facts(const Held &folder, QByteArrayView name);
#endif

private:
    static void sortContents(FolderContents &out);
#if defined(Q_OS_UNIX)
    // Asks about an entry of a folder, through a link first and then the link itself, by the
    // folder held open where it is.
    bool statEntry(const QString &folder, QByteArrayView name, bool linkToo, struct stat *st) const;
#endif

    // Each system's reader keeps what it needs between readings in a state of its own,
    // defined in its file.
    struct State;
    std::unique_ptr<State> m_state;
};
