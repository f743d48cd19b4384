// SPDX-License-Identifier: GPL-3.0-or-later
// A folder named on the command line, resolved as the system resolves paths.
#include "FolderArgument.h"

#if defined(Q_OS_WIN)
#include <QDir>

#include <windows.h>
#endif

namespace FolderArgument {

QString resolve(const QString &argument)
{
#if defined(Q_OS_WIN)
    // A drive letter and a colon alone, or before a relative name, mean that drive's current
    // folder, which only the system knows (cmd keeps one for each drive); Qt takes "z:" for
    // the root.
    if (argument.isEmpty())
        return argument;
    const std::wstring given = QDir::toNativeSeparators(argument).toStdWString();
    DWORD size = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
    // The size asked for counts the terminating null; the length written does not.
    for (int attempt = 0; size > 0 && attempt < 3; ++attempt) {
        std::wstring full(size, L'\0');
        const DWORD written = GetFullPathNameW(given.c_str(), size, full.data(), nullptr);
        if (written == 0)
            break;
        if (written < size) {
            full.resize(written);
            return QString::fromStdWString(full);
        }
        size = written; // the current folder changed in between
    }
    return argument;
#else
    return argument;
#endif
}

} // namespace FolderArgument
