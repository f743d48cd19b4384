// SPDX-License-Identifier: GPL-3.0-or-later
// Rows for spreadsheets (CSV, RFC 4180) and programs (JSON Lines), always in UTF-8.
#include "ListingRows.h"

#include "ListingFile.h"
#include "ListingText.h"
#include "Paths.h"

#include <QStringDecoder>

#include <ctime>

namespace Listing {

Format formatFor(const QString &fileName)
{
    if (fileName.endsWith(u".csv", Qt::CaseInsensitive))
        return Format::Csv;
    if (fileName.endsWith(u".jsonl", Qt::CaseInsensitive))
        return Format::Jsonl;
    return Format::Text;
}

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

namespace {

constexpr char Utf8Bom[] = "\xEF\xBB\xBF";

// Names that are not valid UTF-8 carry their bytes in hex, so they can be had back exactly.
QByteArray nameBytes(const RowWriter::Entry &entry)
{
    return entry.rawName.isValidUtf8() ? QByteArray() : entry.rawName.toHex();
}

QByteArray fullPath(const RowWriter::Entry &entry)
{
    QByteArray path;
    path.reserve(entry.folder.size() + 1 + entry.name.size());
    path.append(entry.folder);
    if (!entry.folder.endsWith(entry.separator))
        path.append(entry.separator);
    path.append(entry.name);
    return path;
}

// RFC 4180: a field with a comma, a quote or a line break is quoted, its quotes doubled; other
// control characters are quoted too, so that no reader takes them for the field's end.
void appendCsvField(QByteArray &row, QByteArrayView field)
{
    bool quote = false;
    for (char c : field) {
        const auto u = static_cast<unsigned char>(c);
        if (u == ',' || u == '"' || u < 0x20 || u == 0x7F) {
            quote = true;
            break;
        }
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
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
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

QByteArray RowWriter::csvHeader()
{
    return QByteArrayLiteral("folder,number,name,full path,kind,size,last modified,name bytes\r\n");
}

QByteArray RowWriter::csvRow(const Entry &entry, Offsets *offsets)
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
    row.append(nameBytes(entry));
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
    const QByteArray bytes = nameBytes(entry);
    if (!bytes.isEmpty()) {
        row.append(",\"name_bytes\":");
        appendJsonString(row, bytes);
    }
    row.append("}\n");
    return row;
}

RowWriter::RowWriter(ListingFile &out, Listing::Format format)
    : m_out(out), m_format(format),
#if defined(Q_OS_WIN)
      m_namesAreUtf8(true) // the lists keep Windows' names in UTF-8
#else
      m_namesAreUtf8(QStringDecoder(QStringConverter::System).decode(QByteArrayView("\xC3\xA4")) == QString(QChar(0xE4)))
#endif
{
    if (m_format != Listing::Format::Csv)
        return;
    // Decided under the file's lock by what the file holds then: of several listings that
    // append to one file at once, only the first gives it a header.
    static const QByteArray marked = Utf8Bom + csvHeader();
    m_out.startFile(marked, csvHeader());
}

void RowWriter::write(const Entry &entry)
{
    m_out.writeBytes(m_format == Listing::Format::Csv ? csvRow(entry, &m_offsets) : jsonRow(entry, &m_offsets));
}

// Where the system's names are UTF-8, a valid name is its own text: no decoding and encoding.
bool RowWriter::isOwnText(const QByteArray &raw) const
{
    return m_namesAreUtf8 && raw.isValidUtf8();
}

qsizetype RowWriter::writeFiles(const QString &folder, const FileList &files, QChar separator)
{
    Entry entry;
    entry.folder = Paths::shownUtf8(folder);
    entry.separator = char(separator.unicode());
    const qsizetype count = files.ListCount();
    for (qsizetype k = 0; k < count && !m_out.hasFailed(); ++k) {
        entry.number = k + 1;
        entry.rawName = files.RawName(k);
        entry.name = isOwnText(entry.rawName) ? entry.rawName : files.List(k).toUtf8();
        entry.facts = files.Facts(k);
        write(entry);
    }
    m_out.endSection(); // a folder's rows reach the file together
    return count;
}

qsizetype RowWriter::writeFolders(const FolderList &dir)
{
    Entry entry;
    entry.folder = Paths::shownUtf8(dir.Path());
    entry.separator = char(dir.Separator().unicode());
    entry.isFolder = true;
    const qsizetype count = dir.ListCount();
    for (qsizetype k = 0; k < count && !m_out.hasFailed(); ++k) {
        entry.number = k + 1;
        entry.rawName = dir.RawName(k);
        entry.name = isOwnText(entry.rawName) ? entry.rawName : Paths::shownUtf8(Paths::leafName(dir.List(k), dir.Separator()));
        entry.facts = dir.Facts(k);
        write(entry);
    }
    m_out.endSection();
    return count;
}
