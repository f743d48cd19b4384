// SPDX-License-Identifier: GPL-3.0-or-later
// Rows for spreadsheets (CSV, RFC 4180) and programs (JSON Lines), always in UTF-8.
#include "ListingRows.h"

#include "ListingFile.h"
#include "ListingText.h"
#include "Paths.h"

#include <QStringDecoder>

#include <ctime>
#include <utility>

namespace {

QByteArray joined(const QByteArray &folder, char separator, const QByteArray &name)
{
    QByteArray path;
    path.reserve(folder.size() + 1 + name.size());
    path.append(folder);
    if (!folder.endsWith(separator))
        path.append(separator);
    path.append(name);
    return path;
}

QByteArray fullPath(const RowWriter::Entry &entry)
{
    return joined(entry.folder, entry.separator, entry.name);
}

// Bytes as the text of a file: URI writes them ("caf%E9"): only a reader that decodes the
// escapes gets them, and no spreadsheet or data frame takes the form for a number, a date or a
// truth value. Empty where the text, in UTF-8, is the bytes themselves.
QByteArray escapedBytes(const QByteArray &raw, const QByteArray &text)
{
    return raw == text ? QByteArray() : raw.toPercentEncoding("/");
}

QByteArray nameBytes(const RowWriter::Entry &entry)
{
    return escapedBytes(entry.rawName, entry.name);
}

QByteArray pathBytes(const RowWriter::Entry &entry)
{
    if (entry.rawFolder == entry.folder && entry.rawName == entry.name)
        return {};
    return joined(entry.rawFolder, entry.separator, entry.rawName).toPercentEncoding("/");
}

// The line breaks of Unicode beyond C0 that readers split lines at (Python's splitlines,
// JavaScript): a C1 control (U+0080 to U+009F, NEL among them), U+2028 and U+2029. The length
// of the one that begins at i in valid UTF-8, or 0.
qsizetype wideBreakAt(QByteArrayView text, qsizetype i)
{
    const auto u = [&](qsizetype k) { return static_cast<unsigned char>(text[k]); };
    if (u(i) == 0xC2 && i + 1 < text.size() && u(i + 1) >= 0x80 && u(i + 1) <= 0x9F)
        return 2;
    if (u(i) == 0xE2 && i + 2 < text.size() && u(i + 1) == 0x80 && (u(i + 2) == 0xA8 || u(i + 2) == 0xA9))
        return 3;
    return 0;
}

// RFC 4180: a field with a comma, a quote or a line break is quoted, its quotes doubled; other
// control characters are quoted too, so that no reader takes them for the field's end.
void appendCsvField(QByteArray &row, QByteArrayView field)
{
    bool quote = false;
    for (qsizetype i = 0; i < field.size() && !quote; ++i) {
        const auto u = static_cast<unsigned char>(field[i]);
        quote = u == ',' || u == '"' || u < 0x20 || u == 0x7F || ((u == 0xC2 || u == 0xE2) && wideBreakAt(field, i) > 0);
    }
    if (!quote) {
        row.append(field);
        return;
    }
    row.append('"');
    for (char c : field) {
        if (c == '"')
            row.append('"');
        row.append(c);
    }
    row.append('"');
}

void appendJsonString(QByteArray &row, QByteArrayView text)
{
    static constexpr char Hex[] = "0123456789abcdef";
    row.append('"');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto u = static_cast<unsigned char>(c);
        if (const qsizetype length = (u == 0xC2 || u == 0xE2) ? wideBreakAt(text, i) : 0) {
            // As \u escapes, so that a reader that splits lines at them keeps the row whole.
            const char16_t code = length == 2 ? char16_t(static_cast<unsigned char>(text[i + 1]))
                                              : char16_t(0x2000 | (static_cast<unsigned char>(text[i + 2]) & 0x3F));
            const char escape[] = {'\\', 'u', Hex[code >> 12], Hex[(code >> 8) & 15], Hex[(code >> 4) & 15], Hex[code & 15]};
            row.append(escape, sizeof escape);
            i += length - 1;
            continue;
        }
        switch (u) {
        case '"': row.append("\\\""); break;
        case '\\': row.append("\\\\"); break;
        case '\b': row.append("\\b"); break;
        case '\f': row.append("\\f"); break;
        case '\n': row.append("\\n"); break;
        case '\r': row.append("\\r"); break;
        case '\t': row.append("\\t"); break;
        default:
            if (u < 0x20) {
                const char escape[] = {'\\', 'u', '0', '0', Hex[u >> 4], Hex[u & 15]};
                row.append(escape, sizeof escape);
            } else {
                row.append(c);
            }
        }
    }
    row.append('"');
}

