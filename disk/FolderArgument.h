// SPDX-License-Identifier: GPL-3.0-or-later
// A folder named on the command line, resolved as the system resolves paths.
#pragma once

#include <QString>

namespace FolderArgument {

// The path a FOLDER argument (or a folder dropped on the window) names, complete, as the
// system takes it. Elsewhere than on Windows ".." is the parent of where a link leads, not
// the text before it: "L/.." with L a link to "real/sub" is "real". On Windows "z:" is the
// current folder of drive Z and "z:name" lies in it, as GetFullPathNameW (and so "dir z:")
// resolves them, and ".." is taken from the text, as Windows takes it. Empty, with the
// system's reason in `error`, where the system would refuse the path ("missing/..").
QString resolve(const QString &argument, QString *error = nullptr);

} // namespace FolderArgument
