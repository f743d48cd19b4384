// SPDX-License-Identifier: GPL-3.0-or-later
// The disk's folder list less what --exclude and --max-depth leave out of a listing.
#pragma once

#include "FilePattern.h"
#include "Lists.h"

#include <memory>
#include <vector>

class DiskFolderList;
struct FolderContents;

class FilteredFolderList : public FolderList
{
public:
    // Subfolders whose names `excluded` matches are left out (with everything in them, for a
    // walk sees only what the list shows); below `maxDepth` levels under the first folder
    // opened, no subfolders are shown at all (-1: no limit).
    FilteredFolderList(DiskFolderList &inner, const FilePattern &excluded, bool excluding, int maxDepth);

    QString Path() const override;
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
    QChar Separator() const override;
    QString ErrorString() const override;
    QByteArray RawName(qsizetype i) const override;
    EntryFacts Facts(qsizetype i) const override;

private:
    // The subfolders shown of one reading of a folder.
    struct Shown
    {
        QString path;
        std::weak_ptr<const FolderContents> contents;
        std::vector<qsizetype> kept; // positions in the reading
    };
    qsizetype at(qsizetype i) const { return m_excluding ? m_chain.back().kept[size_t(i)] : i; }
    void show();
    int depthOf(const QString &path) const;

    DiskFolderList &m_inner;
    FilePattern m_excluded;
    bool m_excluding;
    int m_maxDepth;
    QString m_top; // the first folder opened, at depth 0
    int m_depth = 0;
    // The open folder's shown subfolders on top of those of the folders above it, so that a
    // walk coming back to a folder does not match its names again.
    std::vector<Shown> m_chain;
};
