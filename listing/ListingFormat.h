// SPDX-License-Identifier: GPL-3.0-or-later
// A listing's format: how one folder's listed entries go into the listing file. Text sections,
// rows and path lines are each one; the walk and the one-folder listings write through them.
#pragma once

#include "ListedEntries.h"

#include <QDir>
#include <QString>

#include <functional>

namespace Listing {

enum class Format {
    Text,    // sections and the footer
    Csv,     // rows for spreadsheets
    Jsonl,   // rows for programs
    Lines,   // full paths as the system stores them, one a line, LF, no footer
    NulLines // the same, each ended by NUL
};

// The format a listing file's name asks for: *.csv and *.jsonl (any case) take rows.
Format formatFor(const QString &fileName);
// "text", "csv" or "jsonl"; false for anything else.
bool formatNamed(QStringView name, Format *format);

} // namespace Listing

// The folder whose entries a format writes.
struct ListedFolder
{
    QString path; // as the lists give it, undecodable bytes in their lossless form
    QChar separator = QDir::separator();
    bool ofFolders = false; // its entries are subfolders, not files
    // The path's bytes as the system names it (Paths::systemBytes), where whoever lists the
    // folder holds them already; empty: taken from the path.
    QByteArrayView bytes = {};
};

class ListingFormat
{
public:
    virtual ~ListingFormat() = default;

    // Told how many of the folder's entries are written so far: after each one where the
    // format writes lines one by one (a counter that goes up entry by entry), else once.
    using Written = std::function<void(qint64 written)>;
    // Writes the folder's entries and returns how many it wrote.
    virtual qint64 write(const ListedFolder &folder, const ListedEntries &entries, const Written &written = {}) = 0;
    // The entries' facts (sizes, times) are written, so that whoever reads them asks for them.
    virtual bool needsFacts() const { return false; }
};
