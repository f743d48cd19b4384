// SPDX-License-Identifier: GPL-3.0-or-later
// A one-folder listing's text section: titled by the folder's name or path, two-space indent,
// file names trimmed, written even when it lists nothing.
#pragma once

#include "ListingFormat.h"

class ListingFile;

class FolderSection : public ListingFormat
{
public:
    enum class Kind {
        FileNames,  // titled by the folder's name; names trimmed of spaces at both ends
        FilePaths,  // titled by its path; each name joined to it, trimmed at the end
        FolderNames // titled by its path; subfolders' names as they are
    };
    FolderSection(ListingFile &out, Kind kind) : m_out(out), m_kind(kind) {}

    qint64 write(const ListedFolder &folder, const ListedEntries &entries, const Written &written = {}) override;

private:
    ListingFile &m_out;
    Kind m_kind;
};
