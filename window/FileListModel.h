// The file list over the real file system: the files of one folder that match the pattern.
#pragma once

#include "FilePattern.h"
#include "FolderCache.h"
#include "Lists.h"

#include <QObject>

// Holds one folder's contents, read through the shared cache, and the names in them that pass the
// pattern. SetPath and Refresh go through load, while SetPattern filters the held contents again
// without a read.
class FileListModel : public QObject, public FileList
{
    Q_OBJECT

public:
    FileListModel(FolderCache &cache, QObject *parent);

    QString Path() const override { return m_path; }
    bool SetPath(const QString &path) override;
    QString Pattern() const override { return m_pattern.text(); }
    void SetPattern(const QString &pattern) override;
    qsizetype ListCount() const override { return m_names.size(); }
    QString List(qsizetype i) const override { return m_names.at(i); }
    bool Refresh() override;

    QStringList names() const { return m_names; }
    QString errorString() const { return m_error; }

signals:
    void changed();

private:
    // A failed read returns false, empties the names and still emits changed(); getting the held
    // contents again emits nothing.
    bool load(bool fresh);
    void filter();

    FolderCache &m_cache;
    FolderCache::Contents m_contents;
    FilePattern m_pattern;
    QString m_path;
    QString m_error;
    QStringList m_names;
};
