// SPDX-License-Identifier: GPL-3.0-or-later
// The disk's file list less the files --exclude names.
#pragma once

#include "FilePattern.h"
#include "Lists.h"

#include <memory>
#include <vector>

class DiskFileList;
struct FolderContents;

class FilteredFileList : public FileList
{
public:
    FilteredFileList(DiskFileList &inner, const FilePattern &excluded);

    QString Path() const override;
    bool SetPath(const QString &path) override;
    QString Pattern() const override;
    void SetPattern(const QString &pattern) override;
    qsizetype ListCount() const override;
    QString List(qsizetype i) const override;
    bool Refresh() override;
    QByteArray RawName(qsizetype i) const override;
    QByteArrayView AsciiName(qsizetype i) const override;
    QByteArrayView Utf8Name(qsizetype i) const override;
    EntryFacts Facts(qsizetype i) const override;

private:
    // Positions in the inner list of the files kept, for the reading it shows now.
    const std::vector<qsizetype> &kept() const;

    DiskFileList &m_inner;
    FilePattern m_excluded;
    mutable std::weak_ptr<const FolderContents> m_keptOf;
    mutable QString m_keptPath;
    mutable std::vector<qsizetype> m_kept;
};
