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

// Names that are not valid in the system's encoding travel through the lists losslessly, each
// byte that cannot be decoded as a lone low surrogate, U+DC80 to U+DCFF (see NameList::decode).
// Position i of the text holds such a byte.
inline bool isEscapedByte(QStringView text, qsizetype i)
{
    const char16_t u = text[i].unicode();
    return u >= 0xDC80 && u <= 0xDCFF && (i == 0 || !text[i - 1].isHighSurrogate());
}
// The character that the system's bytes at p begin, p moved past it: the code point of a valid
// UTF-8 sequence, or for a byte that begins none (a stray continuation, an overlong form, an
// encoded surrogate, past U+10FFFF, cut short) that byte alone as its lone surrogate, the
// lossless form above. p < end.
char32_t nextLossless(const char *&p, const char *end);
// The text as it is shown and written: U+FFFD for each lone surrogate (each undecodable byte).
QString shown(QString text);
// The same in UTF-8.
QByteArray shownUtf8(QStringView text);
// The bytes the text stands for on a system whose names are UTF-8: each lone surrogate its
// own byte again, the rest in UTF-8. A path opened by these bytes is the one the lists read.
QByteArray losslessBytes(QStringView text);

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
