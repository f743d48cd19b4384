// SPDX-License-Identifier: GPL-3.0-or-later
// The file list over the real file system: the files of one folder that match the pattern.
#pragma once

#include "FolderCache.h"
#include "ListingFilters.h"
#include "Lists.h"

#include <QObject>

class DiskFolderList;

class DiskFileList : public QObject, public FileList
{
    Q_OBJECT

public:
    DiskFileList(FolderCache &cache, QObject *parent);

    // Keeps this list on the folder list's folder, as the window's Dir1_Change does.
    void follow(const DiskFolderList *folders);
    // SetPath(folders.Path()) just after the folder list has read its folder: that reading is
    // shown without asking the cache for it again, as a walk does a few times a folder.
    void showFolderOf(const DiskFolderList &folders);

    QString Path() const override { return m_path; }
    bool SetPath(const QString &path) override;
    QString Pattern() const override { return m_filters.pattern.text(); }
    void SetPattern(const QString &pattern) override;
    qsizetype ListCount() const override { return m_shown.count(); }
    QString List(qsizetype i) const override { return m_shown.name(i); }
    bool Refresh() override;
    QByteArray RawName(qsizetype i) const override { return m_shown.raw(i).toByteArray(); }
    EntryFacts Facts(qsizetype i) const override { return m_cache.facts(m_path, m_shown.raw(i)); }
    std::shared_ptr<const ListedEntries> Entries() const override;

    // The matching files of one reading of a folder; cheap to copy and to keep.
    struct Shown
    {
        FolderCache::Contents contents;
        QList<quint32> matches; // positions in contents->files, unless every file matches
        bool all = true;
        qsizetype count() const { return !contents ? 0 : all ? contents->files.size() : matches.size(); }
        // As shown: file names are never opened by their text, only by their bytes.
        qsizetype at(qsizetype i) const { return all ? i : matches.at(i); }
        QString name(qsizetype i) const { return contents->files.shown(at(i)); }
        QByteArrayView raw(qsizetype i) const { return contents->files.raw(at(i)); }
    };
    Shown shown() const { return m_shown; }
    QStringList names() const;

signals:
    void changed();

private:
    bool load(bool fresh);
    bool show(FolderCache::Contents contents);
    void filter();

    FolderCache &m_cache;
    ListingFilters m_filters; // its pattern
    QString m_path;
    Shown m_shown;
};
