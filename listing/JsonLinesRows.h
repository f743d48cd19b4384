// SPDX-License-Identifier: GPL-3.0-or-later
// Rows for programs: JSON Lines, one object an entry.
#pragma once

#include "ListingRows.h"

class JsonLinesRows : public RowWriter
{
public:
    explicit JsonLinesRows(ListingFile &out) : RowWriter(out) {}

private:
    QByteArray row(const Entry &entry) override { return jsonRow(entry, &m_offsets); }
};
