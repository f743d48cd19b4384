// SPDX-License-Identifier: GPL-3.0-or-later
// Names packed in one buffer as the system gives them, decoded only when asked for.
#include "NameList.h"

#include "ListingText.h"
#include "NaturalOrder.h"
#include "Paths.h"

#include <QFile>
#include <QVarLengthArray>

#include <algorithm>
#include <cstring>
#include <QStringDecoder>

namespace {

constexpr auto Flags = QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;

} // namespace

void NameList::append(QByteArrayView name)
{
    // The bytes are resized only when they grow, by doubling; the names end where the last
    // one does, and what lies beyond is cut at the sort. QByteArray's append is an insert at
    // the end, and its resize checks much, both costly once a name.
    const qsizetype at = m_ends.isEmpty() ? 0 : qsizetype(m_ends.last());
    if (m_bytes.size() < at + name.size())
        m_bytes.resize(std::max<qsizetype>({at + name.size(), 2 * m_bytes.size(), 256}));
    if (!name.isEmpty()) // an empty view may hold no memory at all
        std::memcpy(m_bytes.data() + at, name.data(), size_t(name.size()));
    if (m_ends.isEmpty())
        m_ends.reserve(16); // one allocation for a small folder's names, not one at each growth
    m_ends.append(quint32(at + name.size()));
    m_printableAscii = false;
}

QList<qsizetype> NameList::sort()
{
    QVarLengthArray<quint32, 128> order(size());
    sortInto(order.data());
    return QList<qsizetype>(order.begin(), order.end());
}

void NameList::sortNames()
{
    QVarLengthArray<quint32, 128> order(size());
    sortInto(order.data());
}

void NameList::sortInto(quint32 *order)
{
    m_bytes.resize(m_ends.isEmpty() ? 0 : qsizetype(m_ends.last()));
    // Read a name at a time, the buffers grew by doubling: what they hold spare is given back
    // unless it is little, as in most folders, which then sort with no allocation at all.
    if (const qsizetype spare = m_bytes.capacity() - m_bytes.size(); spare > std::max<qsizetype>(1024, m_bytes.size() / 4))
        m_bytes.squeeze();
    if (const qsizetype spare = m_ends.capacity() - m_ends.size(); spare > std::max<qsizetype>(256, m_ends.size() / 4))
        m_ends.squeeze();
    // Most folders' names are plain ASCII: their keys come from the bytes, with no decoding.
    bool ascii = std::all_of(m_bytes.cbegin(), m_bytes.cend(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    const bool printable = ascii && Listing::isPrintableAscii(m_bytes);
    for (qsizetype i = 0; i < size() && ascii; ++i)
        ascii = raw(i).size() <= 0xFF;
    m_printableAscii = printable;
    if (size() <= 1) {
        if (size() == 1)
            order[0] = 0;
        return;
    }
    // Sorted as shown; names shown alike (they differ only in undecodable bytes) by their bytes.
    NaturalOrder::orderPacked(m_bytes.constData(), m_ends.constData(), size(), ascii, order);
    // The names written over themselves in their new order, from a copy (a small folder's on
    // the stack).
    QVarLengthArray<char, 2048> bytes(m_bytes.size());
    std::memcpy(bytes.data(), m_bytes.constData(), size_t(m_bytes.size()));
    QVarLengthArray<quint32, 128> ends(m_ends.size());
    std::memcpy(ends.data(), m_ends.constData(), size_t(m_ends.size()) * sizeof(quint32));
    char *const begin = m_bytes.data();
    char *out = begin;
    quint32 *const end = m_ends.data();
    for (qsizetype k = 0; k < size(); ++k) {
        const qsizetype i = order[k];
        const quint32 from = i == 0 ? 0 : ends[i - 1];
        std::memcpy(out, bytes.data() + from, ends[i] - from);
        out += ends[i] - from;
        end[k] = quint32(out - begin);
    }
}

namespace {

#if !defined(Q_OS_WIN)
// The name in text, each byte that begins no valid UTF-8 sequence as its lone surrogate, or,
// as it is shown, as U+FFFD.
QString decodeLossless(QByteArrayView name, bool shown)
{
    // A byte gives one UTF-16 unit at most, a sequence of four bytes two.
    QString text(name.size(), Qt::Uninitialized);
    char16_t *const begin = reinterpret_cast<char16_t *>(text.data());
    char16_t *out = begin;
    const char *p = name.data();
    const char *const end = p + name.size();
    while (p < end) {
        if (static_cast<unsigned char>(*p) < 0x80) {
            *out++ = char16_t(static_cast<unsigned char>(*p++));
            continue;
        }
        const char32_t code = Paths::nextLossless(p, end);
        if (QChar::requiresSurrogates(code)) {
            *out++ = QChar::highSurrogate(code);
            *out++ = QChar::lowSurrogate(code);
        } else if (shown && QChar::isSurrogate(code)) {
            *out++ = QChar::ReplacementCharacter;
        } else {
            *out++ = char16_t(code);
        }
    }
    text.truncate(out - begin);
    return text;
}
#endif

bool isAscii(QByteArrayView name)
{
    return std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

QString NameList::decode(QByteArrayView name)
{
    if (isAscii(name))
        return QString::fromLatin1(name);
#if defined(Q_OS_WIN)
    // Qt's plain conversions take an initial U+FEFF for a byte-order mark and drop it; in a
    // name it is a character.
    QStringDecoder decoder(QStringConverter::Utf8, Flags);
    return decoder.decode(name);
#else
    return decodeLossless(name, false);
#endif
}

QString NameList::decodeShown(QByteArrayView name)
{
#if defined(Q_OS_WIN)
    return Paths::shown(decode(name));
#else
    return isAscii(name) ? QString::fromLatin1(name) : decodeLossless(name, true);
#endif
}

QByteArray NameList::encode(QStringView name)
{
#if defined(Q_OS_WIN)
    return name.toUtf8();
#else
    return Paths::losslessBytes(name);
#endif
}
