// SPDX-License-Identifier: GPL-3.0-or-later
// Starts Varmeno: one window, and the program ends when it closes.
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
    "Usage: varmeno [--help | --version | FOLDER]\n"
    "\n"
    "Varmeno writes a numbered, plain-text listing of what a folder holds into a text file.\n"
    "It opens its window on FOLDER (a file: on its folder), or on the current folder: choose\n"
    "what to list and press Make List; the listing is appended to the text file you name.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n";

// Answered before any window exists, so that they work without a display.
bool answeredWithoutWindow(int argc, char **argv)
{
    if (argc != 2 || (std::strcmp(argv[1], "--help") != 0 && std::strcmp(argv[1], "--version") != 0))
        return false;
#if defined(Q_OS_WIN)
    // A windowed program has no console of its own: write to the one it was started from.
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        FILE *console = std::freopen("CONOUT$", "w", stdout);
        Q_UNUSED(console);
    }
#endif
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
        form.openFromOutside(QString::fromLocal8Bit(argv[1]));
    return app.exec();
}
