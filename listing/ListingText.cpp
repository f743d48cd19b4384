// SPDX-License-Identifier: GPL-3.0-or-later
// The listing text: capitalisation, path helpers and the shapes of section and footer lines.
#include "ListingText.h"

#include "ListingFile.h"
#include "Paths.h"
#include "Version.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>

namespace Listing {

QString rule()
{
    static const QString line(95, u'-');
    return line;
}

QString creditLine()
{
    return QStringLiteral("Written by the Varmeno developers <varmeno@example.org>");
}

namespace {

// The capitalisation of ProperCase over ASCII letters, a unit at a time, for text and for the
// bytes of ASCII names alike: every unit that is not a letter is a word break.
template<typename Unit>
constexpr Unit properCased(Unit u, bool &atWordStart)
{
    if (u >= Unit('A') && u <= Unit('Z'))
        u = Unit(u + ('a' - 'A'));
    const bool letter = u >= Unit('a') && u <= Unit('z');
    if (letter && atWordStart)
        u = Unit(u - ('a' - 'A'));
    atWordStart = !letter;
    return u;
}

// properCased over eight bytes at once, as far as they are ASCII and none a control: writes
// eight bytes at `to` and returns how many of them count. A carry out of a byte at or above
// 0x80 reaches only the bytes after the first such, which are not counted.
inline int properCasedWord(const char *from, char *to, bool &atWordStart)
{
    constexpr quint64 Ones = 0x0101010101010101ULL;
    constexpr quint64 Highs = 0x8080808080808080ULL;
    const quint64 word = qFromLittleEndian<quint64>(from);
    // The high bit of each byte below 0x80 tells whether it is c or more.
    const auto atLeast = [](quint64 bytes, unsigned char c) { return bytes + (0x80 - c) * Ones; };
    const quint64 stops = (word | ~atLeast(word, 0x20) | atLeast(word, 0x7F)) & Highs;
    const quint64 lowered = word | ((atLeast(word, 'A') & ~atLeast(word, 'Z' + 1) & Highs) >> 2);
    const quint64 letters = atLeast(lowered, 'a') & ~atLeast(lowered, 'z' + 1) & Highs;
    const quint64 afterLetter = (letters << 8) | (atWordStart ? 0 : 0x80);
    qToLittleEndian(lowered & ~((letters & ~afterLetter) >> 2), to);
    const int counted = stops ? qCountTrailingZeroBits(stops) / 8 : 8;
    if (counted > 0)
        atWordStart = !((letters >> (8 * counted - 1)) & 1);
    return counted;
}

} // namespace

QString ProperCase(QString text)
{
    const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    // Non-ASCII text takes the platform's full lower-casing, which may change its length.
    QString result = ascii ? std::move(text) : std::move(text).toLower();
    bool atWordStart = true;
    for (QChar &c : result) {
        const char16_t u = properCased(c.unicode(), atWordStart);
        if (u != c.unicode())
            c = QChar(u);
    }
    return result;
}

QString LeafName(QStringView path, QChar separator)
{
    return Paths::leafName(path, separator);
}

QString PathPrefix(const QString &folder, QChar separator)
{
    return Paths::withSeparator(folder, separator);
}

QString withoutFinalPeriod(QString reason)
{
    while (reason.endsWith(u'.'))
        reason.chop(1);
    return reason;
}

QStringView TrimSpaces(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == u' ')
        ++begin;
    while (end > begin && text[end - 1] == u' ')
        --end;
    return text.sliced(begin, end - begin);
}

namespace {

// " " and the rule, in bytes: ASCII is the same in every encoding the channel may write.
QByteArrayView indentedRule()
{
    static const QByteArray line = ' ' + rule().toLatin1();
    return line;
}

} // namespace

bool writeSectionHead(ListingFile &out, QStringView title)
{
    const bool titled = out.writeLine({u" ", title});
    return out.writeEncodedLine({indentedRule()}) && titled;
}

namespace {

// The start of an item line, its indent, number, period and space, in ASCII bytes written at
// `out`, which has room for ItemHeadRoom of them; returns their end.
constexpr qsizetype MaxIndent = 16;
constexpr qsizetype ItemHeadRoom = MaxIndent + MaxNumberWidth + 2;
char *writeItemHead(char *out, QStringView indent, qint64 number)
{
    const qsizetype spaces = std::min(indent.size(), MaxIndent);
    const char16_t *const units = indent.utf16();
    for (qsizetype i = 0; i < spaces; ++i)
        out[i] = char(units[i]);
    out = writeNumber(out + spaces, number);
    *out++ = '.';
    *out++ = ' ';
    return out;
}

// Bytes copied at `out`; returns their end.
char *put(char *out, QByteArrayView bytes)
{
    if (!bytes.isEmpty()) // an empty view may have no data at all
        std::memcpy(out, bytes.data(), size_t(bytes.size()));
    return out + bytes.size();
}

} // namespace

