// SPDX-License-Identifier: GPL-3.0-or-later
// The file list's filter: "*" and "?" wildcards, case-insensitive, parts separated by ";".
// Both sides are compared code point by code point, each folded the same way, so that "?"
// stands for one character in every plane. Names come in the lists' lossless form, and so do
// patterns from the command line: a byte that is not valid UTF-8 is a lone surrogate on both
// sides, and matches itself.
#include "FilePattern.h"

namespace {

char32_t folded(char32_t c)
{
    if (c < 0x80)
        return (c >= U'A' && c <= U'Z') ? c + 32 : c;
    return QChar::toCaseFolded(c);
}

// The folded code point at i, a surrogate pair taken whole; i moves past it.
char32_t nextFolded(QStringView name, qsizetype &i)
{
    const char16_t unit = name[i++].unicode();
    if (QChar::isHighSurrogate(unit) && i < name.size() && name[i].isLowSurrogate())
        return folded(QChar::surrogateToUcs4(unit, name[i++].unicode()));
    return folded(unit);
}

// A byte that is not valid UTF-8, in the lossless form; U+FFFD, which the lists show for it,
// stands for any such byte, as a pattern copied from what they show expects.
bool isEscapedByte(char32_t c)
{
    return c >= 0xDC80 && c <= 0xDCFF;
}

bool sameCharacter(char32_t pattern, char32_t name)
{
    return pattern == name || (pattern == U'\uFFFD' && isEscapedByte(name));
}

// Wildcard match with single-star backtracking: linear in practice, never exponential.
bool wildcardMatch(const std::u32string &pattern, QStringView name)
{
    std::size_t p = 0, starP = std::u32string::npos;
    qsizetype n = 0, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == U'*') {
            starP = p++;
            starN = n;
            continue;
        }
        qsizetype next = n;
        const char32_t c = nextFolded(name, next);
        if (p < pattern.size() && (pattern[p] == U'?' || sameCharacter(pattern[p], c))) {
            ++p;
            n = next;
        } else if (starP != std::u32string::npos) {
            p = starP + 1;
            nextFolded(name, starN); // the star takes one more character
            n = starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == U'*')
        ++p;
    return p == pattern.size();
}

} // namespace

FilePattern::FilePattern(const QString &text) : m_text(text)
{
    const QStringList parts = text.split(u';');
    for (const QString &raw : parts) {
        const QString part = raw.trimmed();
        if (part.isEmpty())
            continue;
        if (part == u"*" || part == u"*.*") {
            m_parts.clear();
            break; // matches every name, with or without a dot
        }
        std::u32string codePoints;
        for (qsizetype i = 0; i < part.size();)
            codePoints.push_back(nextFolded(part, i));
        m_parts.push_back(std::move(codePoints));
    }
    m_all = m_parts.empty();
}

bool FilePattern::matches(QStringView name) const
{
    if (m_all)
        return true;
    for (const std::u32string &part : m_parts) {
        if (wildcardMatch(part, name))
            return true;
    }
    return false;
}
