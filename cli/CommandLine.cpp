// SPDX-License-Identifier: GPL-3.0-or-later
// The command line: the arguments checked before any window, and listings from scripts (the
// window's engine over the same real lists, with no window).
#include "CommandLine.h"

#include "DiskFileList.h"
#include "DiskFolderList.h"
#include "FilePattern.h"
#include "FolderArgument.h"
#include "FolderCache.h"
#include "ListingChoice.h"
#include "ListingFile.h"
#include "ListingRun.h"
#include "ListingText.h"
#include "Paths.h"
#include "TreeListings.h"

#include <QDir>
#include <QElapsedTimer>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#if defined(Q_OS_WIN)
#include <io.h>
#include <windows.h>
#else
#include <ctime>
#include <pthread.h>
#include <unistd.h>
#endif

namespace CommandLine {

namespace {

constexpr char Usage[] =
    "Usage: varmeno [FOLDER]\n"
    "       varmeno --list names|paths|folders [--tree] [--pattern P] [--exclude P]...\n"
    "               [--max-depth N] [--no-follow] [-x] [--format F] [-0] [--output FILE]\n"
    "               [--] [FOLDER]\n"
    "\n"
    "Varmeno writes a numbered, plain-text listing of what a folder holds into a text file.\n"
    "It opens its window on FOLDER (a file: on its folder), or on the current folder: choose\n"
    "what to list and press Make List; the listing is appended to the text file you name.\n"
    "\n"
    "With --list it writes the listing of FOLDER (by default the current folder) with no\n"
    "window and no display, as Make List and then Exit would:\n"
    "  --list names     file names (Filename Only)\n"
    "  --list paths     file names with their full path\n"
    "  --list folders   the names of FOLDER's subfolders\n"
    "  --tree           FOLDER and every folder below it (names and paths)\n"
    "  --pattern P      the file type, as in the window: *.mp3;*.wav (default *.*)\n"
    "  --exclude P      leave out files and folders whose names P matches, and all that\n"
    "                   is in those folders; matched as --pattern is (may be repeated)\n"
    "  --max-depth N    with --tree: go down N levels of folders at most (0: FOLDER alone)\n"
    "  --no-follow      with --tree: walk no link to a folder (by default each is walked,\n"
    "                   unless what it leads to is listed already)\n"
    "  -x, --one-file-system\n"
    "                   with --tree: enter no folder on another file system than FOLDER's\n"
    "  --format F       text (the listing and its footer), csv or jsonl (rows with size and\n"
    "                   time), or lines (full paths exactly as on disk, one a line, LF, no\n"
    "                   footer); by default csv or jsonl when FILE is named so, else text\n"
    "  -0, --null       lines ended by NUL instead of LF, for xargs -0 (implies lines)\n"
    "  --output FILE    append to FILE (nothing in it is changed) instead of standard\n"
    "                   output; - is standard output\n"
    "  --               what follows is FOLDER, even when it begins with -\n"
    "Exit status: 0 written; 1 a folder could not be read (each is named on standard\n"
    "error; the rest is listed) or the file not written; 2 wrong arguments; 130 ended by\n"
    "Ctrl+C (what was listed so far is kept, then the footer); 141 the reader of the output\n"
    "went away.\n"
    "\n"
    "  -h, --help   show this text and exit\n"
    "  --version    show the version and exit\n";

// Options of --list and whether each takes a value.
struct Known
{
    const char16_t *name;
    bool valued;
    bool joinable = true; // the value may follow as name=value
};
constexpr Known ListingOptions[] = {{u"--list", true},    {u"--tree", false},     {u"--pattern", true},
                                    {u"--exclude", true}, {u"--max-depth", true}, {u"--format", true},
                                    {u"--null", false},   {u"-0", false},         {u"--output", true},
                                    {u"--no-follow", false}, {u"--one-file-system", false}, {u"-x", false}};
// The toolkit's own options, which a desktop session may give (-session when it restores
// one); the window's application takes them. Each also goes with two dashes.
constexpr Known ToolkitOptions[] = {
    {u"platform", true, false},      {u"platformpluginpath", true, false}, {u"platformtheme", true, false},
    {u"plugin", true, false},        {u"qmljsdebugger", true, true},       {u"qwindowgeometry", true, false},
    {u"qwindowicon", true, false},   {u"qwindowtitle", true, false},       {u"session", true, false},
    {u"display", true, false},       {u"geometry", true, false},           {u"style", true, true},
    {u"stylesheet", true, true},     {u"reverse", false, false},           {u"widgetcount", false, false},
    {u"nograb", false, false},       {u"dograb", false, false},            {u"sync", false, false}};

// The option the argument is, with its value joined or not; null for none.
const Known *knownOption(QStringView name, const Known &option)
{
    const QStringView known(option.name);
    if (name == known)
        return &option;
    if (option.valued && option.joinable && name.startsWith(known) && name.sliced(known.size()).startsWith(u'='))
        return &option;
    return nullptr;
}

const Known *listingOption(QStringView argument)
{
    for (const Known &option : ListingOptions) {
        if (const Known *found = knownOption(argument, option))
            return found;
    }
    return nullptr;
}

const Known *toolkitOption(QStringView argument)
{
    if (!argument.startsWith(u'-') || argument == u"-" || argument == u"--")
        return nullptr;
    const QStringView name = argument.sliced(argument.startsWith(u"--") ? 2 : 1);
    for (const Known &option : ToolkitOptions) {
        if (const Known *found = knownOption(name, option))
            return found;
    }
    return nullptr;
}

// The option takes a value and it is the next argument.
bool takesNext(const Known &option, QStringView argument)
{
    return option.valued && !(option.joinable && argument.contains(u'='));
}

// When the first request to end came, in milliseconds of a clock that only goes forward, plus
// one so that it is never 0 (0: none yet). Every handler passes here first: the one that sets
// it is the first, and any other reads the time it needs from the same word.
std::atomic<std::int64_t> interruptedAt{0};
// The signal of that first request, written after its time; the walk looks at its next folder.
std::atomic<int> interruptedBy{0};
static_assert(std::atomic<std::int64_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "a signal handler may use lock-free atomics only");
// A second request within this time is the same request delivered twice (to the process and
// to its group, as timeout(1) and some shells do): it must not cost the footer.
constexpr std::int64_t RepeatWindow = 1000;

// True for the first request and for the same one delivered again at once; false when it is
// asked again a while later.
bool takeRequest(int signal, std::int64_t now)
{
    std::int64_t first = 0;
    if (interruptedAt.compare_exchange_strong(first, now + 1)) {
        interruptedBy.store(signal);
        return true;
    }
    return now + 1 - first < RepeatWindow;
}

#if defined(Q_OS_WIN)
// The system runs it on a thread of its own, beside the walk.
BOOL WINAPI onConsoleControl(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    return takeRequest(SIGINT, std::int64_t(GetTickCount64())); // later: the system's handler ends the program
}
#else
std::int64_t monotonicMilliseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now); // safe in a signal handler
    return std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The signal's own action from here on, and the signal let through: what it does to a
// program that does not catch it (a shell then knows its command was interrupted).
void takeDefaultAction(int signal)
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
}

