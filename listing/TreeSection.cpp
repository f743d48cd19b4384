// SPDX-License-Identifier: GPL-3.0-or-later
// A folder-tree listing's text section for one folder.
#include "TreeSection.h"

#include "ListingFile.h"
#include "ListingText.h"
#include "Paths.h"

#include <algorithm>
#include <cstring>

using namespace Listing;

#if !defined(Q_OS_WIN)
namespace {

// How many bytes two paths begin with alike, compared a word at a time.
qsizetype sameBeginning(QByteArrayView a, QByteArrayView b)
{
    const qsizetype shorter = std::min(a.size(), b.size());
    qsizetype same = 0;
    for (; same + 8 <= shorter; same += 8) {
        quint64 x = 0;
        quint64 y = 0;
        std::memcpy(&x, a.data() + same, sizeof x);
        std::memcpy(&y, b.data() + same, sizeof y);
        if (x != y)
            break;
    }
    while (same < shorter && a[same] == b[same])
        ++same;
    return same;
}

} // namespace
#endif

qint64 TreeSection::write(const ListedFolder &folder, const ListedEntries &entries, const Written &written)
{
    const qsizetype count = entries.count();
    if (count == 0)
        return 0;
    // Names are written from their bytes, with nothing decoded, where the system allows:
    // UTF-8 where the channel writes it and the names are UTF-8 (Windows' come as UTF-16, and
    // its listings in the code page).
#if defined(Q_OS_WIN)
    return writeAsText(folder, entries, written);
#else
    if (!m_out.writesUtf8())
        return writeAsText(folder, entries, written);
    const char separator = char(folder.separator.unicode());
    // The lists' text of a path is written alike from its UTF-8 (undecodable bytes in it shown
    // as U+FFFD).
    QByteArray own;
    QByteArrayView path = folder.bytes;
    if (path.isEmpty())
        path = own = Paths::shownUtf8(folder.path);
    QByteArrayView prefix;
    if (m_titles == Titles::Paths) {
        takePath(path, separator);
        // A root ends in its separator; other titles do not.
        writeEncodedSectionHead(m_out, path.endsWith(separator) ? QByteArrayView(m_shownPath) : QByteArrayView(m_shownPath).chopped(1));
        prefix = m_casedPath;
    } else {
        writeSectionHead(m_out, Utf8Name{path.sliced(path.lastIndexOf(separator) + 1)});
    }
    for (qsizetype k = 0; k < count; ++k) {
        writeItem(m_out, TreeIndent, k + 1, prefix, Utf8Name{entries.bytes(k)});
        if (written)
            written(k + 1);
    }
    writeSectionTail(m_out);
    m_out.endSection();
    return count;
#endif
}

#if !defined(Q_OS_WIN)
// The path and its separator, shown and capitalised, from the last section's where they begin
// alike.
void TreeSection::takePath(QByteArrayView path, char separator)
{
    const bool separated = path.endsWith(separator);
    m_nextPath.resize(path.size() + (separated ? 0 : 1));
    std::memcpy(m_nextPath.data(), path.data(), size_t(path.size()));
    if (!separated)
        m_nextPath.back() = separator;
    const QByteArrayView next(m_nextPath);
    const qsizetype same = sameBeginning(next, m_path);
    std::size_t kept = 0;
    while (kept < m_folderEnds.size() && m_folderEnds[kept].bytes <= same)
        ++kept;
    m_folderEnds.resize(kept);
    const FolderEnd from = kept > 0 ? m_folderEnds.back() : FolderEnd{0, 0, 0};
    m_shownPath.resize(from.shown + 3 * (next.size() - from.bytes));
    m_casedPath.resize(from.cased + 3 * (next.size() - from.bytes));
    char *const shown = m_shownPath.data();
    char *const cased = m_casedPath.data();
    FolderEnd end = from;
    while (end.bytes < next.size()) {
        const QByteArrayView folder = next.sliced(end.bytes, next.sliced(end.bytes).indexOf(separator) + 1);
        end.bytes += folder.size();
        end.shown = writeShownUtf8(shown + end.shown, folder) - shown;
        end.cased = writeProperCasedUtf8(cased + end.cased, folder) - cased;
        m_folderEnds.push_back(end);
    }
    m_shownPath.truncate(end.shown);
    m_casedPath.truncate(end.cased);
    m_path.swap(m_nextPath);
}
#endif

// Any channel: names that are not printable ASCII are capitalised as text and encoded.
qint64 TreeSection::writeAsText(const ListedFolder &folder, const ListedEntries &entries, const Written &written)
{
    const qsizetype count = entries.count();
    const bool paths = m_titles == Titles::Paths;
    // Undecodable bytes of the folder's path are shown as U+FFFD.
    const QString shown = Paths::shown(folder.path);
    const QString title = paths ? shown : LeafName(shown, folder.separator);
    // The path ends in its separator, so it is capitalised once for the whole section.
    const QString path = paths ? PathPrefix(shown, folder.separator) : QString();
    QString prefix; // capitalised as text, for the names that are not written from their bytes
    QByteArray encodedPrefix;
    if (m_out.writesUtf8()) {
        // Capitalised and written from the path's UTF-8, as the names are.
        encodedPrefix = properCasedUtf8(path.toUtf8());
        writeSectionHead(m_out, Utf8Name{title.toUtf8()});
    } else {
        prefix = ProperCase(path);
        encodedPrefix = m_out.encoded(prefix);
        writeSectionHead(m_out, title);
    }
    const bool ascii = entries.allPrintableAscii();
    for (qsizetype k = 0; k < count; ++k) {
        const QByteArrayView bytes = entries.bytes(k);
        if (ascii || isPrintableAscii(bytes)) {
            writeItem(m_out, TreeIndent, k + 1, encodedPrefix, bytes);
        } else {
            if (prefix.isEmpty())
                prefix = ProperCase(path);
            writeItem(m_out, TreeIndent, k + 1, prefix, ProperCase(entries.shown(k)));
        }
        if (written)
            written(k + 1);
    }
    writeSectionTail(m_out);
    m_out.endSection();
    return count;
}
