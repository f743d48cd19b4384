// SPDX-License-Identifier: GPL-3.0-or-later
// Starts Varmeno: the arguments are checked first; then the help text, the version, a
// listing with no window, or the window. Elsewhere than on Windows the window is a program of
// its own, started in this process's place, so that all the rest loads QtCore alone.
#include "CommandLine.h"
#include "DiskFolderList.h"
#include "Version.h"

#include <QString>
#include <QStringList>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <vector>

#if defined(Q_OS_WIN)
#include "WindowMain.h"

#include <QCoreApplication>

#include <windows.h>
#else
#include <climits>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>
#endif

namespace {

#if !defined(Q_OS_WIN)
// The locale a category takes from the environment, as setlocale(category, "") finds it.
const char *localeFor(const char *category)
{
    for (const char *name : {"LC_ALL", category, "LANG"}) {
        const char *value = std::getenv(name);
        if (value && *value)
            return value;
    }
    return "C";
}
#endif

// Messages in the user's language, as the system gives its reasons: they need the language
// and the encoding it is written in, nothing else the locale holds. Each category is a file
// to read, at the start of every run; in the C locale, where no message is translated, none.
void takeUsersLanguage()
{
#if defined(Q_OS_WIN)
    std::setlocale(LC_ALL, "");
#else
    const std::string_view messages = localeFor("LC_MESSAGES");
    const char *languages = std::getenv("LANGUAGE"); // taken in every locale but plain C
    if (messages == "C" || messages == "POSIX" || (messages.starts_with("C.") && !(languages && *languages)))
        return;
    std::setlocale(LC_CTYPE, "");
    std::setlocale(LC_MESSAGES, "");
#endif
}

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

// The arguments as text: on Windows the system's own wide ones, elsewhere in the lists'
// lossless form.
QStringList argumentsOf(int argc, char **argv)
{
    QStringList arguments;
#if defined(Q_OS_WIN)
    int count = argc;
    const QCoreApplication core(count, argv);
    arguments = QCoreApplication::arguments().mid(1);
#else
    for (int i = 1; i < argc; ++i)
        arguments.append(DiskFolderList::fromBytes(argv[i])); // a FOLDER keeps its bytes
#endif
    return arguments;
}

#if !defined(Q_OS_WIN)
// The window's program: where the package installs it, or beside this one in a build folder.
std::string windowProgram()
{
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        const std::string folder(self, size_t(std::string_view(self, size_t(length)).rfind('/')));
        for (const char *relative : {VARMENO_WINDOW_FROM_BINDIR, "varmeno-window"}) {
            const std::string candidate = folder + '/' + relative;
            if (::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
    }
    return VARMENO_WINDOW_INSTALLED;
}
#endif

// Opens the window with the toolkit's arguments and the folder, as the arguments gave them.
int startWindow(char **argv, const CommandLine::Invocation &invocation, const QStringList &arguments)
{
    std::vector<char *> passed = {argv[0]};
    for (const qsizetype i : invocation.toolkitArguments)
        passed.push_back(argv[i + 1]);
#if defined(Q_OS_WIN)
    passed.push_back(nullptr);
    int count = int(passed.size()) - 1;
    const QString folder = invocation.folder >= 0 ? arguments[invocation.folder] : QString();
    return windowMain(count, passed.data(), invocation.folder >= 0 ? &folder : nullptr);
#else
    Q_UNUSED(arguments);
    // The folder after "--", apart from the toolkit's options: it may begin with a dash.
    static char optionsEnd[] = "--";
    if (invocation.folder >= 0) {
        passed.push_back(optionsEnd);
        passed.push_back(argv[invocation.folder + 1]);
    }
    passed.push_back(nullptr);
    const std::string program = windowProgram();
    ::execv(program.c_str(), passed.data());
    std::fprintf(stderr, "varmeno: cannot start the window's program %s: %s.\n", program.c_str(), std::strerror(errno));
    return CommandLine::NotWritten;
#endif
}

// Ends the program once its answer is out. What is left to tear down holds nothing of the
// user's (the listing file is closed and synced by then): the libraries' own destructors and
// exit handlers would cost every run a tenth of a millisecond. The sanitizers look for leaks
// at exit, so they get the ordinary one.
[[noreturn]] void finish(int status)
{
    if (std::fflush(stdout) != 0 && status == 0)
        status = 1;
    std::fflush(stderr);
#if defined(__SANITIZE_ADDRESS__)
    std::exit(status);
#else
    std::_Exit(status);
#endif
}

} // namespace

int main(int argc, char **argv)
{
    takeUsersLanguage();
    const QStringList arguments = argumentsOf(argc, argv);
    CommandLine::Invocation invocation;
    QString reason;
    if (!CommandLine::interpret(arguments, &invocation, &reason)) {
        reachConsole();
        finish(CommandLine::usageError(reason));
    }
    switch (invocation.request) {
    case CommandLine::Request::Help:
        reachConsole();
        std::fputs(CommandLine::usage(), stdout);
        finish(0);
    case CommandLine::Request::Version:
        reachConsole();
        std::printf("Varmeno %s\n", VARMENO_VERSION);
        finish(0);
    case CommandLine::Request::Listing:
        reachConsole();
        finish(CommandLine::run(invocation.listing));
    case CommandLine::Request::Window:
        break;
    }
    // On Windows the window runs here, and ends as a program ends.
    return startWindow(argv, invocation, arguments);
}
