// SPDX-License-Identifier: GPL-3.0-or-later
// The lock other programs take on a listing file, as each system makes it, with a bounded wait.
#pragma once

#include <QtGlobal>

#include <chrono>

// POSIX: an fcntl lock on the whole file, which NFS and SMB pass to the server. Windows:
// LockFileEx on the byte at offset 2^62, far past any listing's end, so that readers (whom
// Windows' locks keep from the bytes they cover) are never refused.
namespace FileLock {

#if defined(Q_OS_WIN)
using Handle = void *; // a HANDLE
#else
using Handle = int;
#endif

enum class Outcome {
    Locked,
    WaitedOut,  // another program kept it for the whole wait
    Unlockable, // the file cannot be locked (a file system without locks)
};

// Takes the lock, waiting at most `wait` while another program holds it.
Outcome take(Handle file, std::chrono::seconds wait);
void release(Handle file);

} // namespace FileLock
