// SPDX-License-Identifier: GPL-3.0-or-later
// A folder-tree listing's text section for one folder: titled by its name or its path, each
// file as it is or joined to the path, one-space indent, nothing for a folder with no files.
#pragma once

#include "ListingFormat.h"

#include <QByteArray>

#include <vector>

class ListingFile;

class TreeSection : public ListingFormat
{
public:
    enum class Titles { Names, Paths };
    TreeSection(ListingFile &out, Titles titles) : m_out(out), m_titles(titles) {}

    qint64 write(const ListedFolder &folder, const ListedEntries &entries, const Written &written = {}) override;

private:
    qint64 writeAsText(const ListedFolder &folder, const ListedEntries &entries, const Written &written);
    void takePath(QByteArrayView path, char separator);

    ListingFile &m_out;
    Titles m_titles;
    // The last section's path in bytes, ending in its separator, as it is shown and as it is
    // capitalised, and where each of its folders ends in the three: sections come in the
    // walk's order, in which the next path mostly begins with the same folders, and those are
    // not written again. Capitals start anew after a separator, so a folder is written alone.
    struct FolderEnd
    {
        qsizetype bytes, shown, cased;
    };
    QByteArray m_path;
    QByteArray m_nextPath;
    QByteArray m_shownPath;
    QByteArray m_casedPath;
    std::vector<FolderEnd> m_folderEnds;
};
