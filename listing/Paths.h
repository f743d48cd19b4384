// SPDX-License-Identifier: GPL-3.0-or-later
// Folder paths as the lists give them out: which folder holds which.
#pragma once

#include <QDir>
#include <QString>
#include <QStringView>

namespace Paths {

// How the system compares file names: Windows keeps case but ignores it.
#if defined(Q_OS_WIN)
inline constexpr Qt::CaseSensitivity FileNameCase = Qt::CaseInsensitive;
#else
inline constexpr Qt::CaseSensitivity FileNameCase = Qt::CaseSensitive;
#endif

// Names that are not valid in the system's encoding travel through the lists losslessly, each
// byte that cannot be decoded as a lone low surrogate, U+DC80 to U+DCFF (see NameList::decode).
// Position i of the text holds such a byte.
inline bool isEscapedByte(QStringView text, qsizetype i)
{
    const char16_t u = text[i].unicode();
    return u >= 0xDC80 && u <= 0xDCFF && (i == 0 || !text[i - 1].isHighSurrogate());
}
// The character that the system's bytes at p begin, p moved past it: the code point of a valid
// UTF-8 sequence, or for a byte that begins none (a stray continuation, an overlong form, an
// encoded surrogate, past U+10FFFF, cut short) that byte alone as its lone surrogate, the
// lossless form above. p < end. Inline: it runs for every character of a name not in ASCII.
inline char32_t nextLossless(const char *&p, const char *end)
{
    const auto *at = reinterpret_cast<const unsigned char *>(p);
    const unsigned char c = *at;
    int more;
    char32_t code;
    char32_t least;
    if (c < 0x80)
        more = 0, least = 0, code = c;
    else if ((c & 0xE0) == 0xC0)
        more = 1, least = 0x80, code = c & 0x1F;
    else if ((c & 0xF0) == 0xE0)
        more = 2, least = 0x800, code = c & 0x0F;
    else if ((c & 0xF8) == 0xF0)
        more = 3, least = 0x10000, code = c & 0x07;
    else
        more = -1, least = 0, code = 0;
    bool valid = more >= 0 && end - p > more;
    for (int k = 1; valid && k <= more; ++k) {
        valid = (at[k] & 0xC0) == 0x80;
        code = (code << 6) | (at[k] & 0x3F);
    }
    if (!valid || code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        ++p;
        return 0xDC00 + c; // a byte kept as itself
    }
    p += more + 1;
    return code;
}
// The length of the UTF-8 sequence a lead byte begins, 2 to 4; 0 for any other byte.
inline int sequenceSize(unsigned char lead)
{
    return lead >= 0xF8 ? 0 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
}
// The bytes of a sequence of 2 to 4 as one number, the first lowest, read without a call: a
// key for what is remembered of a character.
inline quint32 sequenceBytes(const char *p, int size)
{
    const auto *at = reinterpret_cast<const unsigned char *>(p);
    quint32 bytes = quint32(at[0]) | quint32(at[1]) << 8;
    if (size > 2)
        bytes |= quint32(at[2]) << 16;
    if (size > 3)
        bytes |= quint32(at[3]) << 24;
    return bytes;
}
// Writes the unit in UTF-8 at `out`, which moves past it: a code point as UTF-8 has it; a
// larger unit (sort keys write counts so) goes on in the same pattern, in 5 or 6 bytes.
inline void putUtf8(char *&out, char32_t unit)
{
    if (unit < 0x80) {
        *out++ = char(unit);
        return;
    }
    int more = unit < 0x800 ? 1 : unit < 0x10000 ? 2 : unit < 0x200000 ? 3 : unit < 0x4000000 ? 4 : 5;
    static constexpr unsigned char Lead[] = {0, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
    *out++ = char(Lead[more] | (unit >> (6 * more)));
    while (more-- > 0)
        *out++ = char(0x80 | ((unit >> (6 * more)) & 0x3F));
}
// The text as it is shown and written: U+FFFD for each lone surrogate (each undecodable byte).
QString shown(QString text);
// The same in UTF-8.
QByteArray shownUtf8(QStringView text);
// The bytes the text stands for on a system whose names are UTF-8: each lone surrogate its
// own byte again, the rest in UTF-8. A path opened by these bytes is the one the lists read.
QByteArray losslessBytes(QStringView text);
// The bytes the system names a path by, for output exactly as on disk: those on a system
// whose names are 8-bit; Windows' names, UTF-16, in UTF-8.
inline QByteArray systemBytes(QStringView path)
{
#if defined(Q_OS_WIN)
    return path.toUtf8();
#else
    return losslessBytes(path);
#endif
}

// The path is the folder or lies below it. A root keeps its trailing separator ("/", "c:\").
bool isSameOrInside(QStringView path, QStringView folder, QChar separator = QDir::separator(),
                    Qt::CaseSensitivity cs = Qt::CaseSensitive);
// The path lies below the folder.
bool isInside(QStringView path, QStringView folder, QChar separator = QDir::separator(),
              Qt::CaseSensitivity cs = Qt::CaseSensitive);
// The folder that holds the path; empty for a root or a bare name.
QStringView parentOf(QStringView path, QChar separator = QDir::separator());
// What follows the last separator; empty for a root such as "c:\" or "/".
QString leafName(QStringView path, QChar separator = QDir::separator());
// The folder path ready to take a name: a root already ends in its separator.
QString withSeparator(const QString &folder, QChar separator = QDir::separator());

} // namespace Paths
