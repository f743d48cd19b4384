// SPDX-License-Identifier: GPL-3.0-or-later
// Listings from scripts: varmeno --list names|paths|folders [--tree] [--pattern P]
// [--format text|csv|jsonl] [--output FILE] FOLDER, with no window and no display.
#pragma once

#include "ListingRows.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace CommandLine {

enum class Mode { Names, Paths, Folders };

struct Options
{
    Mode mode = Mode::Names;
    bool tree = false;
    QString pattern = QStringLiteral("*.*"); // the window's first file type
    std::optional<Listing::Format> format;  // unset: by the output file's name
    QString output;                         // empty: standard output
    QString folder;
};

// Exit statuses, as scripts test them.
enum Status { Written = 0, NotWritten = 1, UsageError = 2 };

// The arguments (without the program's name) ask for a listing without the window.
bool asksForListing(const QStringList &arguments);
// False, with a one-line reason, when they make no listing.
bool parse(const QStringList &arguments, Options *options, QString *reason);

// Writes the listing, then the footer (text only), as the window does for one listing and a
// close. Messages go to standard error; a progress line too, when it is a terminal.
int run(const Options &options);
// parse, then run; a usage error is told with a pointer to --help.
int execute(const QStringList &arguments);

} // namespace CommandLine
