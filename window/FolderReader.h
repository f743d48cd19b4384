// Reads one folder: its subfolders and its files, each in list order, in one pass.
#pragma once

#include "NameList.h"

#include <QByteArray>
#include <QList>
#include <QString>

struct FolderContents
{
    NameList folders;        // in list order
    QList<bool> folderLinks; // folders[i] is reached through a link
    NameList files;          // in list order; every entry that is not a folder, hidden ones included
    QByteArray identity;     // device and inode where the system has them
};

namespace FolderReader {

// False, with the system's reason, when the folder cannot be opened.
bool read(const QString &path, FolderContents &out, QString *error);

} // namespace FolderReader
