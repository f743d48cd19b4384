// SPDX-License-Identifier: GPL-3.0-or-later
// The item model behind the file list's view, over one reading of its folder: names are
// decoded as they are shown.
#pragma once

#include "DiskFileList.h"

#include <QAbstractListModel>

class FileRows : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    void show(DiskFileList::Shown shown);
    bool shows(const DiskFileList::Shown &shown) const
    {
        return m_shown.contents == shown.contents && m_shown.all == shown.all && m_shown.matches == shown.matches;
    }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    DiskFileList::Shown m_shown;
};
