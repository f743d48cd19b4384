// SPDX-License-Identifier: GPL-3.0-or-later
// The file list's filter: "*" and "?" wildcards, case-insensitive, parts separated by ";".
#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

class FilePattern
{
public:
    FilePattern() = default;
    explicit FilePattern(const QString &text);

    bool matches(QStringView name) const;
    bool matchesEverything() const { return m_all; }
    QString text() const { return m_text; }

private:
    QString m_text;
    std::vector<std::u32string> m_parts; // case-folded code points
    bool m_all = true;
};
