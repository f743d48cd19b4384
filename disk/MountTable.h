// SPDX-License-Identifier: GPL-3.0-or-later
// The system's table of mounted file systems (Linux: /proc/self/mountinfo), as a walk uses it.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

class MountTable
{
public:
    struct Mount
    {
        QString point;   // where it is mounted, in the lists' lossless form
        quint64 device;  // as stat gives it (st_dev)
        QByteArray type; // as the table names it: "ext4", "tmpfs", ...
    };

    // The table as the system gives it now; empty where there is none.
    static MountTable read();
    // The table from the text of a mountinfo file, one mount a line.
    static MountTable parse(QByteArrayView text);

    bool isEmpty() const { return m_mounts.empty(); }
    // The mount seen at a mount point: of two mounted on one point, the later hides the
    // earlier, and the table lists mounts in the order they were made. Null where none is.
    const Mount *at(const QString &point) const;
    // More than one mount shows the file system, or a mount shows a part of it: a bind mount
    // (its other mount may lie outside what the table shows, as in a chroot). A folder in
    // it may then be reached by two paths with no link on either.
    bool mountedMoreThanOnce(quint64 device) const;

private:
    std::vector<Mount> m_mounts; // in the table's order
    std::vector<std::size_t> m_byPoint; // positions in m_mounts, by point; at one point, later last
    std::vector<quint64> m_repeated;    // devices mounted more than once, sorted
};
