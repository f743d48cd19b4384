// SPDX-License-Identifier: GPL-3.0-or-later
// A folder-tree listing's text section for one folder: titled by its name or its path, each
// file as it is or joined to the path, one-space indent, nothing for a folder with no files.
#pragma once

#include "ListingFormat.h"

class ListingFile;

class TreeSection : public ListingFormat
{
public:
    enum class Titles { Names, Paths };
    TreeSection(ListingFile &out, Titles titles) : m_out(out), m_titles(titles) {}

    qint64 write(const ListedFolder &folder, const ListedEntries &entries, const Written &written = {}) override;

private:
    ListingFile &m_out;
    Titles m_titles;
};