extern "C" void onSignal(int signal)
{
    const int savedErrno = errno; // the interrupted code may be about to read it
    if (!takeRequest(signal, monotonicMilliseconds())) {
        // Asked again a while later: the program ends at once, as that signal ends programs.
        takeDefaultAction(signal);
        ::raise(signal);
    }
    errno = savedErrno;
}
#endif

// Ctrl+C (or a TERM) ends the walk as the close box does; asked again, the program.
void catchInterrupts()
{
    interruptedBy.store(0);
    interruptedAt.store(0);
#if defined(Q_OS_WIN)
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
#else
    struct sigaction action {};
    action.sa_handler = onSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
#endif
}

// The reader of the output went away: the program ends quietly, as one that SIGPIPE ends.
[[noreturn]] void endAsReaderLeft()
{
#if defined(Q_OS_UNIX)
    takeDefaultAction(SIGPIPE);
    ::raise(SIGPIPE);
#endif
    std::_Exit(128 + 13);
}

// What it had to write is written: the program ends as the signal that asked for it ends
// programs, so that a shell's loop or a supervisor stops as it does for find.
[[noreturn]] void endAsInterrupted(int signal)
{
    std::fflush(stdout);
    std::fflush(stderr);
#if defined(Q_OS_UNIX)
    takeDefaultAction(signal);
    ::raise(signal);
#endif
    std::_Exit(128 + signal);
}

