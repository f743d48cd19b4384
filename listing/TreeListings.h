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

    // A walk only writes; its caller opens and closes the listing file.
    TreeWalk(FolderList &dir, FileList &files, ListingFile &out, Hooks hooks = {});

    void ListTreeNames(const QString &folder, const QString &restoreTo);
    void ListTreePaths(const QString &folder, const QString &restoreTo);

    // Rows instead of text sections (the same for both listings); null for text.
    void setRows(RowWriter *rows) { m_rows = rows; }

    qint64 entriesListed() const { return m_entries; }
    bool abandoned() const { return m_abandoned; }

    // Deeper than any path the system can open; keeps the recursion bounded regardless.
    static constexpr int MaxDepth = 4096;

private:
    enum class Mode { Names, Paths };
    // A folder whose whole tree this walk lists: the start, and each link walked.
    struct Root
    {
        QByteArray identity;
        QString realPath;
    };

    void start(Mode mode, const QString &folder, const QString &restoreTo);
    void walk(Mode mode, const QString &folder, const QString &restoreTo);
    bool enterSubfolder(qsizetype index, const QString &subfolder, const QString &saved);
    bool isCovered(const QString &realPath) const;
    void writeFolderSection(Mode mode, const QString &folder);

    FolderList &m_dir;
    FileList &m_files;
    ListingFile &m_out;
    Hooks m_hooks;
    RowWriter *m_rows = nullptr;
    QSet<QByteArray> m_chain; // identities of the folders being walked
    int m_depth = 0;
    std::vector<Root> m_roots;
    QSet<QByteArray> m_rootIdentities;
    qint64 m_entries = 0;
    bool m_abandoned = false;
};
