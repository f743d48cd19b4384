// SPDX-License-Identifier: GPL-3.0-or-later
// Which listing a set of choices makes: the window's and the command line's one decision.
#include "ListingChoice.h"

#include "DiskTreeSource.h"
#include "FolderListings.h"
#include "ListingFile.h"
#include "ListingRun.h"
#include "Lists.h"

#include <optional>

namespace Listing {

void writeTreeListing(ListingFile &out, const Choice &choice, const QString &folder, const QString &pattern,
                      const Walking &walking)
{
    std::optional<DiskTreeSource> disk;
    TreeSource &source = walking.source ? *walking.source : disk.emplace();
    TreeWalk walk(source, out, walking.hooks);
    TreeWalk::Filters filters;
    filters.pattern = FilePattern(pattern);
    walk.setFilters(std::move(filters));
    std::optional<RowWriter> rowWriter;
    if (choice.format != Format::Text)
        walk.setRows(&rowWriter.emplace(out, choice.format));
    if (out.hasFailed())
        return; // a file refused before the walk: nothing to walk for
    if (walking.prepare)
        walking.prepare(walk);
    if (choice.mode == Mode::Names)
        walk.ListTreeNames(folder);
    else
        walk.ListTreePaths(folder);
}

void writeListing(ListingFile &out, const Choice &choice, FolderList &dir, FileList &files, const Walking &walking)
{
    const bool rows = choice.format != Format::Text;
    if (choice.tree && choice.mode != Mode::Folders) {
        writeTreeListing(out, choice, dir.Path(), files.Pattern(), walking);
        return;
    }
    // Rows carry each entry's folder and full path: both file listings give the same rows.
    if (rows && choice.mode == Mode::Folders)
        ListFolderRows(out, choice.format, dir);
    else if (rows)
        ListFileRows(out, choice.format, dir, files);
    else if (choice.mode == Mode::Names)
        ListFileNames(out, dir, files);
    else if (choice.mode == Mode::Paths)
        ListFilePaths(out, dir, files);
    else
        ListFolderNames(out, dir);
}

ListingResult writeListing(const QString &outputPath, const Choice &choice, FolderList &dir, FileList &files,
                           const Walking &walking)
{
    return ListingRun(outputPath).run(choice, dir, files, walking);
}

} // namespace Listing
