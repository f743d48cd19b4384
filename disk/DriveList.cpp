// SPDX-License-Identifier: GPL-3.0-or-later
// The drive list: the volumes the system has mounted, the root volume first.
#include "DriveList.h"

#include "NaturalOrder.h"
#include "Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

// Holds the drive paths, read once at construction, and the selected one, empty until a drive is
// set or a folder shown. SetDrive announces a move of the selection, while showFolder looks the
// drive up with driveOf and moves it silently.
DriveList::DriveList(QObject *parent) : QObject(parent), m_drives(availableDrives())
{
}

QStringList DriveList::availableDrives()
{
    QStringList drives;
#if defined(Q_OS_WIN)
    for (const QFileInfo &drive : QDir::drives())
        drives.append(QDir::toNativeSeparators(drive.absoluteFilePath()).toLower());
#else
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        const QString root = QDir::toNativeSeparators(volume.rootPath());
        // A volume may be mounted on a plain file, or twice on one folder; neither adds an entry.
        if (volume.isValid() && volume.isReady() && QFileInfo(root).isDir() && !drives.contains(root))
            drives.append(root);
    }
    NaturalOrder::sort(drives);
    // Taken out of its sorted place first, so "/" is listed once.
    drives.removeAll(fallbackDrive());
    drives.prepend(fallbackDrive());
#endif
    return drives;
}

QString DriveList::fallbackDrive()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("c:\\");
#else
    return QStringLiteral("/");
#endif
}

QString DriveList::driveOf(const QString &folder, const QStringList &drives)
{
    QString best;
    for (const QString &drive : drives) {
        // For "/home/x", "/home" beats "/" by length; no match leaves the result empty.
        if (Paths::isSameOrInside(folder, drive, QDir::separator(), Qt::CaseInsensitive) && drive.size() > best.size())
            best = drive;
    }
    return best;
}

void DriveList::SetDrive(const QString &drive)
{
    // A drive not found at construction joins the list, so the selection is in it.
    if (!m_drives.contains(drive))
        m_drives.append(drive);
    if (drive == m_drive)
        return;
    m_drive = drive;
    emit changed();
}

void DriveList::showFolder(const QString &folder)
{
    const QString drive = driveOf(folder, m_drives);
    if (!drive.isEmpty())
        m_drive = drive;
}
