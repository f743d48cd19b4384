// SPDX-License-Identifier: GPL-3.0-or-later
// Which listing a set of choices makes: the window's and the command line's one decision.
#pragma once

#include "ListingFilters.h"
#include "ListingFormat.h"
#include "TreeListings.h"

#include <QList>
#include <QString>

#include <functional>

class FileList;
class FolderList;
class ListingFile;
class TreeSource;

struct ListingResult
{
    struct Skipped
    {
        QString folder;
        QString reason; // the system's words
    };
    bool ok = true;
    QString path;   // the listing file
    QString reason; // the system's words when ok is false
    bool lockWaitedOut = false; // written without the file's lock, which another program kept
    bool opened = true;         // false: the output refused to open, and nothing was written
    qint64 linesLost = 0;       // lines written that never reached the output
    bool readerGone = false;    // the output was a pipe whose reader went away
    qint64 entries = 0;         // listed by a tree walk
    QList<Skipped> skipped;     // folders a tree walk could not enter; it went on without them
    bool stopped = false;       // ended before its last folder (the window closed, Ctrl+C)
};

namespace Listing {

enum class Mode { Names, Paths, Folders };

struct Choice
{
    Mode mode = Mode::Names;
    // The files of every folder below too. Folder names are listed for one folder only, so
    // this goes with Names and Paths alone.
    bool tree = false;
    Format format = Format::Text;
    // What is left out besides what the file list's pattern leaves out: files and folders an
    // exclusion matches, folders below a depth (a tree's). Its own pattern is not asked.
    ListingFilters filters = {};
};

// How a tree listing reads and reports: its folders come from `source` (the disk's readers
// when null); it yields and counts through the hooks; `prepare` may set it up further before
// it starts.
struct Walking
{
    TreeSource *source = nullptr;
    TreeWalk::Hooks hooks;
    std::function<void(TreeWalk &)> prepare;
};

// Writes the listing the choices make into a listing file that is open and stays so: the
// file list's names or full paths, or the folder list's subfolders, for the one folder or
// (with `tree`) for each folder of the tree below the folder list's folder; as text sections,
// as rows or as path lines.
void writeListing(ListingFile &out, const Choice &choice, FolderList &dir, FileList &files, const Walking &walking = {});
// The tree listing of the choices from its start folder and file pattern alone.
void writeTreeListing(ListingFile &out, const Choice &choice, const QString &folder, const QString &pattern,
                      const Walking &walking);

// The same, into the listing file at the path: opened for appending, written and closed (a
// ListingRun of its own).
ListingResult writeListing(const QString &outputPath, const Choice &choice, FolderList &dir, FileList &files,
                           const Walking &walking = {});

} // namespace Listing
