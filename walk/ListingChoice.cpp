// SPDX-License-Identifier: GPL-3.0-or-later
// Which listing a set of choices makes: the window's and the command line's one decision.
#include "ListingChoice.h"

#include "CsvRows.h"
#include "DiskTreeSource.h"
#include "FolderListings.h"
#include "JsonLinesRows.h"
#include "ListingFile.h"
#include "ListingRun.h"
#include "Lists.h"
#include "PathLines.h"

#include <memory>
#include <optional>

namespace Listing {

namespace {

// The format of every format but text, whose sections differ by listing.
std::unique_ptr<ListingFormat> formatOf(ListingFile &out, Format format)
{
    switch (format) {
    case Format::Csv:
        return std::make_unique<CsvRows>(out);
    case Format::Jsonl:
        return std::make_unique<JsonLinesRows>(out);
    case Format::Lines:
        return std::make_unique<PathLines>(out, '\n');
    case Format::NulLines:
        return std::make_unique<PathLines>(out, '\0');
    case Format::Text:
        break;
    }
    return nullptr;
}

// The walk of a tree through `format` (null: text sections).
void walkTree(ListingFile &out, const Choice &choice, const QString &folder, const QString &pattern,
              ListingFormat *format, const Walking &walking)
{
    std::optional<DiskTreeSource> disk;
    TreeSource &source = walking.source ? *walking.source : disk.emplace();
    TreeWalk walk(source, out, walking.hooks);
    ListingFilters filters = choice.filters;
    filters.pattern = FilePattern(pattern);
    walk.setFilters(std::move(filters));
    walk.setFormat(format);
    if (walking.prepare)
        walking.prepare(walk);
    if (choice.mode == Mode::Names)
        walk.ListTreeNames(folder);
    else
        walk.ListTreePaths(folder);
}

} // namespace

void writeTreeListing(ListingFile &out, const Choice &choice, const QString &folder, const QString &pattern,
                      const Walking &walking)
{
    // A CSV file's header is settled first: a file refused has nothing written to it.
    const std::unique_ptr<ListingFormat> format = formatOf(out, choice.format);
    if (!out.hasFailed())
        walkTree(out, choice, folder, pattern, format.get(), walking);
}

void writeListing(ListingFile &out, const Choice &choice, FolderList &dir, FileList &files, const Walking &walking)
{
    // A CSV file's header is settled first: a file refused has nothing written to it.
    const std::unique_ptr<ListingFormat> format = formatOf(out, choice.format);
    if (out.hasFailed())
        return;
    if (choice.tree && choice.mode != Mode::Folders) {
        walkTree(out, choice, dir.Path(), files.Pattern(), format.get(), walking);
        return;
    }
    // The file list has its pattern applied: only exclusions are left to apply.
    const bool folders = choice.mode == Mode::Folders;
    const std::shared_ptr<const ListedEntries> entries = choice.filters.withoutExcluded(folders ? dir.Entries() : files.Entries());
    // Rows and lines carry each entry's full path: both file listings give the same.
    if (format)
        format->write({dir.Path(), dir.Separator(), folders}, *entries);
    else if (choice.mode == Mode::Names)
        ListFileNames(out, dir, *entries);
    else if (choice.mode == Mode::Paths)
        ListFilePaths(out, dir, *entries);
    else
        ListFolderNames(out, dir, *entries);
}

ListingResult writeListing(const QString &outputPath, const Choice &choice, FolderList &dir, FileList &files,
                           const Walking &walking)
{
    return ListingRun(outputPath).run(choice, dir, files, walking);
}

} // namespace Listing
