// SPDX-License-Identifier: GPL-3.0-or-later
// Folder paths as the lists give them out: which folder holds which.
#include "Paths.h"

#include <cstring>

namespace Paths {

bool isSameOrInside(QStringView path, QStringView folder, QChar separator, Qt::CaseSensitivity cs)
{
    if (folder.isEmpty() || path.size() < folder.size())
        return false;
    // Case-sensitive is the common case, and these paths can be long: compare memory.
    const bool begins = cs == Qt::CaseSensitive
        ? std::memcmp(path.data(), folder.data(), folder.size() * sizeof(QChar)) == 0
        : path.startsWith(folder, cs);
    if (!begins)
        return false;
    return path.size() == folder.size() || folder.endsWith(separator) || path[folder.size()] == separator;
}

bool isInside(QStringView path, QStringView folder, QChar separator, Qt::CaseSensitivity cs)
{
    return path.size() > folder.size() && isSameOrInside(path, folder, separator, cs);
}

QStringView parentOf(QStringView path, QChar separator)
{
    const qsizetype cut = path.lastIndexOf(separator);
    if (cut < 0 || cut + 1 == path.size())
        return {}; // a bare name, or a root
    // The parent is a root when only its own separator is left ("/", "c:\").
    const qsizetype first = path.indexOf(separator);
    return path.first(cut == first ? cut + 1 : cut);
}

QString leafName(QStringView path, QChar separator)
{
    return path.mid(path.lastIndexOf(separator) + 1).toString();
}

QString withSeparator(const QString &folder, QChar separator)
{
    return folder.endsWith(separator) ? folder : folder + separator;
}

} // namespace Paths
