// SPDX-License-Identifier: GPL-3.0-or-later
// Rows for spreadsheets: CSV (RFC 4180) in UTF-8, under the file's header row.
#pragma once

#include "ListingRows.h"

class CsvRows : public RowWriter
{
public:
    // `out` must be open: a file that holds nothing gets the header row at once, and a
    // byte-order mark before it when this listing made the file. One that holds rows gets rows
    // of the columns its header names; one whose first line is no header of these rows is
    // refused (`out` fails, nothing written), since rows would not line up with its columns.
    explicit CsvRows(ListingFile &out);

private:
    QByteArray row(const Entry &entry) override { return csvRow(entry, &m_offsets, m_columns); }

    Columns m_columns = Columns::Current;
};
