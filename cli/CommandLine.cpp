// SPDX-License-Identifier: GPL-3.0-or-later
// Listings from scripts: the window's engine over the same real lists, with no window.
#include "CommandLine.h"

#include "DiskFileList.h"
#include "DiskFolderList.h"
#include "FolderCache.h"
#include "FolderListings.h"
#include "ListingFile.h"
#include "ListingText.h"
#include "TreeListings.h"

#include <QDir>
#include <QElapsedTimer>

#include <csignal>
#include <cstdio>

#if defined(Q_OS_WIN)
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace CommandLine {

namespace {

const QStringList ListingOptions = {QStringLiteral("--list"), QStringLiteral("--tree"), QStringLiteral("--pattern"),
                                    QStringLiteral("--format"), QStringLiteral("--output")};

// The signal that asked the listing to end (0: none), noted for the walk's next folder.
volatile std::sig_atomic_t interruptedBy = 0;

#if defined(Q_OS_WIN)
BOOL WINAPI onConsoleControl(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    interruptedBy = SIGINT;
    return TRUE;
}
#else
extern "C" void onSignal(int signal)
{
    interruptedBy = signal;
}
#endif

// Ctrl+C (or a TERM) ends the walk as the close box does; a second one ends the program.
void catchInterrupts()
{
    interruptedBy = 0;
#if defined(Q_OS_WIN)
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
#else
    struct sigaction action {};
    action.sa_handler = onSignal;
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
#endif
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

QString withoutFinalPeriod(QString reason)
{
    while (reason.endsWith(u'.'))
        reason.chop(1);
    return reason;
}

QString outputName(const Options &options)
{
    return options.output.isEmpty() ? QStringLiteral("standard output") : QDir::toNativeSeparators(options.output);
}

// Entries and folders so far, on one line of the terminal rewritten in place.
class Progress
{
public:
    explicit Progress(bool shown) : m_shown(shown) {}
    ~Progress() { clear(); }

    void folder() { ++m_folders; show(); }
    void entries(qint64 count) { m_entries = count; }

private:
    void show()
    {
        if (!m_shown || (m_since.isValid() && m_since.elapsed() < 200))
            return;
        m_since.start();
        const QString line = QStringLiteral("\r%1 entries, %2 folders").arg(m_entries).arg(m_folders);
        m_width = line.size();
        say(line);
    }
    void clear()
    {
        if (m_width > 0)
            say(u'\r' + QString(m_width, u' ') + u'\r');
        m_width = 0;
    }

    bool m_shown;
    QElapsedTimer m_since;
    qint64 m_entries = 0;
    qint64 m_folders = 0;
    qsizetype m_width = 0;
};

bool takeValue(const QStringList &arguments, qsizetype &i, const QString &option, QString *value, QString *reason)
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

void writeListing(const Options &options, Listing::Format format, DiskFolderList &dir, DiskFileList &files,
                  FolderCache &cache, ListingFile &out, Progress &progress)
{
    if (!options.tree) {
        if (format != Listing::Format::Text && options.mode == Mode::Folders)
            ListFolderRows(out, format, dir);
        else if (format != Listing::Format::Text)
            ListFileRows(out, format, dir, files);
        else if (options.mode == Mode::Names)
            ListFileNames(out, dir, files);
        else if (options.mode == Mode::Paths)
            ListFilePaths(out, dir, files);
        else
            ListFolderNames(out, dir);
        return;
    }
    FolderCache::Hold hold(cache);
    TreeWalk::Hooks hooks;
    hooks.yield = [&progress] {
        progress.folder();
        return interruptedBy == 0;
    };
    hooks.counted = [&progress](qint64 count) { progress.entries(count); };
    TreeWalk walk(dir, files, out, hooks);
    std::optional<RowWriter> rows;
    if (format != Listing::Format::Text)
        walk.setRows(&rows.emplace(out, format));
    if (options.mode == Mode::Names)
        walk.ListTreeNames(dir.Path(), QString());
    else
        walk.ListTreePaths(dir.Path(), QString());
}

} // namespace

bool asksForListing(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        if (argument == u"--")
            break;
        for (const QString &option : ListingOptions) {
            if (argument == option || argument.startsWith(option + u'='))
                return true;
        }
    }
    return false;
}

bool parse(const QStringList &arguments, Options *options, QString *reason)
{
    Options parsed;
    bool listed = false;
    bool patterned = false;
    QStringList folders;
    bool optionsEnd = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        const auto is = [&](const QString &option) {
            return argument == option || argument.startsWith(option + u'=');
        };
        QString value;
        if (optionsEnd || !argument.startsWith(u'-') || argument == u"-") {
            folders.append(argument);
        } else if (argument == u"--") {
            optionsEnd = true;
        } else if (is(QStringLiteral("--list"))) {
            if (!takeValue(arguments, i, QStringLiteral("--list"), &value, reason))
                return false;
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
        } else if (argument == u"--tree") {
            parsed.tree = true;
        } else if (is(QStringLiteral("--pattern"))) {
            if (!takeValue(arguments, i, QStringLiteral("--pattern"), &value, reason))
                return false;
            parsed.pattern = Listing::TrimSpaces(value).toString();
            patterned = true;
        } else if (is(QStringLiteral("--format"))) {
            if (!takeValue(arguments, i, QStringLiteral("--format"), &value, reason))
                return false;
            Listing::Format format;
            if (!Listing::formatNamed(value, &format)) {
                *reason = QStringLiteral("--format takes text, csv or jsonl, not '%1'").arg(value);
                return false;
            }
            parsed.format = format;
        } else if (is(QStringLiteral("--output"))) {
            if (!takeValue(arguments, i, QStringLiteral("--output"), &parsed.output, reason))
                return false;
            if (parsed.output.isEmpty()) {
                *reason = QStringLiteral("--output needs a file name");
                return false;
            }
        } else {
            *reason = QStringLiteral("unknown option '%1'").arg(argument);
            return false;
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
    if (folders.size() != 1) {
        *reason = folders.isEmpty() ? QStringLiteral("a FOLDER to list is needed") : QStringLiteral("one FOLDER only");
        return false;
    }
    parsed.folder = folders.first();
    *options = parsed;
    return true;
}

int run(const Options &options)
{
    catchInterrupts();
    FolderCache cache;
    DiskFolderList dir(cache, nullptr);
    DiskFileList files(cache, nullptr);
    files.follow(&dir);
    files.SetPattern(options.pattern);
    if (!dir.SetPath(options.folder)) {
        say(QStringLiteral("varmeno: cannot open folder %1: %2.\n")
                .arg(QDir::toNativeSeparators(options.folder), withoutFinalPeriod(dir.ErrorString())));
        return NotWritten;
    }

    ListingFile out;
    const bool opened = options.output.isEmpty() ? out.openStandardOutput() : out.open(options.output);
    if (!opened) {
        say(QStringLiteral("varmeno: cannot write file %1: %2.\n")
                .arg(outputName(options), withoutFinalPeriod(out.errorString())));
        return NotWritten;
    }
    const Listing::Format format = options.format ? *options.format
                                   : options.output.isEmpty() ? Listing::Format::Text
                                                              : Listing::formatFor(options.output);
    {
        // Not over the listing itself: both on one terminal would mix.
        Progress progress(isTerminal(stderr) && !(options.output.isEmpty() && isTerminal(stdout)));
        writeListing(options, format, dir, files, cache, out, progress);
    }
    if (format == Listing::Format::Text)
        Listing::writeFooter(out);
    if (!out.close()) {
        const qint64 lost = out.linesLost();
        say(QStringLiteral("varmeno: %1 %2 could not be written to %3: %4.\n")
                .arg(lost)
                .arg(lost == 1 ? QStringLiteral("line") : QStringLiteral("lines"), outputName(options),
                     withoutFinalPeriod(out.errorString())));
        return NotWritten;
    }
    return interruptedBy != 0 ? 128 + int(interruptedBy) : Written;
}

int execute(const QStringList &arguments)
{
    Options options;
    QString reason;
    if (!parse(arguments, &options, &reason)) {
        say(QStringLiteral("varmeno: %1\nTry 'varmeno --help' for more information.\n").arg(reason));
        return UsageError;
    }
    return run(options);
}

} // namespace CommandLine
