// SPDX-License-Identifier: GPL-3.0-or-later
// Starts Varmeno: one window, and the program ends when it closes; or, asked for a listing on
// the command line, that listing with no window.
#include "CommandLine.h"
#include "DiskFolderList.h"
#include "Form1.h"
#include "Version.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

#if defined(Q_OS_WIN)
#include <windows.h>
#endif

namespace {

constexpr char Usage[] =
    "Usage: varmeno [FOLDER]\n"
    "       varmeno --list names|paths|folders [--tree] [--pattern P] [--format F]\n"
    "               [--output FILE] FOLDER\n"
    "\n"
    "Varmeno writes a numbered, plain-text listing of what a folder holds into a text file.\n"
    "It opens its window on FOLDER (a file: on its folder), or on the current folder: choose\n"
    "what to list and press Make List; the listing is appended to the text file you name.\n"
    "\n"
    "With --list it writes the listing with no window, as Make List and then Exit would:\n"
    "  --list names    file names (Filename Only)\n"
    "  --list paths    file names with their full path\n"
    "  --list folders  the names of FOLDER's subfolders\n"
    "  --tree          FOLDER and every folder below it (names and paths)\n"
    "  --pattern P     the file type, as in the window: *.mp3;*.wav (default *.*)\n"
    "  --format F      text (the listing and its footer), csv or jsonl (rows with size and\n"
    "                  time); by default csv or jsonl when FILE is named so, else text\n"
    "  --output FILE   append to FILE (nothing in it is changed) instead of standard output\n"
    "Exit status: 0 written; 1 the folder could not be read or the file not written;\n"
    "2 wrong arguments; 130 ended by Ctrl+C (what was listed so far is kept, then the footer).\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n";

// A windowed program has no console of its own: on Windows, write to the one it was started
// from, unless its output goes to a file or a pipe already.
void reachConsole()
{
#if defined(Q_OS_WIN)
    const auto missing = [](DWORD which) {
        const HANDLE handle = GetStdHandle(which);
        return handle == nullptr || handle == INVALID_HANDLE_VALUE;
    };
    const bool noOutput = missing(STD_OUTPUT_HANDLE);
    const bool noErrors = missing(STD_ERROR_HANDLE);
    if ((noOutput || noErrors) && AttachConsole(ATTACH_PARENT_PROCESS)) {
        if (noOutput && !std::freopen("CONOUT$", "w", stdout))
            return;
        if (noErrors && !std::freopen("CONOUT$", "w", stderr))
            return;
    }
#endif
}

// Answered before any window exists, so that they work without a display.
bool answeredWithoutWindow(int argc, char **argv)
{
    if (argc != 2 || (std::strcmp(argv[1], "--help") != 0 && std::strcmp(argv[1], "--version") != 0))
        return false;
    reachConsole();
    if (std::strcmp(argv[1], "--help") == 0)
        std::fputs(Usage, stdout);
    else
        std::printf("Varmeno %s\n", VARMENO_VERSION);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (answeredWithoutWindow(argc, argv))
        return 0;
    QStringList given;
    for (int i = 1; i < argc; ++i)
        given.append(DiskFolderList::fromBytes(argv[i])); // a FOLDER keeps its bytes
    if (CommandLine::asksForListing(given)) {
        // No display: a QCoreApplication connects to none. On Windows its arguments are the
        // system's own wide ones.
        QCoreApplication core(argc, argv);
        reachConsole();
#if defined(Q_OS_WIN)
        return CommandLine::execute(QCoreApplication::arguments().mid(1));
#else
        return CommandLine::execute(given);
#endif
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Varmeno"));
    QApplication::setApplicationVersion(QStringLiteral(VARMENO_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("org.example.varmeno"));
    QApplication::setWindowIcon(Form1::windowIconSet());

    Form1 form;
    form.show();
    // "varmeno FOLDER", as a file manager starts it: the lists open there. Options this
    // version does not know just open the window.
    if (argc == 2 && argv[1][0] != '-')
        form.openFromOutside(given.first());
    return app.exec();
}
