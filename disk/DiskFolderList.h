// SPDX-License-Identifier: GPL-3.0-or-later
// The folder list over the real file system: the open folder and its subfolders.
#pragma once

#include "FolderCache.h"
#include "Lists.h"

#include <QObject>

class QFileSystemWatcher;
class QTimer;
class QUrl;

class DiskFolderList : public QObject, public FolderList
{
    Q_OBJECT

public:
    DiskFolderList(FolderCache &cache, QObject *parent);
    ~DiskFolderList() override;

    QString Path() const override { return m_path; }
    bool SetPath(const QString &path) override;
    qsizetype ListCount() const override;
    QString List(qsizetype i) const override;
    bool ListIsLink(qsizetype i) const override;
    QByteArray Identity() const override;
    QString RealPath() const override;
    QString ListRealPath(qsizetype i) const override;
    QByteArray FileSystem() const override;
    QByteArray ListFileSystem(qsizetype i) const override;
    bool FoldersRepeatWithoutLinks() const override;
    QString ErrorString() const override { return m_error; }
    QByteArray RawName(qsizetype i) const override;
    EntryFacts Facts(qsizetype i) const override;

    // Re-reads the open folder.
    bool Refresh();
    // Follows the disk, as a file manager's lists do: a change to the open folder's entries
    // reads it again within a moment, and an open folder that has gone gives way to the
    // nearest one above it that is there. A walk's own readings (while the cache is held)
    // move nothing.
    void watchDisk(bool on);
    // What the list shows now, for a view to keep while the list moves on.
    FolderCache::Contents contents() const { return m_contents; }
    // Full path in the list's own form: native separators, no trailing one but at a root.
    // `near`, a path in that form, makes the usual steps of a walk cheap to check.
    static QString normalized(const QString &path, const QString &near = {});
    // A path the system gives as bytes (a program argument, the current folder), in the lists'
    // lossless form: a folder whose name is not valid in the system's encoding opens under it.
    static QString fromBytes(QByteArrayView path);
    // The folder the program runs in, in that form.
    static QString currentPath();
    // The folder a path names for the lists: a file stands for the folder it is in.
    static QString folderFor(const QString &path);
    // A local file's URL (a file manager's drop) as a path in the lists' form, its bytes kept.
    static QString fromLocalUrl(const QUrl &url);

signals:
    // The open folder or its subfolders changed.
    void changed();

private:
    void watchFolder(const QString &path);
    void followChange();

    FolderCache &m_cache;
    QFileSystemWatcher *m_watcher = nullptr;
    // A burst of changes is read once; on Windows, the open folder's time is asked for by it.
    QTimer *m_settle = nullptr;
    QString m_watched;
    qint64 m_watchedTime = 0; // Windows: the watched folder's time before it was read
    int m_inotify = -1;       // Linux: the watch's own descriptor, and the folder's watch in it
    int m_watch = -1;
    FolderCache::Contents m_contents;
    QString m_path;
    QString m_error;
    mutable QByteArray m_identity; // of m_contents, once asked for
    mutable FolderCache::Contents m_identityOf;
};
