// SPDX-License-Identifier: GPL-3.0-or-later
// The files of one reading that a listing lists, as the formats take them: each name's bytes
// straight from the reading, nothing copied.
#pragma once

#include "FolderReader.h"
#include "ListedEntries.h"

#include <QList>

#include <memory>

class ListedFiles : public ListedEntries
{
public:
    // The files at `kept`, positions in the reading's list; every one with `all`.
    ListedFiles(std::shared_ptr<const FolderContents> contents, QList<quint32> kept, bool all)
        : m_contents(std::move(contents)), m_kept(std::move(kept)), m_all(all)
    {
    }

    qsizetype count() const override { return m_all ? m_contents->files.size() : m_kept.size(); }
    QByteArrayView bytes(qsizetype k) const override { return m_contents->files.raw(at(k)); }
    QString shown(qsizetype k) const override { return m_contents->files.shown(at(k)); }
    // Known where the reading was asked for its files' facts.
    EntryFacts facts(qsizetype k) const override;
    bool allPrintableAscii() const override { return m_contents->files.isPrintableAscii(); }

protected:
    qsizetype at(qsizetype k) const { return m_all ? k : m_kept.at(k); }

private:
    std::shared_ptr<const FolderContents> m_contents;
    QList<quint32> m_kept;
    bool m_all;
};
