// SPDX-License-Identifier: GPL-3.0-or-later
// The item model behind the folder list's view: the open folder's ancestors, the folder
// itself, then its subfolders, over one reading of it (no item per row).
#pragma once

#include "FolderCache.h"

#include <QAbstractListModel>
#include <QIcon>

class FolderRows : public QAbstractListModel
{
public:
    enum Role { IndentRole = Qt::UserRole + 1, PathRole };

    FolderRows(const QIcon &open, const QIcon &closed, QObject *parent);

    void show(const QString &path, FolderCache::Contents contents);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    int openRow() const { return int(m_ends.size()) - 1; }
    const QString &path() const { return m_path; }
    const FolderCache::Contents &contents() const { return m_contents; }

private:
    qsizetype children() const { return m_contents ? m_contents->folders.size() : 0; }

    QString m_path;
    QList<qsizetype> m_ends; // where each folder on the way to m_path ends
    FolderCache::Contents m_contents;
    QString m_prefix;
    QIcon m_open;
    QIcon m_closed;
};
