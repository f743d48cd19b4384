// SPDX-License-Identifier: GPL-3.0-or-later
// Rows instead of the text listing, for spreadsheets (CSV) and programs (JSON Lines): the same
// entries in the same order, each with its folder, its name as on disk, its size, its time and,
// where the text cannot carry them, its path's bytes.
#pragma once

#include "Lists.h"

#include <QByteArray>
#include <QString>

class ListingFile;

namespace Listing {

enum class Format { Text, Csv, Jsonl };

// The format a listing file's name asks for: *.csv and *.jsonl (any case) take rows.
Format formatFor(const QString &fileName);
// "text", "csv" or "jsonl"; false for anything else.
bool formatNamed(QStringView name, Format *format);

} // namespace Listing

class RowWriter
{
public:
    // `out` must be open: a CSV file that holds nothing gets the header row at once, and a
    // byte-order mark before it when this listing made the file. One that holds rows gets rows
    // of the columns its header names; one whose first line is no header of these rows is
    // refused (`out` fails, nothing written), since rows would not line up with its columns.
    RowWriter(ListingFile &out, Listing::Format format);

    // The files the file list shows, numbered from 1; returns how many.
    qsizetype writeFiles(const QString &folder, const FileList &files, QChar separator);
    // The subfolders the folder list shows, numbered from 1; returns how many.
    qsizetype writeFolders(const FolderList &dir);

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

private:
    void write(const Entry &entry);
    bool isOwnText(const QByteArray &raw) const;

    ListingFile &m_out;
    Listing::Format m_format;
    Columns m_columns = Columns::Current;
    Offsets m_offsets;
    bool m_namesAreUtf8; // the system's names are UTF-8 text: those that are valid are shown as they are
};
