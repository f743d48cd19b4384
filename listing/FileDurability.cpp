// SPDX-License-Identifier: GPL-3.0-or-later
// A listing file's data on its disk, as each system makes sure of it.
#include "FileDurability.h"

#include <cerrno>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <unistd.h>
#else
#include <windows.h>
#endif

namespace FileDurability {

bool sync(FileLock::Handle file, QString *reason)
{
#if defined(Q_OS_UNIX)
    for (;;) {
#if defined(Q_OS_LINUX)
        const int result = ::fdatasync(file);
#else
        const int result = ::fsync(file);
#endif
        if (result == 0)
            return true;
        if (errno == EINTR)
            continue;
        // A file system that cannot sync keeps nothing back to report.
        if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP)
            return true;
        *reason = qt_error_string(errno);
        return false;
    }
#else
    if (FlushFileBuffers(HANDLE(file)))
        return true;
    *reason = qt_error_string(int(GetLastError()));
    return false;
#endif
}

void startWriteback(FileLock::Handle file)
{
#if defined(Q_OS_LINUX)
    ::sync_file_range(file, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    Q_UNUSED(file);
#endif
}

} // namespace FileDurability
