// SPDX-License-Identifier: GPL-3.0-or-later
// The three one-folder listings: one section for the folder the folder list shows.
#include "FolderListings.h"

#include "ListingFile.h"
#include "ListingText.h"
#include "Lists.h"

using namespace Listing;

namespace {

template<typename EntryAt>
ListingResult writeSection(const QString &outputPath, const QString &title, qsizetype count,
                           EntryAt entryAt)
{
    ListingFile out;
    if (out.open(outputPath)) {
        writeSectionHead(out, title);
        for (qsizetype k = 0; k < count && !out.hasFailed(); ++k)
            writeItem(out, FolderIndent, k + 1, entryAt(k));
        writeSectionTail(out);
        out.close();
    }
    return {!out.hasFailed(), outputPath, out.errorString()};
}

// Trimmed, keeping the string itself when there is nothing to trim.
QString trimmed(QString text)
{
    const QStringView kept = TrimSpaces(text);
    return kept.size() == text.size() ? text : kept.toString();
}

} // namespace

ListingResult ListFileNames(const QString &outputPath, const FolderList &dir, const FileList &files)
{
    return writeSection(outputPath, LeafName(dir.Path(), dir.Separator()), files.ListCount(),
                        [&](qsizetype k) { return ProperCase(trimmed(files.List(k))); });
}

ListingResult ListFilePaths(const QString &outputPath, const FolderList &dir, const FileList &files)
{
    const QString folder = dir.Path();
    const QString prefix = PathPrefix(folder, dir.Separator());
    return writeSection(outputPath, folder, files.ListCount(),
                        [&](qsizetype k) { return ProperCase(trimmed(prefix + files.List(k))); });
}

ListingResult ListFolderNames(const QString &outputPath, const FolderList &dir)
{
    return writeSection(outputPath, dir.Path(), dir.ListCount(),
                        [&](qsizetype k) { return ProperCase(LeafName(dir.List(k), dir.Separator())); });
}
