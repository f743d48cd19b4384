// SPDX-License-Identifier: GPL-3.0-or-later
// Names packed in one buffer as the system gives them, decoded only when asked for.
#include "NameList.h"

#include "Lists.h"
#include "NaturalOrder.h"
#include "Paths.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <QStringDecoder>

namespace {

constexpr auto Flags = QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;

} // namespace

void NameList::append(QByteArrayView name)
{
    // Grown by doubling, then resized and copied: QByteArray's append is an insert at the end,
    // and its resize grows to the byte, both costly once a name.
    const qsizetype at = m_bytes.size();
    if (m_bytes.capacity() < at + name.size())
        m_bytes.reserve(std::max<qsizetype>({at + name.size(), 2 * m_bytes.capacity(), 256}));
    m_bytes.resize(at + name.size());
    std::memcpy(m_bytes.data() + at, name.data(), size_t(name.size()));
    if (m_ends.isEmpty())
        m_ends.reserve(16); // one allocation for a small folder's names, not one at each growth
    m_ends.append(quint32(m_bytes.size()));
    m_printableAscii = false;
}

QList<qsizetype> NameList::sort()
{
    // Read a name at a time, the buffers grew by doubling: a large folder gives back what they
    // hold spare before the sort and the sorted copy add theirs.
    if (m_bytes.capacity() - m_bytes.size() > 64 * 1024) {
        m_bytes.squeeze();
        m_ends.squeeze();
    }
    // Most folders' names are plain ASCII: their keys come from the bytes, with no decoding.
    bool ascii = std::all_of(m_bytes.cbegin(), m_bytes.cend(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    const bool printable = ascii && Listing::isPrintableAscii(m_bytes);
    for (qsizetype i = 0; i < size() && ascii; ++i)
        ascii = raw(i).size() <= 0xFF;
    if (size() <= 1) {
        m_printableAscii = printable;
        return size() == 1 ? QList<qsizetype>{0} : QList<qsizetype>();
    }
    // Sorted as shown; names shown alike (they differ only in undecodable bytes) by their bytes.
    QList<qsizetype> order = ascii ? NaturalOrder::orderAscii(size(), [this](qsizetype i) { return raw(i); })
                                   : NaturalOrder::order(size(), [this](qsizetype i) { return shown(i); });
    if (!ascii && !QByteArrayView(m_bytes).isValidUtf8()) {
        for (qsizetype k = 0; k + 1 < order.size();) {
            qsizetype end = k + 1;
            const QString name = shown(order[k]);
            while (end < order.size() && shown(order[end]) == name)
                ++end;
            std::sort(order.begin() + k, order.begin() + end, [this](qsizetype a, qsizetype b) { return raw(a) < raw(b); });
            k = end;
        }
    }
    NameList sorted;
    sorted.m_bytes.resize(m_bytes.size());
    sorted.m_ends.resize(m_ends.size());
    char *out = sorted.m_bytes.data();
    for (qsizetype k = 0; k < order.size(); ++k) {
        const QByteArrayView name = raw(order[k]);
        std::memcpy(out, name.data(), size_t(name.size()));
        out += name.size();
        sorted.m_ends[k] = quint32(out - sorted.m_bytes.constData());
    }
    sorted.m_printableAscii = printable;
    *this = std::move(sorted);
    return order;
}

namespace {

// The length of the valid UTF-8 sequence at p (a byte of 0x80 or more), and its code point;
// 0 when the byte begins none: a stray continuation, an overlong form, a surrogate, past U+10FFFF.
[[maybe_unused]] int utf8Sequence(const unsigned char *p, const unsigned char *end, char32_t *code)
{
    const unsigned char c = *p;
    int more;
    char32_t least;
    if ((c & 0xE0) == 0xC0)
        more = 1, least = 0x80, *code = c & 0x1F;
    else if ((c & 0xF0) == 0xE0)
        more = 2, least = 0x800, *code = c & 0x0F;
    else if ((c & 0xF8) == 0xF0)
        more = 3, least = 0x10000, *code = c & 0x07;
    else
        return 0;
    if (end - p <= more)
        return 0;
    for (int k = 1; k <= more; ++k) {
        if ((p[k] & 0xC0) != 0x80)
            return 0;
        *code = (*code << 6) | (p[k] & 0x3F);
    }
    if (*code < least || *code > 0x10FFFF || (*code >= 0xD800 && *code <= 0xDFFF))
        return 0;
    return more + 1;
}

} // namespace

QString NameList::decode(QByteArrayView name)
{
    for (char c : name) {
        if (static_cast<unsigned char>(c) >= 0x80) {
#if defined(Q_OS_WIN)
            // Qt's plain conversions take an initial U+FEFF for a byte-order mark and drop it;
            // in a name it is a character.
            QStringDecoder decoder(QStringConverter::Utf8, Flags);
            return decoder.decode(name);
#else
            QString text;
            text.reserve(name.size());
            const auto *p = reinterpret_cast<const unsigned char *>(name.data());
            const auto *end = p + name.size();
            while (p < end) {
                char32_t code = *p;
                const int length = code < 0x80 ? 1 : utf8Sequence(p, end, &code);
                if (length == 0) {
                    text.append(QChar(char16_t(0xDC00 + *p))); // a byte kept as itself
                    ++p;
                    continue;
                }
                if (QChar::requiresSurrogates(code)) {
                    text.append(QChar(QChar::highSurrogate(code)));
                    text.append(QChar(QChar::lowSurrogate(code)));
                } else
                    text.append(QChar(char16_t(code)));
                p += length;
            }
            return text;
#endif
        }
    }
    return QString::fromLatin1(name);
}

QString NameList::decodeShown(QByteArrayView name)
{
    return Paths::shown(decode(name));
}

QByteArray NameList::encode(QStringView name)
{
#if defined(Q_OS_WIN)
    return name.toUtf8();
#else
    return Paths::losslessBytes(name);
#endif
}
