// SPDX-License-Identifier: GPL-3.0-or-later
// The system's table of mounted file systems (Linux: /proc/self/mountinfo), as a walk uses it.
#include "MountTable.h"

#include "NameList.h"

#include <QFile>

#include <algorithm>

#if defined(Q_OS_LINUX)
#include <sys/sysmacros.h>
#endif

namespace {

// Mount points are written with octal escapes for space, tab, newline and backslash.
QByteArray unescaped(QByteArrayView field)
{
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.sliced(i + 1, 3).toByteArray().toInt(&ok, 8);
            if (ok) {
                out.append(char(code));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return out;
}

quint64 deviceNumber(QByteArrayView majorMinor, bool *ok)
{
    const qsizetype colon = majorMinor.indexOf(':');
    bool majorOk = false, minorOk = false;
    const uint major = colon < 0 ? 0 : majorMinor.first(colon).toByteArray().toUInt(&majorOk);
    const uint minor = colon < 0 ? 0 : majorMinor.sliced(colon + 1).toByteArray().toUInt(&minorOk);
    *ok = majorOk && minorOk;
#if defined(Q_OS_LINUX)
    return quint64(makedev(major, minor));
#else
    return (quint64(major) << 32) | minor;
#endif
}

} // namespace

MountTable MountTable::read()
{
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parse(file.readAll());
}

MountTable MountTable::parse(QByteArrayView text)
{
    MountTable table;
    for (const QByteArray &line : text.toByteArray().split('\n')) {
        // id parent major:minor root MOUNT-POINT options [optional fields...] - TYPE source options
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf("-");
        if (fields.size() < 5 || dash < 6 || dash + 1 >= fields.size())
            continue;
        bool ok = false;
        const quint64 device = deviceNumber(fields[2], &ok);
        if (!ok)
            continue;
        table.m_mounts.push_back({NameList::decode(unescaped(fields[4])), device, fields[dash + 1]});
        // A mount of a part of a file system (its root is not the file system's own) is a bind
        // mount, even where the table shows no other mount of it: inside a chroot, the file
        // system it came from may be mounted outside what the table shows.
        if (fields[3] != "/")
            table.m_repeated.push_back(device);
    }
    const std::vector<Mount> &mounts = table.m_mounts;
    for (std::size_t i = 0; i < mounts.size(); ++i)
        table.m_byPoint.push_back(i);
    // Stable: at one point the mounts keep the table's order, the one seen last.
    std::stable_sort(table.m_byPoint.begin(), table.m_byPoint.end(),
                     [&](std::size_t a, std::size_t b) { return mounts[a].point < mounts[b].point; });
    std::vector<quint64> devices;
    for (const Mount &mount : mounts)
        devices.push_back(mount.device);
    std::sort(devices.begin(), devices.end());
    for (std::size_t i = 1; i < devices.size(); ++i) {
        if (devices[i] == devices[i - 1])
            table.m_repeated.push_back(devices[i]);
    }
    std::sort(table.m_repeated.begin(), table.m_repeated.end());
    table.m_repeated.erase(std::unique(table.m_repeated.begin(), table.m_repeated.end()), table.m_repeated.end());
    return table;
}

const MountTable::Mount *MountTable::at(const QString &point) const
{
    // The last of those at the point: the first one past it, less one.
    const auto after = std::upper_bound(m_byPoint.begin(), m_byPoint.end(), point,
                                        [&](const QString &p, std::size_t i) { return p < m_mounts[i].point; });
    if (after == m_byPoint.begin() || m_mounts[*(after - 1)].point != point)
        return nullptr;
    return &m_mounts[*(after - 1)];
}

bool MountTable::mountedMoreThanOnce(quint64 device) const
{
    return std::binary_search(m_repeated.begin(), m_repeated.end(), device);
}