bool writeItem(ListingFile &out, QStringView indent, qint64 number, QStringView prefix, QStringView entry)
{
    char head[ItemHeadRoom];
    const qsizetype size = writeItemHead(head, indent, number) - head;
    char16_t wideHead[ItemHeadRoom];
    std::copy_n(head, size, wideHead);
    return out.writeLine({QStringView(wideHead, size), prefix, entry});
}

bool writeItem(ListingFile &out, QStringView indent, qint64 number, QByteArrayView encodedPrefix, QByteArrayView asciiName)
{
    char *const line = out.lineRoom(ItemHeadRoom + encodedPrefix.size() + asciiName.size());
    if (!line)
        return false;
    char *to = put(writeItemHead(line, indent, number), encodedPrefix);
    bool atWordStart = true;
    const char *from = asciiName.data();
    const char *const end = from + asciiName.size();
    while (end - from >= 8) {
        const int counted = properCasedWord(from, to, atWordStart);
        from += counted;
        to += counted;
        if (counted < 8)
            break;
    }
    for (; from < end; ++from)
        *to++ = properCased(*from, atWordStart);
    return out.endLine(to);
}

char32_t lowerCaseOf(char32_t code)
{
    struct Lowered
    {
        char32_t code, lower; // no character above ASCII is 0
    };
    thread_local std::array<Lowered, 1024> seen{};
    Lowered &entry = seen[code % seen.size()];
    if (entry.code != code)
        entry = {code, QChar::toLower(code)};
    return entry.lower;
}

namespace {

// What a character beyond ASCII is written as, by its UTF-8 sequence, remembered for each
// thread: most of a name's time went into decoding, lower-casing and encoding each character
// again, and the names of a tree mostly keep to a few scripts. Only a sequence that is valid
// UTF-8, and whose writing does not depend on what came before it, is remembered.
struct CasedSequence
{
    quint32 bytes = 0; // the sequence, its first byte lowest
    quint32 cased = 0; // what it is written as, alike
    quint8 size = 0;   // 0: nothing remembered
    quint8 casedSize = 0;
};
constexpr int CasedSequenceBits = 10;

inline CasedSequence &casedSequenceSlot(quint32 bytes)
{
    thread_local std::array<CasedSequence, 1 << CasedSequenceBits> seen{};
    return seen[(bytes * 2654435761U) >> (32 - CasedSequenceBits)];
}

// What each ASCII byte is written as, capitalised inside a word (cased[byte]) or after a word
// break (cased[128 + byte]), with AfterBreak set where a word begins after it; or as it is
// (plain): a control is '?'. Most of a name is ASCII, and a table does each byte in a few steps.
constexpr quint16 AfterBreak = 0x8000;
struct AsciiWriting
{
    std::array<quint16, 256> cased;
    std::array<char, 128> plain;
};
constexpr AsciiWriting Ascii = [] {
    AsciiWriting table{};
    for (int byte = 0; byte < 128; ++byte) {
        const bool control = byte < 0x20 || byte == 0x7F;
        const char lower = byte >= 'A' && byte <= 'Z' ? char(byte + ('a' - 'A')) : char(byte);
        const quint16 breaks = lower >= 'a' && lower <= 'z' ? 0 : AfterBreak;
        for (int start = 0; start < 2; ++start) {
            bool atWordStart = start == 1;
            const char cased = control ? '?' : properCased(char(byte), atWordStart);
            table.cased[std::size_t(128 * start + byte)] = quint16(static_cast<unsigned char>(cased) | breaks);
        }
        table.plain[std::size_t(byte)] = control ? '?' : char(byte);
    }
    return table;
}();

template<bool Capitalised>
char *writeUtf8(char *out, QByteArrayView name)
{
    const auto written = [&out](char c) { *out++ = c < 0x20 || c == 0x7F ? '?' : c; };
    bool atWordStart = true;
    const char *p = name.data();
    const char *const end = p + name.size();
    while (p < end) {
        if (static_cast<unsigned char>(*p) < 0x80) {
            // The whole run of ASCII, with the pointers in registers.
            const char *q = p;
            char *to = out;
            std::size_t start = atWordStart ? 128 : 0;
            do {
                if (Capitalised && end - q >= 8) {
                    // Eight at a time: there is room for eight at `to` while eight are left.
                    bool wordStart = start != 0;
                    const int counted = properCasedWord(q, to, wordStart);
                    start = wordStart ? 128 : 0;
                    q += counted;
                    to += counted;
                    if (counted > 0)
                        continue; // the next is looked at again
                }
                const auto byte = std::size_t(static_cast<unsigned char>(*q));
                if (Capitalised) {
                    const quint16 as = Ascii.cased[start + byte];
                    *to++ = char(as);
                    start = (as >> 8) & 128;
                } else {
                    *to++ = Ascii.plain[byte];
                }
                ++q;
            } while (q < end && static_cast<unsigned char>(*q) < 0x80);
            p = q;
            out = to;
            atWordStart = start != 0;
            continue;
        }
        // There is room at `out` for 3 bytes a byte of the name: 4 may be written for any
        // sequence of two or more.
        const int size = Capitalised ? Paths::sequenceSize(static_cast<unsigned char>(*p)) : 0;
        quint32 bytes = 0;
        CasedSequence *slot = nullptr;
        if (size > 0 && end - p >= size) {
            bytes = Paths::sequenceBytes(p, size);
            slot = &casedSequenceSlot(bytes);
            if (slot->size == size && slot->bytes == bytes) {
                std::memcpy(out, &slot->cased, sizeof slot->cased);
                out += slot->casedSize;
                p += size;
                atWordStart = true;
                continue;
            }
        }
        const char *const from = p;
        char *const to = out;
        char32_t code = Paths::nextLossless(p, end);
        if (code >= 0xDC80 && code <= 0xDCFF) {
            code = QChar::ReplacementCharacter; // an undecodable byte, as it is shown
        } else if (Capitalised && code == 0x130) {
            // The one character whose full lower case is two: "i" and a combining dot above.
            written(properCased('i', atWordStart));
            code = 0x307;
            slot = nullptr; // written as the word before it calls for
        } else if (Capitalised) {
            code = lowerCaseOf(code);
        }
        if (code < 0x80) { // the Kelvin sign lowers to "k"
            written(properCased(char(code), atWordStart));
            continue;
        }
        atWordStart = true;
        if (code <= 0x9F)
            *out++ = '?'; // a C1 control
        else
            Paths::putUtf8(out, code);
        if (slot && p - from == size) {
            slot->bytes = bytes;
            slot->cased = 0;
            std::memcpy(&slot->cased, to, size_t(out - to));
            slot->size = quint8(size);
            slot->casedSize = quint8(out - to);
        }
    }
    return out;
}

} // namespace

