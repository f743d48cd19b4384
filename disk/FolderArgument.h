// SPDX-License-Identifier: GPL-3.0-or-later
// A folder named on the command line, resolved as the system resolves paths.
#pragma once

#include <QString>

namespace FolderArgument {

// The path a FOLDER argument names. On Windows "z:" is the current folder of drive Z and
// "z:name" lies in it, as GetFullPathNameW (and so "dir z:") resolves them; the argument
// comes back complete, with the drive's current folder filled in. Elsewhere it is returned as
// it is.
QString resolve(const QString &argument);

} // namespace FolderArgument
