// SPDX-License-Identifier: GPL-3.0-or-later
// The listing text: capitalisation, path helpers and the shapes of section and footer lines.
#pragma once

#include <QByteArrayView>
#include <QDir>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <charconv>
#include <cstring>

class ListingFile;

namespace Listing {

inline constexpr char16_t FolderIndent[] = u"  "; // items of a one-folder listing
inline constexpr char16_t TreeIndent[] = u" ";    // items of a folder-tree listing

QString rule();
// Returns the credit line, which is the footer's second line and the banner's credit.
QString creditLine();

// QChar::toLower of one character, remembered for each thread: the names of a tree mostly keep
// to a few scripts, and asking Qt's tables for every character costs more.
char32_t lowerCaseOf(char32_t code);
// Lower-cases the text, then capitalises every a-z letter that follows a non a-z character.
// Text that ends in a separator is capitalised alike alone or with what follows it.
QString ProperCase(QString text);
// The listing's own names for two path rules (titles, joined entries): see Paths.
QString LeafName(QStringView path, QChar separator = QDir::separator());
QString PathPrefix(const QString &folder, QChar separator = QDir::separator());
// Removes leading and trailing U+0020 only.
QStringView TrimSpaces(QStringView text);

// The decimal digits of a number that is not negative, at least `width` of them (zeros in
// front), written at `out`, which has room for MaxNumberWidth bytes; returns their end.
inline constexpr int MaxNumberWidth = 20;
inline char *writeNumber(char *out, qint64 number, int width = 1)
{
    char *const end = std::to_chars(out, out + MaxNumberWidth, number).ptr;
    const qsizetype digits = end - out;
    if (digits >= width)
        return end;
    std::memmove(out + (width - digits), out, size_t(digits));
    std::memset(out, '0', size_t(width - digits));
    return out + width;
}

// A system's reason, to be put into a message that ends in its own period: without the
// periods that some systems end their reasons with.
QString withoutFinalPeriod(QString reason);

// Printable ASCII, from the space to the tilde, is the same in every encoding the system may
// use: names of it can be written as their bytes, with nothing decoded.
constexpr bool isPrintableAscii(char c)
{
    return c >= 0x20 && c < 0x7F;
}
inline bool isPrintableAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return isPrintableAscii(c); });
}

bool writeSectionHead(ListingFile &out, QStringView title);
struct Utf8Name;
// The same with the title in UTF-8 (text that may hold controls), on a channel that writes UTF-8.
bool writeSectionHead(ListingFile &out, Utf8Name title);
// An entry in two parts, the folder's path (with its separator, or nothing) and the name.
bool writeItem(ListingFile &out, QStringView indent, qint64 number, QStringView prefix, QStringView entry);
// The same with the path already in the channel's bytes (ListingFile::encoded) and a name of
// printable ASCII, capitalised here as ProperCase does: a fast path, held equal to the one
// above by a test over every printable ASCII character.
bool writeItem(ListingFile &out, QStringView indent, qint64 number, QByteArrayView encodedPrefix, QByteArrayView asciiName);
// A name in the system's bytes where they are UTF-8 (every system but Windows; a byte of no
// valid sequence is shown as U+FFFD).
struct Utf8Name
{
    QByteArrayView bytes;
};
// The same for such a name, on a channel that writes UTF-8 (ListingFile::writesUtf8): the
// name capitalised and written straight from its bytes, as ProperCase and the channel would
// write its shown text; held equal to that by a test over every character.
bool writeItem(ListingFile &out, QStringView indent, qint64 number, QByteArrayView encodedPrefix, Utf8Name name);
// What that writes of a name, for text that goes into many lines (a section's path).
QByteArray properCasedUtf8(QByteArrayView text);
// The same at `out`, which has room for 3 bytes a byte of the text; returns its end.
char *writeProperCasedUtf8(char *out, QByteArrayView text);
// What the channel writes of such text without the capitals (a title), alike.
char *writeShownUtf8(char *out, QByteArrayView text);
// A section's head with its title already as the channel writes it.
bool writeEncodedSectionHead(ListingFile &out, QByteArrayView title);
bool writeSectionTail(ListingFile &out);
bool writeFooter(ListingFile &out);

} // namespace Listing
