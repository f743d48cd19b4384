// SPDX-License-Identifier: GPL-3.0-or-later
// Folder paths as the lists give them out: which folder holds which.
#pragma once

#include <QDir>
#include <QString>
#include <QStringView>

namespace Paths {

// How the system compares file names: Windows keeps case but ignores it.
#if defined(Q_OS_WIN)
inline constexpr Qt::CaseSensitivity FileNameCase = Qt::CaseInsensitive;
#else
inline constexpr Qt::CaseSensitivity FileNameCase = Qt::CaseSensitive;
#endif

// The path is the folder or lies below it. A root keeps its trailing separator ("/", "c:\").
bool isSameOrInside(QStringView path, QStringView folder, QChar separator = QDir::separator(),
                    Qt::CaseSensitivity cs = Qt::CaseSensitive);
// The path lies below the folder.
bool isInside(QStringView path, QStringView folder, QChar separator = QDir::separator(),
              Qt::CaseSensitivity cs = Qt::CaseSensitive);
// The folder that holds the path; empty for a root or a bare name.
QStringView parentOf(QStringView path, QChar separator = QDir::separator());
// What follows the last separator; empty for a root such as "c:\" or "/".
QString leafName(QStringView path, QChar separator = QDir::separator());
// The folder path ready to take a name: a root already ends in its separator.
QString withSeparator(const QString &folder, QChar separator = QDir::separator());

} // namespace Paths
