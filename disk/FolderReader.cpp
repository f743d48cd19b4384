// SPDX-License-Identifier: GPL-3.0-or-later
// What the folder readers of every system share: the list order of what they found.
#include "FolderReader.h"

#include "ListingText.h"

void FolderReader::sortContents(FolderContents &out)
{
    // Folder names and their link flags move together; most folders hold no link.
    if (out.folderLinks.contains(true)) {
        const QList<bool> links = out.folderLinks;
        const QList<qsizetype> order = out.folders.sort();
        for (qsizetype i = 0; i < order.size(); ++i)
            out.folderLinks[i] = links[order[i]];
    } else {
        out.folders.sortNames();
    }
    out.files.sortNames();
}

