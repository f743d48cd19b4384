// SPDX-License-Identifier: GPL-3.0-or-later
// The command line: what the arguments ask for (the window, a listing, the help text or the
// version), checked before any window; and varmeno --list names|paths|folders [--tree]
// [--pattern P] [--exclude P] [--max-depth N] [--no-follow] [-x] [--format text|csv|jsonl|lines]
// [-0] [--output FILE] [FOLDER], with no window and no display.
#pragma once

#include "ListingChoice.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace CommandLine {

using Mode = Listing::Mode;

struct Options
{
    Mode mode = Mode::Names;
    bool tree = false;
    QString pattern = QStringLiteral("*.*"); // the window's first file type
    QStringList excluded;                   // names matching any of these are left out
    int maxDepth = -1;                      // folders below FOLDER to go down; -1: all
    TreeWalk::Bounds bounds;                // links followed, other file systems entered
    std::optional<Listing::Format> format;  // unset: by the output file's name
    bool lines = false;                     // full paths as on disk, one a line
    char lineEnd = '\n';                    // '\0' with -0
    QString output;                         // empty: standard output
    QString folder = QStringLiteral("."); // as given
};

// Exit statuses, as scripts test them.
enum Status { Written = 0, NotWritten = 1, UsageError = 2 };

enum class Request { Window, Listing, Help, Version };

struct Invocation
{
    Request request = Request::Window;
    Options listing; // for Request::Listing
    // For Request::Window: the positions, among the arguments, of the toolkit's own options
    // and their values (-platform, -style, -session, ...), and of the folder to open (-1: none).
    QList<qsizetype> toolkitArguments;
    qsizetype folder = -1;
};

// What the arguments (without the program's name) ask for; false, with a one-line reason,
// when they are wrong. --help, -h and --version are honoured wherever they stand.
bool interpret(const QStringList &arguments, Invocation *invocation, QString *reason);
// The same for arguments that ask for a listing.
bool parse(const QStringList &arguments, Options *options, QString *reason);

// The --help text.
const char *usage();
// A usage error: the reason and a pointer to --help, on standard error.
int usageError(const QString &reason);

// Writes the listing, then the footer (text only), as the window does for one listing and a
// close. Messages go to standard error; a progress line too, when it is a terminal.
int run(const Options &options);
// parse, then run.
int execute(const QStringList &arguments);

} // namespace CommandLine
