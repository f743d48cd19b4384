// SPDX-License-Identifier: GPL-3.0-or-later
// What the folder readers of every system share: the list order of what they found.
#include "FolderReader.h"

#include "ListingText.h"

void FolderReader::sortContents(FolderContents &out)
{
    // Folder names and their link flags move together.
    const QList<bool> links = out.folderLinks;
    const QList<qsizetype> order = out.folders.sort();
    for (qsizetype i = 0; i < order.size(); ++i)
        out.folderLinks[i] = links[order[i]];
    out.files.sort();
}

void FolderContents::caseFileNames()
{
    if (files.isPrintableAscii())
        return;
    qsizetype room = 0;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QByteArrayView name = files.raw(i);
        if (!Listing::isPrintableAscii(name))
            room += 3 * name.size(); // as writeProperCasedUtf8 asks
    }
    casedFiles.resize(room);
    casedFileEnds.resize(files.size());
    char *const begin = casedFiles.data();
    char *out = begin;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QByteArrayView name = files.raw(i);
        if (!Listing::isPrintableAscii(name))
            out = Listing::writeProperCasedUtf8(out, name);
        casedFileEnds[i] = quint32(out - begin);
    }
    casedFiles.truncate(out - begin);
}
