// SPDX-License-Identifier: GPL-3.0-or-later
// Which format a listing is written in.
#include "ListingFormat.h"

namespace Listing {

// Only the name's end decides: "a.csv.txt" gives Text, as does an empty name. Lines and NulLines
// never result.
Format formatFor(const QString &fileName)
{
    if (fileName.endsWith(u".csv", Qt::CaseInsensitive))
        return Format::Csv;
    if (fileName.endsWith(u".jsonl", Qt::CaseInsensitive))
        return Format::Jsonl;
    return Format::Text;
}

// Unlike formatFor, this is case-sensitive: "CSV" returns false, and *format then keeps its
// earlier value.
bool formatNamed(QStringView name, Format *format)
{
    if (name == u"text")
        *format = Format::Text;
    else if (name == u"csv")
        *format = Format::Csv;
    else if (name == u"jsonl")
        *format = Format::Jsonl;
    else
        return false;
    return true;
}

} // namespace Listing
