// SPDX-License-Identifier: GPL-3.0-or-later
// Folder paths as the lists give them out: which folder holds which.
#include "Paths.h"

#include <cstring>

namespace Paths {

QString shown(QString text)
{
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size && !text.constData()[i].isSurrogate())
        ++i;
    if (i == size)
        return text;
    QChar *c = text.data();
    for (; i < size; ++i) {
        if (c[i].isHighSurrogate() && i + 1 < size && c[i + 1].isLowSurrogate())
            ++i; // a pair: one character of its own
        else if (c[i].isSurrogate())
            c[i] = QChar::ReplacementCharacter;
    }
    return text;
}

QByteArray losslessBytes(QStringView text)
{
    // Text with no lone surrogate (the most by far) is its own UTF-8, which Qt encodes many
    // characters at a time.
    const char16_t *const units = text.utf16();
    qsizetype lone = 0;
    for (; lone < text.size(); ++lone) {
        if (!QChar::isSurrogate(units[lone]))
            continue;
        if (!QChar::isHighSurrogate(units[lone]) || lone + 1 == text.size() || !QChar::isLowSurrogate(units[lone + 1]))
            break;
        ++lone;
    }
    if (lone == text.size())
        return text.toUtf8();
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0x80) {
            bytes.append(char(u));
        } else if (isEscapedByte(text, i)) {
            bytes.append(char(u - 0xDC00));
        } else {
            // Up to the next escaped byte, in UTF-8.
            qsizetype end = i + 1;
            while (end < text.size() && text[end].unicode() >= 0x80 && !isEscapedByte(text, end))
                ++end;
            bytes.append(text.sliced(i, end - i).toUtf8());
            i = end - 1;
        }
    }
    return bytes;
}

QByteArray shownUtf8(QStringView text)
{
    for (QChar c : text) {
        if (c.isSurrogate())
            return shown(text.toString()).toUtf8();
    }
    return text.toUtf8();
}

bool isSameOrInside(QStringView path, QStringView folder, QChar separator, Qt::CaseSensitivity cs)
{
    if (folder.isEmpty() || path.size() < folder.size())
        return false;
    // Case-sensitive is the common case, and these paths can be long: compare memory.
    const bool begins = cs == Qt::CaseSensitive
        ? std::memcmp(path.data(), folder.data(), folder.size() * sizeof(QChar)) == 0
        : path.startsWith(folder, cs);
    if (!begins)
        return false;
    return path.size() == folder.size() || folder.endsWith(separator) || path[folder.size()] == separator;
}

bool isInside(QStringView path, QStringView folder, QChar separator, Qt::CaseSensitivity cs)
{
    return path.size() > folder.size() && isSameOrInside(path, folder, separator, cs);
}

QStringView parentOf(QStringView path, QChar separator)
{
    const qsizetype cut = path.lastIndexOf(separator);
    if (cut < 0 || cut + 1 == path.size())
        return {}; // a bare name, or a root
    // The parent is a root when only its own separator is left ("/", "c:\").
    const qsizetype first = path.indexOf(separator);
    return path.first(cut == first ? cut + 1 : cut);
}

QString leafName(QStringView path, QChar separator)
{
    return path.mid(path.lastIndexOf(separator) + 1).toString();
}

QString withSeparator(const QString &folder, QChar separator)
{
    return folder.endsWith(separator) ? folder : folder + separator;
}

} // namespace Paths
