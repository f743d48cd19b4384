// SPDX-License-Identifier: GPL-3.0-or-later
// Digit runs compare by value (shorter run first on a tie), other characters by lower case;
// a full tie falls back to code points so the order is total.
//
// Each name is turned once into a key whose plain byte-wise order is that order, so sorting
// a large folder compares flat arrays instead of re-parsing names at every comparison. The key
// is written once, for text and for the system's bytes of a name alike (those are never
// decoded into text); the sort too.
#include "NaturalOrder.h"

#include "ListingText.h"
#include "Paths.h"

#include <QVarLengthArray>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace NaturalOrder {

namespace {

template<typename Unit>
constexpr bool isDigit(Unit c)
{
    return c >= Unit('0') && c <= Unit('9');
}

constexpr char32_t lowerAscii(char32_t c)
{
    return c >= U'A' && c <= U'Z' ? c + 32 : c;
}

char32_t folded(char32_t c)
{
    if (c < 0x80)
        return lowerAscii(c);
    // Its lower case is "i" with a combining dot; the dot is not a letter of its own here.
    if (c == 0x130)
        return U'i';
    return QChar::toLower(c);
}

// The character at c, lowered; c moves past it. A surrogate pair is one character.
char32_t nextFolded(const char16_t *&c, const char16_t *end)
{
    char32_t unit = *c++;
    if (QChar::isHighSurrogate(unit) && c < end && QChar::isLowSurrogate(*c))
        unit = QChar::surrogateToUcs4(char16_t(unit), *c++);
    return folded(unit);
}

// The system's bytes of a name (see NameList::decode) as it is shown: a byte that begins no
// valid sequence is U+FFFD.
struct Utf8
{
    const char *at;
};

bool operator<(Utf8 a, Utf8 b) { return a.at < b.at; }
qsizetype operator-(Utf8 a, Utf8 b) { return a.at - b.at; }
Utf8 &operator++(Utf8 &c) { ++c.at; return c; }
char operator*(Utf8 c) { return *c.at; }

char32_t nextShown(const char *&p, const char *end)
{
    const char32_t code = Paths::nextLossless(p, end);
    return code >= 0xDC80 && code <= 0xDCFF ? char32_t(QChar::ReplacementCharacter) : code;
}

// Key units, big-endian, so that keys compare with memcmp: one byte each where every code
// point of the folder fits in one (most folders, and every ASCII name), three otherwise.
void put(char *&out, char32_t unit)
{
    *out++ = char(unit);
}

void putDigits(char *&out, const char *from, const char *to)
{
    std::memcpy(out, from, size_t(to - from));
    out += to - from;
}

template<typename Unit>
void putDigits(char *&out, const Unit *from, const Unit *to)
{
    for (; from < to; ++from)
        put(out, char32_t(*from));
}

struct WideKey
{
    char *out;
};

void put(WideKey &key, char32_t unit)
{
    key.out[0] = char((unit >> 16) & 0xFF);
    key.out[1] = char((unit >> 8) & 0xFF);
    key.out[2] = char(unit & 0xFF);
    key.out += 3;
}

void putDigits(WideKey &key, const char16_t *from, const char16_t *to)
{
    for (; from < to; ++from)
        put(key, *from);
}

// Key units of any size in the form of UTF-8 (stretched to 32 bits for lengths): the bytes
// of a shorter unit sort before those of a longer, and none is the start of another, so
// these keys sort as the same units written at a fixed width would.
struct Utf8Key
{
    char *out;
};

void put(Utf8Key &key, char32_t unit)
{
    Paths::putUtf8(key.out, unit);
}

void putDigits(Utf8Key &key, Utf8 from, Utf8 to)
{
    // Most runs are short: no call.
    for (const char *digit = from.at; digit < to.at; ++digit)
        *key.out++ = *digit;
}

// Eight bytes at a time, as far as they are ASCII and none a digit: their keys, the letters
// lowered, written at `out`; both move past them. Most names are mostly such runs. A key has
// room for four bytes a byte of its name: the eight written past a run's end are written over.
inline void putAsciiLetters(const char *&p, const char *end, char *&out)
{
    constexpr quint64 Ones = 0x0101010101010101ULL;
    constexpr quint64 Highs = 0x8080808080808080ULL;
    while (end - p >= 8) {
        quint64 word = qFromLittleEndian<quint64>(p);
        // Each byte below 0x80 adds without a carry into the next: its high bit then tells. A
        // carry out of a byte at or above 0x80 reaches only the bytes after the first such.
        const auto atLeast = [word](unsigned char c) { return word + (0x80 - c) * Ones; };
        const quint64 digits = atLeast('0') & ~atLeast('9' + 1);
        word |= ((atLeast('A') & ~atLeast('Z' + 1)) & Highs) >> 2; // 0x80 >> 2 is the case bit
        qToLittleEndian(word, out);
        if (const quint64 stops = (word | digits) & Highs) {
            const int letters = qCountTrailingZeroBits(stops) / 8;
            p += letters;
            out += letters;
            return;
        }
        p += 8;
        out += 8;
    }
}

// The key of the character at c, c moved past it.
template<typename Name, typename Out>
void putLetters(Out &out, Name &c, Name end)
{
    put(out, nextFolded(c, end));
}

// An ASCII name's letters up to its next digit.
void putLetters(char *&out, const char *&c, const char *end)
{
    putAsciiLetters(c, end, out);
    while (c < end && !isDigit(*c))
        *out++ = char(lowerAscii(char32_t(static_cast<unsigned char>(*c++))));
}

// folded() for a character that is not ASCII, through the lower cases remembered.
char32_t foldedOften(char32_t c)
{
    return c == 0x130 ? U'i' : Listing::lowerCaseOf(c);
}

// The key byte of each ASCII byte that is not a digit; 0xFF for the others.
constexpr auto LetterKeys = [] {
    std::array<unsigned char, 256> keys{};
    for (int byte = 0; byte < 256; ++byte)
        keys[std::size_t(byte)] = byte >= 0x80 || isDigit(byte) ? 0xFF : static_cast<unsigned char>(lowerAscii(char32_t(byte)));
    return keys;
}();

// The key of a character beyond ASCII by its UTF-8 sequence, remembered for each thread:
// decoding and lowering each character again cost most of a name's key, and the names of a
// folder mostly keep to a few scripts. Only valid sequences are remembered.
struct FoldedSequence
{
    quint32 bytes = 0; // the sequence, its first byte lowest
    quint32 key = 0;   // its key's bytes, alike
    quint8 size = 0;   // 0: nothing remembered
    quint8 keySize = 0;
};
constexpr int FoldedSequenceBits = 10;
using FoldedSequences = std::array<FoldedSequence, 1 << FoldedSequenceBits>;

FoldedSequences &foldedSequences()
{
    thread_local FoldedSequences seen{};
    return seen;
}

// From the bytes, as many characters as come before the next digit: their key is their lower
// case in UTF-8, so a character that is its own lower case keeps its bytes.
void putLetters(Utf8Key &key, Utf8 &c, Utf8 end)
{
    // Local copies: what is written through a char pointer could be them.
    const char *p = c.at;
    char *out = key.out;
    FoldedSequences *seen = nullptr;
    while (p < end.at) {
        putAsciiLetters(p, end.at, out);
        if (p == end.at)
            break;
        const auto byte = static_cast<unsigned char>(*p);
        if (const unsigned char ascii = LetterKeys[byte]; ascii != 0xFF) {
            *out++ = char(ascii);
            ++p;
            continue;
        }
        if (byte < 0x80)
            break; // a digit
        // A sequence takes four key bytes at most, and there is room for four a byte.
        const int size = Paths::sequenceSize(byte);
        quint32 bytes = 0;
        FoldedSequence *slot = nullptr;
        if (size > 0 && end.at - p >= size) {
            if (!seen)
                seen = &foldedSequences();
            bytes = Paths::sequenceBytes(p, size);
            slot = &(*seen)[(bytes * 2654435761U) >> (32 - FoldedSequenceBits)];
            if (slot->size == size && slot->bytes == bytes) {
                std::memcpy(out, &slot->key, sizeof slot->key);
                out += slot->keySize;
                p += size;
                continue;
            }
        }
        const char *const from = p;
        char *const to = out;
        const char *next = p; // p itself stays in a register
        const char32_t code = nextShown(next, end.at);
        p = next;
        const char32_t lower = foldedOften(code);
        if (lower != code || code == QChar::ReplacementCharacter) { // the bytes may be one undecodable
            Utf8Key written{out};
            put(written, lower);
            out = written.out;
        } else {
            std::memcpy(out, from, size_t(p - from));
            out += p - from;
        }
        if (slot && p - from == size) {
            *slot = {bytes, 0, quint8(size), quint8(out - to)};
            std::memcpy(&slot->key, to, size_t(out - to));
        }
    }
    c.at = p;
    key.out = out;
}

// Writes the key of the name from c to end, one unit at a time to `out`; returns where it
// ends. A digit run becomes U'0', its count of significant digits, those digits, then its
// full length: U'0' keeps the run where its first digit would sort against any other character.
template<typename Name, typename Out>
Out writeSortKey(Name c, const Name end, Out out)
{
    while (c < end) {
        if (!isDigit(*c)) {
            putLetters(out, c, end);
            continue;
        }
        const Name start = c;
        while (c < end && *c == '0')
            ++c;
        const Name significant = c;
        while (c < end && isDigit(*c))
            ++c;
        put(out, U'0');
        put(out, char32_t(c - significant));
        putDigits(out, significant, c);
        put(out, char32_t(c - start));
    }
    return out;
}

// A character takes four key units at most: a digit on its own is a run of four.
void appendSortKey(std::vector<char> &keys, QStringView name, bool narrow)
{
    const std::size_t at = keys.size();
    keys.resize(at + std::size_t(4 * (narrow ? 1 : 3) * name.size()));
    const auto *units = reinterpret_cast<const char16_t *>(name.utf16());
    char *const begin = keys.data() + at;
    char *const end = narrow ? writeSortKey(units, units + name.size(), begin)
                             : writeSortKey(units, units + name.size(), WideKey{begin}).out;
    keys.resize(at + std::size_t(end - begin));
}

bool fitsNarrowKeys(QStringView name)
{
    if (name.size() > 0xFF)
        return false;
    for (QChar c : name) {
        if (c.unicode() >= 0x100 || folded(c.unicode()) >= 0x100)
            return false;
    }
    return true;
}

// The key of a name all in ASCII and no longer than 255 bytes, written at `out`, which has
// room for AsciiKeyRoom bytes; returns the key's end. At worst each digit of the name takes
// four bytes ("0a0a..."), and 16 bytes of zeros may follow the key.
constexpr qsizetype AsciiKeyRoom = 4 * 256 + 16;
char *writeAsciiSortKey(char *out, QByteArrayView name)
{
    return writeSortKey(name.data(), name.data() + name.size(), out);
}

// A name in the system's bytes takes four key bytes for each of its bytes at most: a digit on
// its own is a run of four, a byte that cannot be decoded becomes U+FFFD (three), and any
// character of two bytes or more takes four at most.
constexpr qsizetype Utf8KeyRoom = 4;
char *writeUtf8SortKey(char *out, QByteArrayView name)
{
    return writeSortKey(Utf8{name.data()}, Utf8{name.data() + name.size()}, Utf8Key{out}).out;
}

// Names in the system's bytes in code-point order as shown, then names shown alike (they
// differ in undecodable bytes only) by their bytes.
int compareShown(QByteArrayView a, QByteArrayView b)
{
    const char *p = a.data(), *const pEnd = p + a.size();
    const char *q = b.data(), *const qEnd = q + b.size();
    while (p < pEnd && q < qEnd) {
        const char32_t x = nextShown(p, pEnd), y = nextShown(q, qEnd);
        if (x != y)
            return x < y ? -1 : 1;
    }
    if ((p < pEnd) != (q < qEnd))
        return p < pEnd ? 1 : -1;
    return a.compare(b);
}

// Plain code-point order: UTF-16 units above the surrogates move below them.
int compareCodePoints(QStringView a, QStringView b)
{
    const auto rank = [](char16_t u) { return u >= 0xE000 ? u - 0x800 : u >= 0xD800 ? u + 0x2000 : int(u); };
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (a[i] != b[i])
            return rank(a[i].unicode()) < rank(b[i].unicode()) ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// The first 16 bytes of a key, a short key padded with zeros, as two words whose order is the
// bytes' order.
struct Head
{
    quint64 words[2];
};

Head headOf(const char *padded)
{
    return {{qFromBigEndian<quint64>(padded), qFromBigEndian<quint64>(padded + 8)}};
}

// Whole keys in order, then the tie-break for equal keys.
template<typename Tie>
bool keyBefore(QByteArrayView x, QByteArrayView y, Tie tie)
{
    // Called where the heads are equal: the first 16 bytes of both keys, as far as they go,
    // are the same.
    const qsizetype common = std::min(x.size(), y.size());
    const qsizetype same = std::min<qsizetype>(common, 16);
    if (const int byKey = std::memcmp(x.data() + same, y.data() + same, size_t(common - same)))
        return byKey < 0;
    if (x.size() != y.size())
        return x.size() < y.size();
    return tie();
}

// Sorts the names by their keys. Each name keeps only the head of its key with it: most
// comparisons of a large folder end there, without a call to memcmp. `headAt(i)` gives name
// i's head, `wholeBefore(i, j)` orders two names whose heads are equal.
template<typename HeadAt, typename WholeBefore>
void orderByHeads(qsizetype count, HeadAt headAt, WholeBefore wholeBefore, quint32 *positions)
{
    // Packed, a record takes 20 bytes rather than 24.
    struct Headed
    {
        quint64 head[2];
        quint32 index;
    }
#if defined(Q_CC_GNU) || defined(Q_CC_CLANG)
    __attribute__((packed))
#endif
    ;
    // The records of the many small folders of a tree stay on the stack.
    QVarLengthArray<Headed, 64> headed(count);
    for (qsizetype i = 0; i < count; ++i) {
        const Head head = headAt(i);
        headed[i] = {{head.words[0], head.words[1]}, quint32(i)};
    }
    std::sort(headed.begin(), headed.end(), [&](const Headed &x, const Headed &y) {
        const quint64 x0 = x.head[0], y0 = y.head[0];
        if (x0 != y0)
            return x0 < y0;
        const quint64 x1 = x.head[1], y1 = y.head[1];
        if (x1 != y1)
            return x1 < y1;
        return wholeBefore(x.index, y.index);
    });
    for (qsizetype i = 0; i < count; ++i)
        positions[i] = headed[i].index;
}

// Sorts by keys held whole (`keyAt(i)`), each name's head taken from its key; `tieBefore(x, y)`
// orders names whose keys are equal.
template<typename KeyAt, typename TieBefore>
void orderByKeys(qsizetype count, const KeyAt &keyAt, const TieBefore &tieBefore, quint32 *positions)
{
    orderByHeads(
        count,
        [&](qsizetype i) {
            const QByteArrayView key = keyAt(i);
            if (key.size() >= 16)
                return headOf(key.data());
            char padded[16] = {};
            std::memcpy(padded, key.data(), size_t(key.size()));
            return headOf(padded);
        },
        [&](quint32 x, quint32 y) { return keyBefore(keyAt(x), keyAt(y), [&] { return tieBefore(x, y); }); },
        positions);
}

template<typename NameAt>
void orderUtf8Names(qsizetype count, const NameAt &nameAt, quint32 *positions)
{
    // All keys in one buffer, grown by doubling; a small folder's, the most common, on the stack.
    char onStack[2048];
    std::unique_ptr<char[]> onHeap;
    char *keys = onStack;
    qsizetype capacity = sizeof onStack;
    QVarLengthArray<quint32, 65> starts(count + 1); // where each key starts, and where the last one ends
    starts[0] = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const QByteArrayView name = nameAt(i);
        const qsizetype at = starts[i];
        if (const qsizetype room = at + Utf8KeyRoom * name.size(); room > capacity) {
            capacity = std::max(room, 2 * capacity);
            auto grown = std::make_unique_for_overwrite<char[]>(std::size_t(capacity));
            std::memcpy(grown.get(), keys, std::size_t(at));
            onHeap = std::move(grown);
            keys = onHeap.get();
        }
        starts[i + 1] = quint32(writeUtf8SortKey(keys + at, name) - keys);
    }
    const auto keyAt = [&](qsizetype i) {
        const quint32 begin = starts[i];
        return QByteArrayView(keys + begin, starts[i + 1] - begin);
    };
    orderByKeys(
        count, keyAt, [&](quint32 x, quint32 y) { return compareShown(nameAt(x), nameAt(y)) < 0; }, positions);
}

template<typename NameAt>
void orderAsciiNames(qsizetype count, const NameAt &nameAt, quint32 *positions)
{
    // A large folder of plain names costs little more than its names: each holds only the head
    // of its key; the rare comparisons that heads do not settle make both keys again.
    char key[AsciiKeyRoom];
    char other[AsciiKeyRoom];
    orderByHeads(
        count,
        [&](qsizetype i) {
            std::memset(writeAsciiSortKey(key, nameAt(i)), 0, 16);
            return headOf(key);
        },
        [&](quint32 x, quint32 y) {
            const QByteArrayView xKey(key, writeAsciiSortKey(key, nameAt(x)) - key);
            const QByteArrayView yKey(other, writeAsciiSortKey(other, nameAt(y)) - other);
            return keyBefore(xKey, yKey, [&] { return nameAt(x).compare(nameAt(y)) < 0; });
        },
        positions);
}

template<typename Order>
QList<qsizetype> positionsOf(qsizetype count, Order order)
{
    QVarLengthArray<quint32, 64> positions(count);
    order(positions.data());
    return QList<qsizetype>(positions.begin(), positions.end());
}

} // namespace

