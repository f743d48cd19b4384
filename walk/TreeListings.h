// SPDX-License-Identifier: GPL-3.0-or-later
// The two folder-tree listings: one thread walks the tree in its order (post order, the last
// subfolder first) and writes; the folders come from a source that only reads.
#pragma once

#include "ListingFilters.h"
#include "TreeSource.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class ListingFile;
class ListingFormat;

// The walk owns its order and all its state: the folders it stands in, the identities it has
// walked, the links it followed. It asks its source for the folders it will need next, as far
// ahead as the source reads at once and no further than MostAhead, and takes each reading once.
class TreeWalk
{
public:
    struct Hooks
    {
        // Once a folder, before it is walked; false ends the walk (the window closed, Ctrl+C).
        std::function<bool()> yield;
        // The running total of entries this walk has listed.
        std::function<void(qint64)> counted;
        // The folder the walk is at (entered, or about to be written), with its reading, for
        // whoever shows where the walk is; once for a folder it enters and writes at once.
        std::function<void(const QString &folder, const std::shared_ptr<const FolderContents> &contents)> at;
    };
    // What a walk lists of each folder's reading.
    using Filters = ListingFilters;
    // Which folders a walk goes into besides plain subfolders: those a link leads to, and
    // those on another file system than the start's.
    struct Bounds
    {
        bool followLinks = true;
        bool oneFileSystem = false;
    };
    // Folders read ahead (or being read) and not yet walked: the walk asks for no more.
    static constexpr int MostAhead = 256;

    // A walk only writes; its caller opens and closes the listing file.
    TreeWalk(TreeSource &source, ListingFile &out, Hooks hooks = {});
    ~TreeWalk();
    TreeWalk(const TreeWalk &) = delete;
    TreeWalk &operator=(const TreeWalk &) = delete;

    void setFilters(Filters filters) { m_filters = std::move(filters); }
    void setBounds(Bounds bounds) { m_bounds = bounds; }
    void ListTreeNames(const QString &folder);
    void ListTreePaths(const QString &folder);

    // Writes each folder's files in another format than text sections (rows, lines: the same
    // for both listings); null for text.
    void setFormat(ListingFormat *format) { m_format = format; }
    // Told of each folder the walk could not enter, with the system's reason; the walk goes on.
    void setSkipped(std::function<void(const QString &folder, const QString &reason)> skipped)
    {
        m_skipped = std::move(skipped);
    }
    qint64 entriesListed() const { return m_entries; }
    bool abandoned() const { return m_abandoned; }
    // Readings taken from the source in this walk, for tests: one a folder.
    qint64 readings() const { return m_readings; }
    int mostEverAhead() const { return m_mostAhead; }

private:
    enum class Mode { Names, Paths };
    using Reading = TreeSource::Reading;
    struct Node;
    struct Frame
    {
        Node *node;
        qsizetype next; // children left to walk, from the last
        QByteArray identity; // while on the chain; empty when not asked for
    };
    // A folder whose whole tree this walk lists: the start, and each link walked.
    struct Root
    {
        QByteArray identity;
        QString realPath;
    };

    void walk(Mode mode, const QString &folder);
    bool push(Node *node);
    bool worthWalking(Node &node);
    bool isCovered(const QString &realPath) const;
    bool withinBounds(const Node &parent, qsizetype index) const;
    void refused(const Node &node);
    void makeChildren(Node &node);
    void plan(Node &node);
    void ask(Node &node, bool now);
    void pump();
    void arrive(Reading reading);
    void await(Node &node);
    void forget(Node &node);
    void letGo(Node &node);
    void writeFiles(ListingFormat &format, const Node &node);

    TreeSource &m_source;
    ListingFile &m_out;
    Hooks m_hooks;
    Filters m_filters;
    Bounds m_bounds;
    QByteArray m_fileSystem; // the start's, with oneFileSystem
    QSet<QString> m_refused; // real paths of the folders that refused to be opened
    QChar m_separator;
    ListingFormat *m_format = nullptr;
    std::function<void(const QString &, const QString &)> m_skipped;
    const FolderContents *m_toldAt = nullptr; // the reading of the folder `at` told of last

    std::unique_ptr<Node> m_top;
    std::vector<Frame> m_frames;
    QSet<QByteArray> m_chain; // identities of the folders being walked
    // Identities of every folder walked that may be reached again by another path with no
    // link (its file system mounted more than once): each is listed once.
    QSet<QByteArray> m_walked;
    std::vector<Root> m_roots;
    QSet<QByteArray> m_rootIdentities;

    // Reading ahead: folders planned in the walk's order (by their place in it), those asked
    // for by ticket, and how many have come in and wait to be walked.
    std::map<std::string, Node *> m_planned;
    std::unordered_map<quint64, Node *> m_asked;
    quint64 m_nextTicket = 0;
    int m_waiting = 0;
    int m_mostAhead = 0;
    int m_placesHeld = 0;

    qint64 m_entries = 0;
    qint64 m_readings = 0;
    bool m_abandoned = false;
};
