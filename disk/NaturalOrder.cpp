// SPDX-License-Identifier: GPL-3.0-or-later
// Digit runs compare by value (shorter run first on a tie), other characters by lower case;
// a full tie falls back to code points so the order is total.
//
// Each name is turned once into a key whose plain element-wise order is that order, so sorting
// a large folder compares flat arrays instead of re-parsing names at every comparison.
#include "NaturalOrder.h"

#include <QVarLengthArray>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace NaturalOrder {

namespace {

bool isDigit(char32_t c)
{
    return c >= U'0' && c <= U'9';
}

// The code point at i, a surrogate pair taken whole; i moves past it.
char32_t nextCodePoint(QStringView name, qsizetype &i)
{
    const char16_t unit = name[i++].unicode();
    if (QChar::isHighSurrogate(unit) && i < name.size() && name[i].isLowSurrogate())
        return QChar::surrogateToUcs4(unit, name[i++].unicode());
    return unit;
}

char32_t folded(char32_t c)
{
    if (c < 0x80)
        return (c >= U'A' && c <= U'Z') ? c + 32 : c;
    // Its lower case is "i" with a combining dot; the dot is not a letter of its own here.
    if (c == 0x130)
        return U'i';
    return QChar::toLower(c);
}

// Key units, big-endian, so that keys compare with memcmp: one byte each where every code
// point of the folder fits in one (most folders), three otherwise.
template<typename Bytes>
struct KeyWriter
{
    Bytes &key;
    bool narrow;
    void operator()(char32_t unit) const
    {
        if (!narrow) {
            key.push_back(char((unit >> 16) & 0xFF));
            key.push_back(char((unit >> 8) & 0xFF));
        }
        key.push_back(char(unit & 0xFF));
    }
};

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

// A digit run becomes U'0', its count of significant digits, those digits, then its full
// length. U'0' keeps the run where its first digit would sort against any other character.
template<typename Bytes>
void appendSortKey(Bytes &bytes, QStringView name, bool narrow = false)
{
    const KeyWriter<Bytes> put{bytes, narrow};
    for (qsizetype i = 0; i < name.size();) {
        if (!isDigit(name[i].unicode())) {
            put(folded(nextCodePoint(name, i)));
            continue;
        }
        const qsizetype start = i;
        while (i < name.size() && name[i] == u'0')
            ++i;
        const qsizetype significant = i;
        while (i < name.size() && isDigit(name[i].unicode()))
            ++i;
        put(U'0');
        put(char32_t(i - significant));
        for (qsizetype k = significant; k < i; ++k)
            put(name[k].unicode());
        put(char32_t(i - start));
    }
}

// The same key for a name all in ASCII, from its bytes, written at `out`, which has room for
// AsciiKeyRoom bytes; returns the key's end.
constexpr qsizetype AsciiKeyRoom = 4 * 256;
char *writeAsciiSortKey(char *out, QByteArrayView name)
{
    const char *c = name.data();
    const char *const end = c + name.size();
    while (c < end) {
        if (!isDigit(char32_t(*c))) {
            *out++ = *c >= 'A' && *c <= 'Z' ? char(*c + 32) : *c;
            ++c;
            continue;
        }
        const char *start = c;
        while (c < end && *c == '0')
            ++c;
        const char *significant = c;
        while (c < end && isDigit(char32_t(*c)))
            ++c;
        *out++ = '0';
        *out++ = char(c - significant);
        std::memcpy(out, significant, size_t(c - significant));
        out += c - significant;
        *out++ = char(c - start);
    }
    return out;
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

std::string sortKey(QStringView name)
{
    std::string key;
    key.reserve(3 * name.size() + 12);
    appendSortKey(key, name);
    return key;
}

} // namespace

int compare(QStringView a, QStringView b)
{
    if (const int byKey = sortKey(a).compare(sortKey(b)))
        return byKey < 0 ? -1 : 1;
    return compareCodePoints(a, b);
}

QList<qsizetype> order(const QStringList &names)
{
    return order(names.size(), [&names](qsizetype i) { return names[i]; });
}

namespace {

// Sorts the names by their keys: `appendKey(bytes, i)` appends name i's key, `tie(i, j)` orders
// two names whose keys are equal.
template<typename AppendKey, typename Tie>
QList<qsizetype> orderByKeys(qsizetype count, AppendKey appendKey, Tie tie)
{
    // All keys in one buffer, their first 16 bytes also held inline: most comparisons of a
    // large folder end there, without an allocation per name or a call to memcmp.
    struct Keyed
    {
        quint64 head[2];
        quint32 offset;
        quint32 size;
        quint32 index;
    };
    std::vector<char> bytes;
    std::vector<Keyed> keyed;
    keyed.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const std::size_t offset = bytes.size();
        appendKey(bytes, i);
        keyed.push_back({{0, 0}, quint32(offset), quint32(bytes.size() - offset), quint32(i)});
    }
    const char *base = bytes.data();
    for (Keyed &k : keyed) {
        unsigned char head[16] = {};
        std::memcpy(head, base + k.offset, std::min<std::size_t>(k.size, 16));
        for (int part = 0; part < 2; ++part) {
            for (int byte = 0; byte < 8; ++byte)
                k.head[part] = (k.head[part] << 8) | head[part * 8 + byte];
        }
    }
    std::sort(keyed.begin(), keyed.end(), [&](const Keyed &x, const Keyed &y) {
        if (x.head[0] != y.head[0])
            return x.head[0] < y.head[0];
        if (x.head[1] != y.head[1])
            return x.head[1] < y.head[1];
        const quint32 common = std::min(x.size, y.size);
        if (common > 16) {
            if (const int byKey = std::memcmp(base + x.offset + 16, base + y.offset + 16, common - 16))
                return byKey < 0;
        }
        if (x.size != y.size)
            return x.size < y.size;
        return tie(x.index, y.index);
    });
    QList<qsizetype> positions;
    positions.reserve(count);
    for (const Keyed &k : keyed)
        positions.append(k.index);
    return positions;
}

} // namespace