char *writeShownUtf8(char *out, QByteArrayView text)
{
    return writeUtf8<false>(out, text);
}

char *writeProperCasedUtf8(char *out, QByteArrayView text)
{
    return writeUtf8<true>(out, text);
}

QByteArray properCasedUtf8(QByteArrayView text)
{
    QByteArray cased(3 * text.size(), Qt::Uninitialized);
    cased.truncate(writeProperCasedUtf8(cased.data(), text) - cased.constData());
    return cased;
}

bool writeSectionHead(ListingFile &out, Utf8Name title)
{
    char *const line = out.lineRoom(1 + 3 * title.bytes.size());
    if (!line)
        return false;
    line[0] = ' ';
    const bool titled = out.endLine(writeShownUtf8(line + 1, title.bytes));
    return out.writeEncodedLine({indentedRule()}) && titled;
}

bool writeEncodedSectionHead(ListingFile &out, QByteArrayView title)
{
    char *const line = out.lineRoom(1 + title.size());
    if (!line)
        return false;
    line[0] = ' ';
    const bool titled = out.endLine(put(line + 1, title));
    return out.writeEncodedLine({indentedRule()}) && titled;
}

bool writeItem(ListingFile &out, QStringView indent, qint64 number, QByteArrayView encodedPrefix, Utf8Name name)
{
    // An undecodable byte takes three bytes as U+FFFD; no character grows by more.
    char *const line = out.lineRoom(ItemHeadRoom + encodedPrefix.size() + 3 * name.bytes.size());
    if (!line)
        return false;
    char *const to = put(writeItemHead(line, indent, number), encodedPrefix);
    return out.endLine(writeProperCasedUtf8(to, name.bytes));
}

bool writeSectionTail(ListingFile &out)
{
    const bool blank = out.writeEncodedLine({" "});
    return out.writeEncodedLine({indentedRule()}) && blank;
}

bool writeFooter(ListingFile &out)
{
    const bool first = out.writeLine(u"Generated by : Varmeno version " VARMENO_VERSION);
    const bool second = out.writeLine(creditLine());
    return out.writeLine(rule()) && first && second;
}

} // namespace Listing
