// SPDX-License-Identifier: GPL-3.0-or-later
// Preloaded into the program under test: every fdatasync fails, as on a network file system
// whose server refuses the data only when the client asks for it to be kept.
#include <cerrno>

extern "C" int fdatasync(int)
{
    errno = EIO;
    return -1;
}