QList<qsizetype> order(qsizetype count, const std::function<QString(qsizetype)> &nameAt)
{
    bool narrow = true;
    for (qsizetype i = 0; i < count && narrow; ++i)
        narrow = fitsNarrowKeys(nameAt(i));
    return orderByKeys(
        count, [&](std::vector<char> &bytes, qsizetype i) { appendSortKey(bytes, nameAt(i), narrow); },
        [&](qsizetype x, qsizetype y) { return compareCodePoints(nameAt(x), nameAt(y)) < 0; });
}

QList<qsizetype> orderAscii(qsizetype count, const std::function<QByteArrayView(qsizetype)> &nameAt)
{
    // A large folder of plain names costs little more than its names: each holds only the first
    // 16 bytes of its key; the rare comparisons those do not settle make both keys again.
    // Packed: 20 bytes a name rather than 24.
    struct Keyed
    {
        quint64 head[2];
        quint32 index;
    }
#if defined(Q_CC_GNU) || defined(Q_CC_CLANG)
    __attribute__((packed))
#endif
    ;
    // On the stack for the many small folders of a tree.
    QVarLengthArray<Keyed, 64> keyed(count);
    char key[AsciiKeyRoom];
    char other[AsciiKeyRoom];
    for (qsizetype i = 0; i < count; ++i) {
        char *const end = writeAsciiSortKey(key, nameAt(i));
        std::memset(end, 0, 16); // a short key's head ends in zeros
        Keyed &k = keyed[i];
        k.head[0] = qFromBigEndian<quint64>(key);
        k.head[1] = qFromBigEndian<quint64>(key + 8);
        k.index = quint32(i);
    }
    const auto wholeKeysBefore = [&](quint32 x, quint32 y) {
        const qsizetype xSize = writeAsciiSortKey(key, nameAt(x)) - key;
        const qsizetype ySize = writeAsciiSortKey(other, nameAt(y)) - other;
        if (const int byKey = std::memcmp(key, other, size_t(std::min(xSize, ySize))))
            return byKey < 0;
        if (xSize != ySize)
            return xSize < ySize;
        return nameAt(x).compare(nameAt(y)) < 0;
    };
    std::sort(keyed.begin(), keyed.end(), [&](const Keyed &x, const Keyed &y) {
        const quint64 x0 = x.head[0], y0 = y.head[0];
        if (x0 != y0)
            return x0 < y0;
        const quint64 x1 = x.head[1], y1 = y.head[1];
        if (x1 != y1)
            return x1 < y1;
        return wholeKeysBefore(x.index, y.index);
    });
    if (count <= 64) {
        QList<qsizetype> positions(count);
        for (qsizetype i = 0; i < count; ++i)
            positions[i] = keyed[i].index;
        return positions;
    }
    // The order taken out before the records go, so that both are never held with the result.
    std::vector<quint32> indices(std::size_t(keyed.size()));
    for (qsizetype i = 0; i < keyed.size(); ++i)
        indices[std::size_t(i)] = keyed[i].index;
    keyed.clear();
    keyed.squeeze();
    return QList<qsizetype>(indices.begin(), indices.end());
}

void sort(QStringList &names)
{
    QStringList sorted;
    sorted.reserve(names.size());
    for (qsizetype i : order(names))
        sorted.append(std::move(names[i]));
    names = std::move(sorted);
}

} // namespace NaturalOrder
