// SPDX-License-Identifier: GPL-3.0-or-later
// The window's program: one window, and the program ends when it closes.
#pragma once

class QString;

// Runs the window on the toolkit's arguments (argv[0] and options such as -platform), on
// `folder` when one is given. argc must outlive the call, as QApplication asks.
int windowMain(int &argc, char **argv, const QString *folder);
