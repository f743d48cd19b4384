// SPDX-License-Identifier: GPL-3.0-or-later
// The files of one reading that a walk lists (the pattern's, less what is excluded), as a file
// list for the formats that write a folder's files.
#pragma once

#include "FolderReader.h"
#include "Lists.h"

#include <QList>

#include <memory>

class ReadingFiles : public FileList
{
public:
    ReadingFiles(QString path, std::shared_ptr<const FolderContents> contents, QList<quint32> kept, bool all);

    QString Path() const override { return m_path; }
    bool SetPath(const QString &) override { return false; } // a reading does not move
    QString Pattern() const override { return {}; }
    void SetPattern(const QString &) override {}
    qsizetype ListCount() const override { return m_all ? m_contents->files.size() : m_kept.size(); }
    QString List(qsizetype i) const override { return m_contents->files.shown(at(i)); }
    bool Refresh() override { return true; }
    QByteArray RawName(qsizetype i) const override { return m_contents->files.raw(at(i)).toByteArray(); }
    QByteArrayView AsciiName(qsizetype i) const override;
    QByteArrayView Utf8Name(qsizetype i) const override;
    EntryFacts Facts(qsizetype i) const override;

private:
    qsizetype at(qsizetype i) const { return m_all ? i : m_kept.at(i); }

    QString m_path;
    std::shared_ptr<const FolderContents> m_contents;
    QList<quint32> m_kept;
    bool m_all;
};