QList<qsizetype> order(qsizetype count, const std::function<QString(qsizetype)> &nameAt)
{
    bool narrow = true;
    for (qsizetype i = 0; i < count && narrow; ++i)
        narrow = fitsNarrowKeys(nameAt(i));
    // All keys in one buffer: decoding a name costs more than keeping its key.
    std::vector<char> keys;
    std::vector<quint32> starts{0}; // where each key starts, and where the last one ends
    starts.reserve(std::size_t(count) + 1);
    for (qsizetype i = 0; i < count; ++i) {
        appendSortKey(keys, nameAt(i), narrow);
        starts.push_back(quint32(keys.size()));
    }
    const auto keyAt = [&](qsizetype i) {
        const quint32 begin = starts[std::size_t(i)];
        return QByteArrayView(keys.data() + begin, starts[std::size_t(i) + 1] - begin);
    };
    return positionsOf(count, [&](quint32 *positions) {
        orderByKeys(
            count, keyAt, [&](quint32 x, quint32 y) { return compareCodePoints(nameAt(x), nameAt(y)) < 0; }, positions);
    });
}

QList<qsizetype> orderUtf8(qsizetype count, const std::function<QByteArrayView(qsizetype)> &nameAt)
{
    return positionsOf(count, [&](quint32 *positions) { orderUtf8Names(count, nameAt, positions); });
}

QList<qsizetype> orderAscii(qsizetype count, const std::function<QByteArrayView(qsizetype)> &nameAt)
{
    return positionsOf(count, [&](quint32 *positions) { orderAsciiNames(count, nameAt, positions); });
}

void orderPacked(const char *bytes, const quint32 *ends, qsizetype count, bool ascii, quint32 *positions)
{
    const auto nameAt = [bytes, ends](qsizetype i) {
        const quint32 begin = i == 0 ? 0 : ends[i - 1];
        return QByteArrayView(bytes + begin, ends[i] - begin);
    };
    if (ascii)
        orderAsciiNames(count, nameAt, positions);
    else
        orderUtf8Names(count, nameAt, positions);
}

void sort(QStringList &names)
{
    QStringList sorted;
    sorted.reserve(names.size());
    for (qsizetype i : order(names.size(), [&names](qsizetype i) { return names[i]; }))
        sorted.append(std::move(names[i]));
    names = std::move(sorted);
}

} // namespace NaturalOrder