void say(const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

bool isTerminal(std::FILE *stream)
{
#if defined(Q_OS_WIN)
    return _isatty(_fileno(stream));
#else
    return ::isatty(fileno(stream));
#endif
}

using Listing::withoutFinalPeriod;

// Outside text (an argument, a name) as a message repeats it: a control character, or a byte
// that is no character, is shown escaped (\n, \x1b, \u009b, \xe9), so that the message stays
// one line and sends the terminal nothing of its own.
QString escaped(QStringView text)
{
    QString shown;
    shown.reserve(text.size());
    const auto hex = [&shown](const char *form, uint value) { shown += QString::asprintf(form, value); };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            shown += text.sliced(i++, 2);
        } else if (c >= 0xDC80 && c <= 0xDCFF) {
            hex("\\x%02x", c - 0xDC00u); // a byte the lists keep in that form
        } else if (c == u'\n' || c == u'\t' || c == u'\r') {
            shown += c == u'\n' ? u"\\n" : c == u'\t' ? u"\\t" : u"\\r";
        } else if (c < 0x20 || c == 0x7F) {
            hex("\\x%02x", c);
        } else if ((c >= 0x80 && c < 0xA0) || QChar::isSurrogate(c)) {
            hex("\\u%04x", c);
        } else {
            shown += QChar(c);
        }
    }
    return shown;
}

QString cannotOpen(const QString &folder, const QString &reason)
{
    return QStringLiteral("varmeno: cannot open folder %1: %2.\n")
        .arg(escaped(QDir::toNativeSeparators(folder)), withoutFinalPeriod(reason));
}

QString outputName(const Options &options)
{
    return options.output.isEmpty() ? QStringLiteral("standard output") : escaped(QDir::toNativeSeparators(options.output));
}

QString counted(qint64 count, const char *one, const char *many)
{
    return QString::number(count) + u' ' + QString::fromLatin1(count == 1 ? one : many);
}

// Entries and folders so far, on one line of the terminal rewritten in place.
class Progress
{
public:
    explicit Progress(bool shown) : m_shown(shown) {}
    ~Progress() { clear(); }

    void folder() { ++m_folders; show(); }
    void entries(qint64 count) { m_entries = count; }
    // A message of its own line, the progress line shown again after it.
    void message(const QString &text)
    {
        clear();
        say(text);
        m_since.invalidate();
    }

    // The whole line, the terminal's own echo on it included (the ^C that Ctrl+C leaves).
    void clear()
    {
        if (m_width > 0)
            say(u'\r' + erasedFrom(0));
        m_width = 0;
    }

private:
    void show()
    {
        if (!m_shown || (m_since.isValid() && m_since.elapsed() < 200))
            return;
        m_since.start();
        const QString line = u'\r' + counted(m_entries, "entry", "entries") + QStringLiteral(", ")
            + counted(m_folders, "folder", "folders");
        // A shorter line than the last must not leave its end behind.
        say(line + erasedFrom(line.size()));
        m_width = std::max(m_width, line.size());
    }

    // The line from that column on. A Windows console may not take escapes: spaces over
    // what was written there.
    QString erasedFrom(qsizetype column) const
    {
#if defined(Q_OS_WIN)
        const QString spaces(std::max<qsizetype>(0, m_width - column), u' ');
        return column == 0 ? spaces + u'\r' : spaces;
#else
        Q_UNUSED(column);
        return QStringLiteral("\x1b[K");
#endif
    }

    bool m_shown;
    QElapsedTimer m_since;
    qint64 m_entries = 0;
    qint64 m_folders = 0;
    qsizetype m_width = 0;
};

bool takeValue(const QStringList &arguments, qsizetype &i, QStringView option, QString *value, QString *reason)
{
    const QString &argument = arguments[i];
    if (argument.size() > option.size()) { // --option=value
        *value = argument.mid(option.size() + 1);
        return true;
    }
    if (i + 1 >= arguments.size()) {
        *reason = QStringLiteral("option %1 needs a value").arg(option);
        return false;
    }
    *value = arguments[++i];
    return true;
}

void writeListing(const Options &options, Listing::Format format, FolderList &dir, FileList &files, ListingFile &out,
                  Progress &progress, ListingRun &run)
{
    Listing::Choice choice{options.mode, options.tree, format};
    if (options.lines)
        choice.format = options.lineEnd == '\0' ? Listing::Format::NulLines : Listing::Format::Lines;
    choice.filters.excluded = FilePattern(options.excluded.join(u';'));
    choice.filters.excluding = !options.excluded.isEmpty();
    choice.filters.maxDepth = options.maxDepth;
    Listing::Walking walking;
    TreeWalk::Hooks &hooks = walking.hooks;
    // The terminal's progress line is wiped first, so that the prompt comes back clean.
    const auto endIfReaderGone = [&progress, &out] {
        if (out.readerGone()) {
            progress.clear();
            endAsReaderLeft();
        }
    };
    hooks.yield = [&progress, endIfReaderGone] {
        endIfReaderGone();
        progress.folder();
        return interruptedBy.load() == 0;
    };
    hooks.counted = [&progress, endIfReaderGone](qint64 count) {
        endIfReaderGone();
        progress.entries(count);
    };
    walking.prepare = [&](TreeWalk &walk) {
        walk.setBounds(options.bounds);
    };
    Listing::writeListing(out, choice, dir, files, run.walking(std::move(walking)));
}

} // namespace

