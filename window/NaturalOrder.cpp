// Digit runs compare by value (shorter run first on a tie), other characters by lower case;
// a full tie falls back to code units so the order is total.
#include "NaturalOrder.h"

#include <algorithm>

namespace NaturalOrder {

namespace {

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

char16_t folded(char16_t c)
{
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
    return QChar(c).toLower().unicode();
}

// Compares the digit runs starting at i and j; advances both past their runs.
int compareDigitRuns(QStringView a, qsizetype &i, QStringView b, qsizetype &j)
{
    qsizetype ai = i, bj = j;
    while (ai < a.size() && a[ai] == u'0')
        ++ai;
    while (bj < b.size() && b[bj] == u'0')
        ++bj;
    qsizetype aEnd = ai, bEnd = bj;
    while (aEnd < a.size() && isDigit(a[aEnd].unicode()))
        ++aEnd;
    while (bEnd < b.size() && isDigit(b[bEnd].unicode()))
        ++bEnd;
    int result = 0;
    if (aEnd - ai != bEnd - bj) {
        result = aEnd - ai < bEnd - bj ? -1 : 1;
    } else {
        for (qsizetype k = 0; k < aEnd - ai && result == 0; ++k) {
            if (a[ai + k] != b[bj + k])
                result = a[ai + k] < b[bj + k] ? -1 : 1;
        }
    }
    if (result == 0 && (aEnd - i) != (bEnd - j))
        result = (aEnd - i) < (bEnd - j) ? -1 : 1; // "7" before "07"
    i = aEnd;
    j = bEnd;
    return result;
}

} // namespace

int compare(QStringView a, QStringView b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const char16_t ca = a[i].unicode();
        const char16_t cb = b[j].unicode();
        if (isDigit(ca) && isDigit(cb)) {
            if (const int r = compareDigitRuns(a, i, b, j))
                return r;
            continue;
        }
        const char16_t fa = folded(ca);
        const char16_t fb = folded(cb);
        if (fa != fb)
            return fa < fb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    return a.compare(b);
}

void sort(QStringList &names)
{
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return compare(a, b) < 0; });
}

} // namespace NaturalOrder
