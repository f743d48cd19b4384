// SPDX-License-Identifier: GPL-3.0-or-later
// What the folder reader may rely on in each kind of file system, in one table.
#pragma once

#include <QtGlobal>

struct FileSystemTraits
{
    // The "." entry of a folder carries the folder's own inode, the one stat gives, and the
    // folder shares its parent's device unless it is a mount point: a walk then needs no stat
    // for each folder to know its identity.
    bool ownInodeWithDot = false;
    // The folder's modification time moves, to the nanosecond, at every change of its entries:
    // a reading may then stand for a fresh one while the folder's times are unchanged.
    bool exactFolderTimes = false;
    // The last entry a getdents64 gives holds the folder's end position (INT64_MAX) once every
    // entry has been given, and no entry sits at that position: the call that would return
    // nothing is left out.
    bool endMarkedInEntries = false;
};

namespace FileSystemTraitsTable {

// The traits of a file system by the type statfs gives (f_type); none for one not in the table.
FileSystemTraits byType(quint64 statfsType);
// The traits of the file system an open folder is on; none where the system cannot say.
FileSystemTraits ofFolder(int fd);

} // namespace FileSystemTraitsTable