const char *usage()
{
    return Usage;
}

int usageError(const QString &reason)
{
    say(QStringLiteral("varmeno: %1\nTry 'varmeno --help' for more information.\n").arg(escaped(reason)));
    return UsageError;
}

bool interpret(const QStringList &arguments, Invocation *invocation, QString *reason)
{
    Invocation found;
    bool listing = false;
    // --help and --version first, wherever they stand, as long as they are no option's value.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == u"--")
            break;
        if (argument == u"--help" || argument == u"-h") {
            invocation->request = Request::Help;
            return true;
        }
        if (argument == u"--version") {
            invocation->request = Request::Version;
            return true;
        }
        if (const Known *option = listingOption(argument)) {
            listing = true;
            if (takesNext(*option, argument))
                ++i;
        } else if (const Known *toolkit = toolkitOption(argument)) {
            if (takesNext(*toolkit, argument))
                ++i;
        }
    }
    if (listing) {
        found.request = Request::Listing;
        if (!parse(arguments, &found.listing, reason))
            return false;
        *invocation = found;
        return true;
    }

    // The window: the toolkit's options, and one folder to open.
    bool optionsEnd = false;
    QList<qsizetype> folders;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (optionsEnd || !argument.startsWith(u'-') || argument == u"-") {
            folders.append(i);
        } else if (argument == u"--") {
            optionsEnd = true;
        } else if (const Known *option = toolkitOption(argument)) {
            found.toolkitArguments.append(i);
            if (takesNext(*option, argument)) {
                if (i + 1 >= arguments.size()) {
                    *reason = QStringLiteral("option %1 needs a value").arg(argument);
                    return false;
                }
                found.toolkitArguments.append(++i);
            }
        } else {
            *reason = QStringLiteral("unknown option '%1'").arg(argument);
            return false;
        }
    }
    if (folders.size() > 1) {
        *reason = QStringLiteral("one FOLDER only");
        return false;
    }
    found.folder = folders.isEmpty() ? -1 : folders.first();
    *invocation = found;
    return true;
}

bool parse(const QStringList &arguments, Options *options, QString *reason)
{
    Options parsed;
    bool listed = false;
    bool patterned = false;
    bool depthGiven = false;
    bool nul = false;
    QString bounded; // an option that bounds a walk
    QStringList folders;
    bool optionsEnd = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        const Known *option = optionsEnd ? nullptr : listingOption(argument);
        const QStringView name = option ? QStringView(option->name) : QStringView();
        QString value;
        if (optionsEnd || !argument.startsWith(u'-') || argument == u"-") {
            folders.append(argument);
        } else if (argument == u"--") {
            optionsEnd = true;
        } else if (!option) {
            *reason = QStringLiteral("unknown option '%1'").arg(argument);
            return false;
        } else if (option->valued && !takeValue(arguments, i, name, &value, reason)) {
            return false;
        } else if (name == u"--list") {
            if (value == u"names")
                parsed.mode = Mode::Names;
            else if (value == u"paths")
                parsed.mode = Mode::Paths;
            else if (value == u"folders")
                parsed.mode = Mode::Folders;
            else {
                *reason = QStringLiteral("--list takes names, paths or folders, not '%1'").arg(value);
                return false;
            }
            listed = true;
        } else if (name == u"--tree") {
            parsed.tree = true;
        } else if (name == u"--pattern") {
            parsed.pattern = Listing::TrimSpaces(value).toString();
            patterned = true;
        } else if (name == u"--exclude") {
            // An empty pattern matches every name, as in the window: here it would leave
            // nothing, which no one means.
            if (QString(value).remove(u';').trimmed().isEmpty()) {
                *reason = QStringLiteral("--exclude needs a pattern");
                return false;
            }
            parsed.excluded.append(value);
        } else if (name == u"--max-depth") {
            bool number = false;
            parsed.maxDepth = value.toInt(&number);
            if (!number || parsed.maxDepth < 0 || value.startsWith(u'+')) {
                *reason = QStringLiteral("--max-depth takes a number of levels (0 or more), not '%1'").arg(value);
                return false;
            }
            depthGiven = true;
        } else if (name == u"--format") {
            Listing::Format format;
            if (value == u"lines") {
                parsed.lines = true;
            } else if (Listing::formatNamed(value, &format)) {
                parsed.format = format;
            } else {
                *reason = QStringLiteral("--format takes text, csv, jsonl or lines, not '%1'").arg(value);
                return false;
            }
        } else if (name == u"--null" || name == u"-0") {
            nul = true;
        } else if (name == u"--no-follow") {
            parsed.bounds.followLinks = false;
            bounded = argument;
        } else if (name == u"--one-file-system" || name == u"-x") {
            parsed.bounds.oneFileSystem = true;
            bounded = argument;
        } else if (name == u"--output") {
            if (value.isEmpty()) {
                *reason = QStringLiteral("--output needs a file name");
                return false;
            }
            parsed.output = value == u"-" ? QString() : value;
        }
    }
    if (!listed) {
        *reason = QStringLiteral("--list names, paths or folders is needed");
        return false;
    }
    // As in the window: folder names are listed for one folder, with no file type.
    if (parsed.mode == Mode::Folders && parsed.tree) {
        *reason = QStringLiteral("--tree lists files: it does not go with --list folders");
        return false;
    }
    if (parsed.mode == Mode::Folders && patterned) {
        *reason = QStringLiteral("--pattern chooses files: it does not go with --list folders");
        return false;
    }
    if (depthGiven && !parsed.tree) {
        *reason = QStringLiteral("--max-depth limits --tree: give --tree too");
        return false;
    }
    if (!bounded.isEmpty() && !parsed.tree) {
        *reason = QStringLiteral("%1 bounds the walk of --tree: give --tree too").arg(bounded);
        return false;
    }
    if (nul) {
        if (parsed.format) {
            *reason = QStringLiteral("-0 ends lines of --format lines: it does not go with another format");
            return false;
        }
        parsed.lines = true;
        parsed.lineEnd = '\0';
    }
    if (parsed.lines && parsed.format) {
        *reason = QStringLiteral("one --format only");
        return false;
    }
    if (folders.size() > 1) {
        *reason = QStringLiteral("one FOLDER only");
        return false;
    }
    if (!folders.isEmpty())
        parsed.folder = folders.first();
    *options = parsed;
    return true;
}

