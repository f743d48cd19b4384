// SPDX-License-Identifier: GPL-3.0-or-later
// What the folder reader may rely on in each kind of file system, in one table.
#include "FileSystemTraits.h"

#if defined(Q_OS_LINUX)
#include <sys/vfs.h>
#endif

namespace {

struct Known
{
    quint64 type; // as statfs gives it (the file system's magic number)
    FileSystemTraits traits;
};

// Any file system not named here is asked about each folder (fstat) and read afresh each time.
constexpr Known Table[] = {
    // ext2, ext3 and ext4 share one number. Their "." is the folder's own entry, and they set
    // a folder's time at each change of its entries with nanoseconds (ext4; ext2/3 with large
    // inodes: with small ones the time is in whole seconds, and the second's wait before a
    // stamp is given covers that). Where they read a folder in its names' hash
    // order, no name's hash is the end's position.
    {0xEF53, {true, true, true}},
    // XFS: the same, its times in nanoseconds.
    {0x58465342, {true, true}},
    // tmpfs: folders live in memory with their own inodes; times from the system clock.
    {0x01021994, {true, true}},
    // Btrfs keeps exact times, but each subvolume is a device of its own while its root's "."
    // looks like any folder's (inode 256): identities need a stat.
    {0x9123683E, {false, true}},
    // Not here, on purpose: overlayfs ("." gives the upper or lower layer's inode, not the one
    // stat gives), network file systems (NFS, SMB: times cached or set by the server) and FUSE
    // (whatever the program behind it does).
};

} // namespace

namespace FileSystemTraitsTable {

FileSystemTraits byType(quint64 statfsType)
{
    for (const Known &known : Table) {
        if (known.type == statfsType)
            return known.traits;
    }
    return {};
}

FileSystemTraits ofFolder(int fd)
{
#if defined(Q_OS_LINUX)
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0)
        return {};
    return byType(static_cast<quint64>(static_cast<unsigned long>(fs.f_type)));
#else
    Q_UNUSED(fd);
    return {};
#endif
}

} // namespace FileSystemTraitsTable
