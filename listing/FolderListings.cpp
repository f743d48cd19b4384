// SPDX-License-Identifier: GPL-3.0-or-later
// The three one-folder listings: one section for the folder the folder list shows.
#include "FolderListings.h"

#include "FolderSection.h"
#include "Lists.h"

namespace {

void writeSection(ListingFile &out, FolderSection::Kind kind, const FolderList &dir, const ListedEntries &entries)
{
    // The returned count is dropped: a failed write shows only in `out`, which may keep a short
    // section queued until it is closed.
    FolderSection(out, kind).write({dir.Path(), dir.Separator(), kind == FolderSection::Kind::FolderNames}, entries);
}

} // namespace

void ListFileNames(ListingFile &out, const FolderList &dir, const ListedEntries &files)
{
    writeSection(out, FolderSection::Kind::FileNames, dir, files);
}

// A file named " a " keeps its leading space, which follows the folder's path, and loses the last;
// ListFileNames drops both.
void ListFilePaths(ListingFile &out, const FolderList &dir, const ListedEntries &files)
{
    writeSection(out, FolderSection::Kind::FilePaths, dir, files);
}

// Spaces at either end of a name stay.
void ListFolderNames(ListingFile &out, const FolderList &dir, const ListedEntries &folders)
{
    writeSection(out, FolderSection::Kind::FolderNames, dir, folders);
}
