// SPDX-License-Identifier: GPL-3.0-or-later
// The window as a program of its own, which varmeno starts for it: the command line's program
// then loads no GUI library. Its arguments are the toolkit's, then "--" and the folder to
// open, if any.
#include "DiskFolderList.h"
#include "WindowMain.h"

#include <QString>

#include <cstring>

int main(int argc, char **argv)
{
    QString folder;
    const bool folderGiven = argc >= 3 && std::strcmp(argv[argc - 2], "--") == 0;
    if (folderGiven) {
        folder = DiskFolderList::fromBytes(argv[argc - 1]); // a FOLDER keeps its bytes
        argc -= 2;
        argv[argc] = nullptr;
    }
    return windowMain(argc, argv, folderGiven ? &folder : nullptr);
}