int run(const Options &options)
{
    catchInterrupts();
    FolderCache cache;
    DiskFolderList diskFolders(cache, nullptr);
    DiskFileList diskFiles(cache, nullptr);
    diskFiles.follow(&diskFolders);
    diskFiles.SetPattern(options.pattern);
    FolderList &dir = diskFolders;
    FileList &files = diskFiles;

    QString refused;
    const QString folder = FolderArgument::resolve(options.folder, &refused);
    if (!refused.isEmpty() || !dir.SetPath(folder)) {
        say(cannotOpen(options.folder, refused.isEmpty() ? dir.ErrorString() : refused));
        return NotWritten;
    }

    const Listing::Format format = options.format ? *options.format
                                   : options.output.isEmpty() ? Listing::Format::Text
                                                              : Listing::formatFor(options.output);
    ListingRun listing(options.output, options.output.isEmpty() ? ListingRun::Target::StandardOutput : ListingRun::Target::File);
    listing.setFooter(format == Listing::Format::Text && !options.lines);
    ListingResult result;
    {
        // Not over the listing itself: both on one terminal would mix.
        Progress progress(isTerminal(stderr) && !(options.output.isEmpty() && isTerminal(stdout)));
        listing.setSkipped([&progress](const QString &skipped, const QString &reason) { progress.message(cannotOpen(skipped, reason)); });
        result = listing.run([&](ListingFile &out) { writeListing(options, format, dir, files, out, progress, listing); });
    }
    if (result.readerGone)
        endAsReaderLeft();
    if (result.lockWaitedOut)
        say(QStringLiteral("varmeno: %1 stayed locked by another program for %2 seconds: the listing was written without the lock.\n")
                .arg(outputName(options))
                .arg(ListingFile::LockWaitSeconds));
    if (!result.ok) {
        if (result.linesLost == 0) // refused before the listing wrote
            say(QStringLiteral("varmeno: cannot write file %1: %2.\n").arg(outputName(options), withoutFinalPeriod(result.reason)));
        else
            say(QStringLiteral("varmeno: %1 could not be written to %2: %3.\n")
                    .arg(counted(result.linesLost, "line", "lines"), outputName(options), withoutFinalPeriod(result.reason)));
        return NotWritten;
    }
    if (const int signal = interruptedBy.load())
        endAsInterrupted(signal);
    return result.skipped.isEmpty() ? Written : NotWritten;
}

int execute(const QStringList &arguments)
{
    Options options;
    QString reason;
    if (!parse(arguments, &options, &reason))
        return usageError(reason);
    return run(options);
}

} // namespace CommandLine
