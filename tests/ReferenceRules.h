// SPDX-License-Identifier: GPL-3.0-or-later
// The rules of the listings written out plainly, code point by code point, with none of the
// shortcuts the program takes: the yardstick the tests hold the program's results against.
#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace Reference {

inline char32_t lowered(char32_t c)
{
    return c == 0x130 ? U'i' : QChar::toLower(c);
}

inline bool isAsciiDigit(char32_t c)
{
    return c >= U'0' && c <= U'9';
}

// Natural order: digit runs by value (the shorter run first at equal value), other
// characters by their lower case, a name that ends first first, then code points.
inline int compare(const QString &left, const QString &right)
{
    const QList<uint> a = left.toUcs4();
    const QList<uint> b = right.toUcs4();
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isAsciiDigit(a[i]) && isAsciiDigit(b[j])) {
            const qsizetype runA = i, runB = j;
            while (i < a.size() && isAsciiDigit(a[i]))
                ++i;
            while (j < b.size() && isAsciiDigit(b[j]))
                ++j;
            qsizetype sigA = runA, sigB = runB;
            while (sigA < i && a[sigA] == U'0')
                ++sigA;
            while (sigB < j && b[sigB] == U'0')
                ++sigB;
            if (i - sigA != j - sigB)
                return i - sigA < j - sigB ? -1 : 1;
            for (qsizetype k = 0; k < i - sigA; ++k) {
                if (a[sigA + k] != b[sigB + k])
                    return a[sigA + k] < b[sigB + k] ? -1 : 1;
            }
            if (i - runA != j - runB)
                return i - runA < j - runB ? -1 : 1;
            continue;
        }
        const char32_t x = lowered(a[i]), y = lowered(b[j]);
        if (x != y)
            return x < y ? -1 : 1;
        ++i;
        ++j;
    }
    if ((i < a.size()) != (j < b.size()))
        return i < a.size() ? 1 : -1;
    return a == b ? 0 : std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end()) ? -1 : 1;
}

inline void sort(QStringList &names)
{
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return compare(a, b) < 0; });
}

// "*" any run of characters, "?" exactly one, both sides folded character by character.
inline bool wildcard(const QList<uint> &pattern, qsizetype p, const QList<uint> &name, qsizetype n)
{
    if (p == pattern.size())
        return n == name.size();
    if (pattern[p] == U'*')
        return wildcard(pattern, p + 1, name, n) || (n < name.size() && wildcard(pattern, p, name, n + 1));
    if (n == name.size())
        return false;
    const bool same = pattern[p] == U'?' || QChar::toCaseFolded(char32_t(pattern[p])) == QChar::toCaseFolded(char32_t(name[n]));
    return same && wildcard(pattern, p + 1, name, n + 1);
}

// Parts separated by ";", each without its surrounding spaces; "*" and "*.*" match every
// name, and so does a pattern with no parts.
inline bool matches(const QString &pattern, const QString &name)
{
    bool anyPart = false;
    for (const QString &raw : pattern.split(u';')) {
        const QString part = raw.trimmed();
        if (part.isEmpty())
            continue;
        if (part == u"*" || part == u"*.*")
            return true;
        anyPart = true;
        if (wildcard(part.toUcs4(), 0, name.toUcs4(), 0))
            return true;
    }
    return !anyPart;
}

// Lower case throughout, then each a-z letter after anything that is not a-z made upper case.
inline QString properCase(const QString &text)
{
    QString result = text.toLower();
    bool atWordStart = true;
    for (QChar &c : result) {
        const bool letter = c >= u'a' && c <= u'z';
        if (letter && atWordStart)
            c = QChar(c.unicode() - 32);
        atWordStart = !letter;
    }
    return result;
}

} // namespace Reference
