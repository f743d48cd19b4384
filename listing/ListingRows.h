// SPDX-License-Identifier: GPL-3.0-or-later
// Rows instead of the text listing, for spreadsheets (CSV) and programs (JSON Lines): the same
// entries in the same order, each with its folder, its name as on disk, its size, its time and,
// where the text cannot carry them, its path's bytes.
#pragma once

#include "ListingFormat.h"

#include <QByteArray>
#include <QString>

class ListingFile;

// The rows' fields and their forms, shared by both kinds of rows; each kind is a format of its
// own (CsvRows, JsonLinesRows).
class RowWriter : public ListingFormat
{
public:
    // The folder's entries, numbered from 1; a folder's rows reach the file together.
    qint64 write(const ListedFolder &folder, const ListedEntries &entries, const Written &written = {}) final;
    bool needsFacts() const final { return true; }

    // One row's fields, text in UTF-8.
    struct Entry
    {
        QByteArray folder;    // as the lists show it
        QByteArray rawFolder; // as the system stores it
        qint64 number = 0;
        QByteArray rawName; // as the system stores it
        QByteArray name;    // as the lists show it
        char separator = '/';
        bool isFolder = false;
        EntryFacts facts;
    };
    // The local offset of the quarter hour asked for last: offsets change only at quarter
    // hours. One for each listing, so that a change of the system's zone counts from the next.
    struct Offsets
    {
        qint64 quarter = 0;
        long offset = 0;
        bool known = false;
    };
    // The columns of a CSV file: files begun before the rows carried their path's bytes have
    // no "path bytes", and their "name bytes" is plain hex; they keep them.
    enum class Columns { Current, Earlier };
    static QByteArray csvRow(const Entry &entry, Offsets *offsets = nullptr, Columns columns = Columns::Current);
    static QByteArray jsonRow(const Entry &entry, Offsets *offsets = nullptr);
    static QByteArray csvHeader(Columns columns = Columns::Current);
    // Seconds since the epoch as local time with its offset: 2026-12-22T18:14:14+01:00.
    static QByteArray localTime(qint64 secondsSinceEpoch, Offsets *offsets = nullptr);

protected:
    explicit RowWriter(ListingFile &out); // `out` must be open
    virtual QByteArray row(const Entry &entry) = 0;

    ListingFile &m_out;
    Offsets m_offsets;

private:
    const bool m_namesAreUtf8; // the system's names are UTF-8 text: those that are valid are shown as they are
};
