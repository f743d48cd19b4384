// SPDX-License-Identifier: GPL-3.0-or-later
// Reads one folder: its subfolders and its files, each in list order, in one pass.
#pragma once

#include "NameList.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

struct FolderContents
{
    NameList folders;        // in list order
    QList<bool> folderLinks; // folders[i] is reached through a link
    NameList files;          // in list order; every entry that is not a folder, hidden ones included
    QByteArray identity;     // device and inode; on Windows empty: FolderReader::identity() asks
};

// While it keeps its places, the reader holds the folders it read on the way down the tree open
// and opens a folder relative to its parent: the system then resolves one name instead of a
// whole path, so reading deep trees costs no more per folder than reading shallow ones.
class FolderReader
{
public:
    FolderReader() = default;
    ~FolderReader();
    FolderReader(const FolderReader &) = delete;
    FolderReader &operator=(const FolderReader &) = delete;

    // False, with the system's reason, when the folder cannot be opened.
    bool read(const QString &path, FolderContents &out, QString *error);
    // The folder's identity: on Windows its volume's serial number and its file index, asked
    // for only when needed (it costs a handle of its own); elsewhere read with the folder.
    static QByteArray identity(const QString &path, const FolderContents &contents);
    // Off, nothing stays open: a folder held open would keep its volume from being unmounted.
    void keepPlaces(bool keep);

private:
    struct Place
    {
        QString path;
        int fd;
    };
    int openFolder(const QString &path);
    void keep(const QString &path, int fd);

    bool m_keepPlaces = false;
    std::vector<Place> m_places; // each folder inside the one before it
};
