// SPDX-License-Identifier: GPL-3.0-or-later
// The two folder-tree listings: a post-order walk that drives the folder list through the tree.
#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

#include <functional>
#include <vector>

class FileList;
class FolderList;
class ListingFile;
class RowWriter;

// The walk moves only the folder list and reads each folder's files from the file list, so
// the file list must follow the folder list: whoever sets up the two lists couples them, as
// the window does (a change of the folder list's path sets the file list's path).
class TreeWalk
{
public:
    struct Hooks
    {
        // Lets waiting window events run; false ends the walk at once (the window closed).
        std::function<bool()> yield;
        // The running total of entries this walk has listed.
        std::function<void(qint64)> counted;
    };

    // Which folders a walk goes into besides plain subfolders: those a link leads to, and
    // those on another file system than the start's.
    struct Bounds
    {
        bool followLinks = true;
        bool oneFileSystem = false;
    };

    // A walk only writes; its caller opens and closes the listing file.
    TreeWalk(FolderList &dir, FileList &files, ListingFile &out, Hooks hooks = {});

    void ListTreeNames(const QString &folder, const QString &restoreTo);
    void ListTreePaths(const QString &folder, const QString &restoreTo);

    void setBounds(Bounds bounds) { m_bounds = bounds; }
    // Rows instead of text sections (the same for both listings); null for text.
    void setRows(RowWriter *rows) { m_rows = rows; }
    // Told of each folder the walk could not enter, with the system's reason; the walk goes on.
    void setSkipped(std::function<void(const QString &folder, const QString &reason)> skipped)
    {
        m_skipped = std::move(skipped);
    }
    // Writes a folder's files in a form of the caller's own instead of a section, and returns
    // how many it wrote.
    void setFileWriter(std::function<qint64(const QString &folder, const FileList &files)> writer)
    {
        m_writeFiles = std::move(writer);
    }

    qint64 entriesListed() const { return m_entries; }
    bool abandoned() const { return m_abandoned; }

private:
    enum class Mode { Names, Paths };
    // A folder whose whole tree this walk lists: the start, and each link walked.
    struct Root
    {
        QByteArray identity;
        QString realPath;
    };

    // A folder being walked. Its path is the beginning of the deepest one's (m_deepest), so a
    // walk holds the path of its deepest folder once, whatever its depth; a folder whose path
    // is not so (the folder list gave a subfolder another form) holds its own.
    struct Frame
    {
        qsizetype length = 0;
        QString ownPath;
        QString restoreTo; // where the folder list goes once it is written; empty: its parent
        bool restoreToParent = false;
        qsizetype next = 0; // subfolders left to walk, from the last
        QByteArray identity;
        QSet<QString> walked; // names of subfolders walked from here
    };

    void start(Mode mode, const QString &folder, const QString &restoreTo);
    void walk(Mode mode, const QString &folder, const QString &restoreTo);
    bool push(const QString &folder, const QString &restoreTo, bool restoreToParent);
    QString pathOf(const Frame &frame) const;
    bool enterSubfolder(qsizetype index, const QString &subfolder, const QString &saved);
    bool isCovered(const QString &realPath) const;
    void refused(qsizetype index, const QString &subfolder, bool link);
    void writeFolderSection(Mode mode, const QString &folder);

    FolderList &m_dir;
    FileList &m_files;
    ListingFile &m_out;
    Hooks m_hooks;
    Bounds m_bounds;
    QByteArray m_fileSystem; // the start's, with oneFileSystem
    QSet<QString> m_refused; // real paths of the folders that refused to be opened
    RowWriter *m_rows = nullptr;
    std::function<void(const QString &, const QString &)> m_skipped;
    std::function<qint64(const QString &, const FileList &)> m_writeFiles;
    QSet<QByteArray> m_chain; // identities of the folders being walked
    // Identities of every folder walked that may be reached again by another path with no
    // link (its file system mounted more than once): each is listed once.
    QSet<QByteArray> m_walked;
    std::vector<Frame> m_frames;
    QString m_deepest;
    bool m_started = false;
    std::vector<Root> m_roots;
    QSet<QByteArray> m_rootIdentities;
    qint64 m_entries = 0;
    bool m_abandoned = false;
};
