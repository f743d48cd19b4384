// SPDX-License-Identifier: GPL-3.0-or-later
// Full paths exactly as the system stores them, one a line, for scripts (xargs, xargs -0).
#pragma once

#include "ListingFormat.h"

class ListingFile;

class PathLines : public ListingFormat
{
public:
    // Each line ends in `end`: LF, or NUL, which no name holds.
    PathLines(ListingFile &out, char end) : m_out(out), m_end(end) {}

    qint64 write(const ListedFolder &folder, const ListedEntries &entries, const Written &written = {}) override;

private:
    ListingFile &m_out;
    char m_end;
};