// Local offset from UTC at a moment, in seconds. Zones change their offsets on quarter hours,
// so one asked for serves the whole quarter; where a change falls elsewhere (old local mean
// times), each moment is asked for.
long utcOffsetAt(qint64 t, RowWriter::Offsets &offsets)
{
    const auto offsetOf = [](qint64 at) -> long {
        const std::time_t when = std::time_t(at);
        std::tm local {};
#if defined(Q_OS_WIN)
        if (localtime_s(&local, &when) != 0)
            return 0;
        return long(_mkgmtime(&local) - when);
#else
        if (!localtime_r(&when, &local))
            return 0;
        return local.tm_gmtoff;
#endif
    };
    const qint64 quarter = t >= 0 ? t / 900 : (t - 899) / 900;
    if (offsets.known && quarter == offsets.quarter)
        return offsets.offset;
    const long first = offsetOf(quarter * 900);
    const long last = offsetOf(quarter * 900 + 899);
    if (first != last)
        return offsetOf(t); // an old zone's change at an odd second: ask for each moment
    offsets = {quarter, first, true};
    return first;
}

void appendDigits(QByteArray &out, qint64 value, int width)
{
    char digits[Listing::MaxNumberWidth];
    out.append(digits, Listing::writeNumber(digits, value, width) - digits);
}

} // namespace

QByteArray RowWriter::localTime(qint64 t, Offsets *offsets)
{
    Offsets own;
    // ISO 8601 and RFC 3339 write offsets in whole minutes: a time whose offset has seconds
    // (local mean time, in many zones before 1900) is written in UTC, so it names its instant.
    const long zoneOffset = utcOffsetAt(t, offsets ? *offsets : own);
    const bool utc = zoneOffset % 60 != 0;
    const long offset = utc ? 0 : zoneOffset;
    const qint64 local = t + offset;
    const qint64 days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
    const qint64 secondOfDay = local - days * 86400;
    // Civil date from days since 1970-01-01 (Howard Hinnant's algorithm).
    const qint64 z = days + 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const qint64 day = doy - (153 * mp + 2) / 5 + 1;
    const qint64 month = mp < 10 ? mp + 3 : mp - 9;
    const qint64 year = yoe + era * 400 + (month <= 2 ? 1 : 0);

    QByteArray out;
    out.reserve(25);
    if (year < 0 || year > 9999)
        return {}; // outside what ISO 8601 writes without an agreed extension
    appendDigits(out, year, 4);
    out.append('-');
    appendDigits(out, month, 2);
    out.append('-');
    appendDigits(out, day, 2);
    out.append('T');
    appendDigits(out, secondOfDay / 3600, 2);
    out.append(':');
    appendDigits(out, secondOfDay / 60 % 60, 2);
    out.append(':');
    appendDigits(out, secondOfDay % 60, 2);
    if (utc) {
        out.append('Z');
        return out;
    }
    const long magnitude = offset < 0 ? -offset : offset;
    out.append(offset < 0 ? '-' : '+');
    appendDigits(out, magnitude / 3600, 2);
    out.append(':');
    appendDigits(out, magnitude / 60 % 60, 2);
    return out;
}

QByteArray RowWriter::csvHeader(Columns columns)
{
    return columns == Columns::Current
        ? QByteArrayLiteral("folder,number,name,full path,kind,size,last modified,name bytes,path bytes\r\n")
        : QByteArrayLiteral("folder,number,name,full path,kind,size,last modified,name bytes\r\n");
}

