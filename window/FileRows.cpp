// SPDX-License-Identifier: GPL-3.0-or-later
// The item model behind the file list's view.
#include "FileRows.h"

void FileRows::show(DiskFileList::Shown shown)
{
    beginResetModel();
    m_shown = std::move(shown);
    endResetModel();
}

int FileRows::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.count());
}

QVariant FileRows::data(const QModelIndex &index, int role) const
{
    return role == Qt::DisplayRole ? QVariant(m_shown.name(index.row())) : QVariant();
}
