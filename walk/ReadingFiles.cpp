// SPDX-License-Identifier: GPL-3.0-or-later
// The files of one reading that a walk lists, as a file list for the formats.
#include "ReadingFiles.h"

ReadingFiles::ReadingFiles(QString path, std::shared_ptr<const FolderContents> contents, QList<quint32> kept, bool all)
    : m_path(std::move(path)), m_contents(std::move(contents)), m_kept(std::move(kept)), m_all(all)
{
}

QByteArrayView ReadingFiles::AsciiName(qsizetype i) const
{
    const QByteArrayView raw = m_contents->files.raw(at(i));
    return m_contents->files.isPrintableAscii() || Listing::isPrintableAscii(raw) ? raw : QByteArrayView();
}

QByteArrayView ReadingFiles::Utf8Name(qsizetype i) const
{
#if defined(Q_OS_WIN)
    Q_UNUSED(i);
    return {}; // names come as UTF-16 there, and the listing's encoding is the code page's
#else
    return m_contents->files.raw(at(i));
#endif
}

EntryFacts ReadingFiles::Facts(qsizetype i) const
{
    const qsizetype k = at(i);
    return k < m_contents->fileFacts.size() ? m_contents->fileFacts.at(k) : EntryFacts{};
}
