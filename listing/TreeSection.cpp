// SPDX-License-Identifier: GPL-3.0-or-later
// A folder-tree listing's text section for one folder.
#include "TreeSection.h"

#include "ListingFile.h"
#include "ListingText.h"
#include "Paths.h"

using namespace Listing;

qint64 TreeSection::write(const ListedFolder &folder, const ListedEntries &entries, const Written &written)
{
    const qsizetype count = entries.count();
    if (count == 0)
        return 0;
    const bool paths = m_titles == Titles::Paths;
    // Undecodable bytes of the folder's path are shown as U+FFFD.
    const QString shown = Paths::shown(folder.path);
    const QString title = paths ? shown : LeafName(shown, folder.separator);
    // The path ends in its separator, so it is capitalised once for the whole section.
    const QString path = paths ? PathPrefix(shown, folder.separator) : QString();
    const bool utf8 = m_out.writesUtf8();
    // Names are written from their bytes, with nothing decoded, where the system allows:
    // printable ASCII everywhere, UTF-8 where the channel writes it and the names are UTF-8
    // (Windows' come as UTF-16, and its listings in the code page).
#if defined(Q_OS_WIN)
    const bool utf8Names = false;
#else
    const bool utf8Names = utf8;
#endif
    QString prefix; // capitalised as text, for the names that are not written from their bytes
    QByteArray encodedPrefix;
    if (utf8) {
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
        if (ascii || isPrintableAscii(bytes))
            writeItem(m_out, TreeIndent, k + 1, encodedPrefix, bytes);
        else if (utf8Names)
            writeItem(m_out, TreeIndent, k + 1, encodedPrefix, Utf8Name{bytes});
        else {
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
