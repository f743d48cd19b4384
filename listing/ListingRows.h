// SPDX-License-Identifier: GPL-3.0-or-later
// Rows instead of the text listing, for spreadsheets (CSV) and programs (JSON Lines): the same
// entries in the same order, each with its folder, its name as on disk, its size and its time.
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
    // byte-order mark before it when this listing made the file.
    RowWriter(ListingFile &out, Listing::Format format);

    // The files the file list shows, numbered from 1; returns how many.
    qsizetype writeFiles(const QString &folder, const FileList &files, QChar separator);
    // The subfolders the folder list shows, numbered from 1; returns how many.
    qsizetype writeFolders(const FolderList &dir);

    // One row's fields, text in UTF-8.
    struct Entry
    {
        QByteArray folder;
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
    static QByteArray csvRow(const Entry &entry, Offsets *offsets = nullptr);
    static QByteArray jsonRow(const Entry &entry, Offsets *offsets = nullptr);
    static QByteArray csvHeader();
    // Seconds since the epoch as local time with its offset: 2026-12-22T18:14:14+01:00.
    static QByteArray localTime(qint64 secondsSinceEpoch, Offsets *offsets = nullptr);

private:
    void write(const Entry &entry);
    bool isOwnText(const QByteArray &raw) const;

    ListingFile &m_out;
    Listing::Format m_format;
    Offsets m_offsets;
    bool m_namesAreUtf8; // the system's names are UTF-8 text: those that are valid are shown as they are
};
