// SPDX-License-Identifier: GPL-3.0-or-later
// Rows for spreadsheets: CSV in UTF-8, under the file's header row.
#include "CsvRows.h"

#include "ListingFile.h"

namespace {

constexpr char Utf8Bom[] = "\xEF\xBB\xBF";

} // namespace

CsvRows::CsvRows(ListingFile &out) : RowWriter(out)
{
    // Decided under the file's lock by what the file holds then: of several listings that
    // append to one file at once, only the first gives it a header.
    static const QByteArray marked = Utf8Bom + csvHeader();
    QByteArray firstLine;
    if (!m_out.startFile(marked, csvHeader(), &firstLine) || firstLine.isEmpty())
        return;
    if (firstLine.startsWith(Utf8Bom))
        firstLine.remove(0, 3);
    if (firstLine.endsWith('\n') && !firstLine.endsWith("\r\n"))
        firstLine.insert(firstLine.size() - 1, '\r'); // a file whose lines an editor ended in LF alone
    if (firstLine == csvHeader(Columns::Earlier))
        m_columns = Columns::Earlier;
    else if (firstLine != csvHeader())
        m_out.refuse(QStringLiteral("Its first line is not the header of Varmeno's rows, so rows written to it "
                                    "would not line up with its columns"));
}
