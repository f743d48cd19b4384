// SPDX-License-Identifier: GPL-3.0-or-later
// Full paths exactly as the system stores them, one a line.
#include "PathLines.h"

#include "ListingFile.h"
#include "Paths.h"

qint64 PathLines::write(const ListedFolder &folder, const ListedEntries &entries, const Written &written)
{
    const QByteArray prefix = Paths::systemBytes(Paths::withSeparator(folder.path, folder.separator));
    const qsizetype count = entries.count();
    for (qsizetype k = 0; k < count && !m_out.readerGone(); ++k) {
        // In parts, straight into the channel's buffer: no line is put together first.
        m_out.writeBytes(prefix, 0);
        m_out.writeBytes(entries.bytes(k), 0);
        m_out.writeBytes(QByteArrayView(&m_end, 1), 1);
    }
    m_out.endSection(); // a folder's lines reach the file together
    if (written)
        written(count);
    return count;
}
