// SPDX-License-Identifier: GPL-3.0-or-later
// A one-folder listing's text section.
#include "FolderSection.h"

#include "ListingFile.h"
#include "ListingText.h"
#include "Paths.h"

using namespace Listing;

namespace {

enum class Trim { None, End, Both };

// Trimmed, keeping the string itself when there is nothing to trim. After a path, the spaces
// at the end are all that trimming the whole takes.
QString trimmed(QString text, Trim trim)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (trim != Trim::None && end > 0 && text[end - 1] == u' ')
        --end;
    while (trim == Trim::Both && begin < end && text[begin] == u' ')
        ++begin;
    return begin == 0 && end == text.size() ? text : text.sliced(begin, end - begin);
}

QByteArrayView trimmed(QByteArrayView bytes, Trim trim)
{
    while (trim != Trim::None && !bytes.isEmpty() && bytes.back() == ' ')
        bytes.chop(1);
    while (trim == Trim::Both && !bytes.isEmpty() && bytes.front() == ' ')
        bytes = bytes.sliced(1);
    return bytes;
}

} // namespace

qint64 FolderSection::write(const ListedFolder &folder, const ListedEntries &entries, const Written &written)
{
    const QString shown = Paths::shown(folder.path);
    const Trim trim = m_kind == Kind::FileNames ? Trim::Both : m_kind == Kind::FilePaths ? Trim::End : Trim::None;
    // The path ends in its separator, so it is capitalised once for the whole section.
    const QString prefix = m_kind == Kind::FilePaths ? ProperCase(PathPrefix(shown, folder.separator)) : QString();
    const QByteArray encodedPrefix = m_out.encoded(prefix);
    // Names are written from their bytes, with nothing decoded, where the system allows (see
    // TreeSection).
#if defined(Q_OS_WIN)
    const bool utf8Names = false;
#else
    const bool utf8Names = m_out.writesUtf8();
#endif
    writeSectionHead(m_out, m_kind == Kind::FileNames ? LeafName(shown, folder.separator) : shown);
    const bool ascii = entries.allPrintableAscii();
    const qsizetype count = entries.count();
    for (qsizetype k = 0; k < count && !m_out.hasFailed(); ++k) {
        const QByteArrayView bytes = entries.bytes(k);
        if (ascii || isPrintableAscii(bytes))
            writeItem(m_out, FolderIndent, k + 1, encodedPrefix, trimmed(bytes, trim));
        else if (utf8Names)
            writeItem(m_out, FolderIndent, k + 1, encodedPrefix, Utf8Name{trimmed(bytes, trim)});
        else
            writeItem(m_out, FolderIndent, k + 1, prefix, ProperCase(trimmed(entries.shown(k), trim)));
        if (written)
            written(k + 1);
    }
    writeSectionTail(m_out);
    m_out.endSection();
    return count;
}
