// The file list's filter: "*" and "?" wildcards, case-insensitive, parts separated by ";".
#include "FilePattern.h"

namespace {

QChar fold(QChar c)
{
    return c.toCaseFolded();
}

// Wildcard match with single-star backtracking: linear in practice, never exponential.
bool wildcardMatch(QStringView pattern, QStringView name)
{
    qsizetype p = 0, n = 0;
    qsizetype starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == fold(name[n]))) {
            ++p;
            ++n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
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
        m_parts.append(part.toCaseFolded());
    }
    m_all = m_parts.isEmpty();
}

bool FilePattern::matches(QStringView name) const
{
    if (m_all)
        return true;
    for (const QString &part : m_parts) {
        if (wildcardMatch(part, name))
            return true;
    }
    return false;
}
