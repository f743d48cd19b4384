// SPDX-License-Identifier: GPL-3.0-or-later
// The three one-folder listings: one section for the folder the folder list shows.
#include "FolderListings.h"

#include "ListingFile.h"
#include "ListingText.h"
#include "Lists.h"
#include "Paths.h"

using namespace Listing;

namespace {

// Trimmed, keeping the string itself when there is nothing to trim.
QString trimmed(QString text)
{
    const QStringView kept = TrimSpaces(text);
    return kept.size() == text.size() ? text : kept.toString();
}

// Without its trailing spaces: after a path, those are all that trimming the whole takes.
QString trimmedEnd(QString text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    return end == text.size() ? text : text.first(end);
}

template<typename EntryAt>
void writeSection(ListingFile &out, const QString &title, qsizetype count, EntryAt entryAt)
{
    writeSectionHead(out, title);
    for (qsizetype k = 0; k < count && !out.hasFailed(); ++k)
        writeItem(out, FolderIndent, k + 1, entryAt(k));
    writeSectionTail(out);
    out.endSection();
}

// The file list's names, trimmed of spaces at the end (and at the start too with `both`):
// from their bytes where the system allows, the others decoded and capitalised.
void writeFileSection(ListingFile &out, const QString &title, const FileList &files, QStringView prefix, bool both)
{
    const QByteArray encodedPrefix = out.encoded(prefix);
    const bool utf8 = out.writesUtf8();
    const auto trimmedBytes = [both](QByteArrayView bytes) {
        while (!bytes.isEmpty() && bytes.back() == ' ')
            bytes.chop(1);
        while (both && !bytes.isEmpty() && bytes.front() == ' ')
            bytes = bytes.sliced(1);
        return bytes;
    };
    writeSectionHead(out, title);
    for (qsizetype k = 0, count = files.ListCount(); k < count && !out.hasFailed(); ++k) {
        if (const QByteArrayView ascii = files.AsciiName(k); !ascii.isEmpty()) {
            writeItem(out, FolderIndent, k + 1, encodedPrefix, trimmedBytes(ascii));
            continue;
        }
        if (const QByteArrayView bytes = utf8 ? files.Utf8Name(k) : QByteArrayView(); !bytes.isEmpty()) {
            writeItem(out, FolderIndent, k + 1, encodedPrefix, Utf8Name{trimmedBytes(bytes)});
            continue;
        }
        const QString name = files.List(k);
        writeItem(out, FolderIndent, k + 1, prefix, ProperCase(both ? trimmed(name) : trimmedEnd(name)));
    }
    writeSectionTail(out);
    out.endSection();
}

} // namespace

void ListFileNames(ListingFile &out, const FolderList &dir, const FileList &files)
{
    writeFileSection(out, LeafName(Paths::shown(dir.Path()), dir.Separator()), files, {}, true);
}

void ListFilePaths(ListingFile &out, const FolderList &dir, const FileList &files)
{
    const QString folder = Paths::shown(dir.Path());
    // The path ends in its separator, so it is capitalised once for the whole section.
    const QString prefix = ProperCase(PathPrefix(folder, dir.Separator()));
    writeFileSection(out, folder, files, prefix, false);
}

void ListFolderNames(ListingFile &out, const FolderList &dir)
{
    writeSection(out, Paths::shown(dir.Path()), dir.ListCount(),
                 [&](qsizetype k) { return ProperCase(LeafName(Paths::shown(dir.List(k)), dir.Separator())); });
}

void ListFileRows(ListingFile &out, Format format, const FolderList &dir, const FileList &files)
{
    RowWriter(out, format).writeFiles(dir.Path(), files, dir.Separator());
}

void ListFolderRows(ListingFile &out, Format format, const FolderList &dir)
{
    RowWriter(out, format).writeFolders(dir);
}
