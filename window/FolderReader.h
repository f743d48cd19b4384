// Reads one folder: its subfolders and its files, each in list order, in one pass.
#pragma once

#include "NameList.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

struct FolderContents
{
    NameList folders;        // in list order
    QList<bool> folderLinks; // folders[i] is reached through a link
    NameList files;          // in list order; every entry that is not a folder, hidden ones included
    QByteArray identity;     // device and inode where the system has them
};

// While it keeps its place, the reader opens a folder relative to the one it read last, or
// to a folder above that one: the system then resolves one name instead of a whole path, so
// reading deep trees costs no more per folder than reading shallow ones.
class FolderReader
{
public:
    // The identity of a folder read before, by its path; empty when not known.
    using KnownIdentity = std::function<QByteArray(const QString &path)>;

    FolderReader() = default;
    ~FolderReader();
    FolderReader(const FolderReader &) = delete;
    FolderReader &operator=(const FolderReader &) = delete;

    // False, with the system's reason, when the folder cannot be opened. `known` tells the
    // folders above which the reader may climb back to the parent of `path`.
    bool read(const QString &path, FolderContents &out, QString *error, const KnownIdentity &known = {});
    // Keeps the folder read last open, to read the next one relative to it; off, nothing
    // stays open (a folder held open would keep its volume from being unmounted).
    void keepPlace(bool keep);

private:
    int openFolder(const QString &path, const KnownIdentity &known);

    bool m_keepPlace = false;
    int m_fd = -1;
    QString m_path;
};