QByteArray RowWriter::csvRow(const Entry &entry, Offsets *offsets, Columns columns)
{
    QByteArray row;
    row.reserve(2 * entry.folder.size() + 2 * entry.rawName.size() + 64);
    appendCsvField(row, entry.folder);
    row.append(',');
    appendDigits(row, entry.number, 1);
    row.append(',');
    appendCsvField(row, entry.name);
    row.append(',');
    appendCsvField(row, fullPath(entry));
    row.append(entry.isFolder ? ",folder," : ",file,");
    if (entry.facts.known && entry.facts.size >= 0)
        appendDigits(row, entry.facts.size, 1);
    row.append(',');
    if (entry.facts.known)
        row.append(localTime(entry.facts.modified, offsets));
    row.append(',');
    if (columns == Columns::Earlier) {
        if (!entry.rawName.isValidUtf8())
            row.append(entry.rawName.toHex());
    } else {
        // Neither needs quotes: they are printable ASCII with no comma.
        row.append(nameBytes(entry));
        row.append(',');
        row.append(pathBytes(entry));
    }
    row.append("\r\n");
    return row;
}

QByteArray RowWriter::jsonRow(const Entry &entry, Offsets *offsets)
{
    QByteArray row;
    row.reserve(2 * entry.folder.size() + 2 * entry.rawName.size() + 128);
    row.append("{\"folder\":");
    appendJsonString(row, entry.folder);
    row.append(",\"number\":");
    appendDigits(row, entry.number, 1);
    row.append(",\"name\":");
    appendJsonString(row, entry.name);
    row.append(",\"full_path\":");
    appendJsonString(row, fullPath(entry));
    row.append(entry.isFolder ? ",\"kind\":\"folder\",\"size\":" : ",\"kind\":\"file\",\"size\":");
    if (entry.facts.known && entry.facts.size >= 0)
        appendDigits(row, entry.facts.size, 1);
    else
        row.append("null");
    row.append(",\"last_modified\":");
    const QByteArray modified = entry.facts.known ? localTime(entry.facts.modified, offsets) : QByteArray();
    if (modified.isEmpty())
        row.append("null");
    else
        appendJsonString(row, modified);
    // Present in every row, so that readers that take their columns from the first rows find them.
    for (const auto &[key, bytes] : {std::pair{",\"name_bytes\":", nameBytes(entry)}, std::pair{",\"path_bytes\":", pathBytes(entry)}}) {
        row.append(key);
        if (bytes.isEmpty())
            row.append("null");
        else
            appendJsonString(row, bytes);
    }
    row.append("}\n");
    return row;
}

RowWriter::RowWriter(ListingFile &out)
    : m_out(out),
#if defined(Q_OS_WIN)
      m_namesAreUtf8(true) // the lists keep Windows' names in UTF-8
#else
      m_namesAreUtf8(QStringDecoder(QStringConverter::System).decode(QByteArrayView("\xC3\xA4")) == QString(QChar(0xE4)))
#endif
{
}

qint64 RowWriter::write(const ListedFolder &folder, const ListedEntries &entries, const Written &written)
{
    Entry entry;
    entry.folder = Paths::shownUtf8(folder.path);
    entry.rawFolder = Paths::systemBytes(folder.path);
    entry.separator = char(folder.separator.unicode());
    entry.isFolder = folder.ofFolders;
    const qsizetype count = entries.count();
    for (qsizetype k = 0; k < count && !m_out.hasFailed(); ++k) {
        entry.number = k + 1;
        entry.rawName = entries.bytes(k).toByteArray();
        // Where the system's names are UTF-8, a valid name is its own text: no decoding and
        // encoding.
        entry.name = m_namesAreUtf8 && entry.rawName.isValidUtf8() ? entry.rawName : entries.shown(k).toUtf8();
        entry.facts = entries.facts(k);
        m_out.writeBytes(row(entry));
    }
    m_out.endSection(); // a folder's rows reach the file together
    if (written)
        written(count);
    return count;
}
