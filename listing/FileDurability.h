// SPDX-License-Identifier: GPL-3.0-or-later
// A listing file's data on its disk, as each system makes sure of it.
#pragma once

#include "FileLock.h"

#include <QString>

namespace FileDurability {

// Waits until what was written is on the disk: fdatasync (fsync where there is none),
// FlushFileBuffers on Windows. True also where the file system cannot sync, which keeps
// nothing back to report; false with the system's reason otherwise.
bool sync(FileLock::Handle file, QString *reason);
// Asks the disk to start taking what was written, without waiting or taking an error
// (Linux's sync_file_range), so that the sync at close has only the last of it to write.
void startWriteback(FileLock::Handle file);

} // namespace FileDurability
