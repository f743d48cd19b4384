// SPDX-License-Identifier: GPL-3.0-or-later
// The listing text: capitalisation, path helpers and the shapes of section and footer lines.
#pragma once

#include <QDir>
#include <QString>
#include <QStringView>

class ListingFile;

namespace Listing {

inline constexpr qsizetype RuleLength = 95;
inline constexpr char16_t FolderIndent[] = u"  "; // items of a one-folder listing
inline constexpr char16_t TreeIndent[] = u" ";    // items of a folder-tree listing

QString rule();
QString programLine();
QString creditLine();

// Lower-cases the text, then capitalises every a-z letter that follows a non a-z character.
// Text that ends in a separator is capitalised alike alone or with what follows it.
QString ProperCase(QString text);
inline QString ProperCase(QStringView text) { return ProperCase(text.toString()); }
// The listing's own names for two path rules (titles, joined entries): see Paths.
QString LeafName(QStringView path, QChar separator = QDir::separator());
QString PathPrefix(const QString &folder, QChar separator = QDir::separator());
// Removes leading and trailing U+0020 only.
QStringView TrimSpaces(QStringView text);

bool writeSectionHead(ListingFile &out, QStringView title);
bool writeItem(ListingFile &out, QStringView indent, qint64 number, QStringView entry);
// An entry in two parts, the folder's path (with its separator) and the name.
bool writeItem(ListingFile &out, QStringView indent, qint64 number, QStringView prefix, QStringView entry);
// The same with the path already in the channel's bytes (ListingFile::encoded) and a name of
// printable ASCII, capitalised here as ProperCase does.
bool writeItem(ListingFile &out, QStringView indent, qint64 number, QByteArrayView encodedPrefix, QByteArrayView asciiName);
bool writeSectionTail(ListingFile &out);
bool writeFooter(ListingFile &out);

} // namespace Listing
