// SPDX-License-Identifier: GPL-3.0-or-later
// The drive list: the volumes the system has mounted, the root volume first.
#pragma once

#include <QObject>
#include <QStringList>

class DriveList : public QObject
{
    Q_OBJECT

public:
    explicit DriveList(QObject *parent);

    static QStringList availableDrives();
    // Where a drive that cannot be opened sends the list back ("c:\" on Windows, "/" here).
    static QString fallbackDrive();
    // The drive that holds a folder: the longest drive path it starts with.
    static QString driveOf(const QString &folder, const QStringList &drives);

    QStringList drives() const { return m_drives; }
    QString Drive() const { return m_drive; }
    // Selects a drive; emits changed() when the selection moves.
    void SetDrive(const QString &drive);
    // Follows the folder list without emitting changed().
    void showFolder(const QString &folder);

signals:
    void changed();

private:
    QStringList m_drives;
    QString m_drive;
};
