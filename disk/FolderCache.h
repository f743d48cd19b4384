// SPDX-License-Identifier: GPL-3.0-or-later
// Folder contents shared by the folder list and the file list, so one read serves both.
#pragma once

#include "FolderReader.h"

#include <memory>
#include <vector>

class ReadAhead;

class FolderCache
{
public:
    using Contents = std::shared_ptr<const FolderContents>;

    FolderCache();
    ~FolderCache();
    FolderCache(const FolderCache &) = delete;
    FolderCache &operator=(const FolderCache &) = delete;

    // Contents of the folder; null, with the system's reason, when it cannot be read.
    // `fresh` asks for the disk as it is now; while a Hold lasts, a reading made since the
    // Hold began counts as the disk as it is now.
    Contents read(const QString &path, bool fresh, QString *error = nullptr);

    // For the length of a tree walk: each folder is read from the disk at its first visit in
    // the walk, and that reading serves the walk's later visits, so that a walk that comes
    // back to its folders over and over reads each of them a bounded number of times.
    class Hold
    {
    public:
        explicit Hold(FolderCache &cache);
        ~Hold();
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;

    private:
        FolderCache &m_cache;
    };

    // Size and time of an entry of a folder.
    EntryFacts facts(const QString &folder, QByteArrayView name);
    bool mayRepeat(const FolderContents &contents) const { return m_reader.mayRepeat(contents); }
    QString realPath(const QString &path) const { return m_reader.realPath(path); }
    QByteArray fileSystem(const QString &folder, QByteArrayView name) const { return m_reader.fileSystem(folder, name); }

    // Readers read ahead for a walk that writes text in UTF-8 (ReadAhead::caseFileNames).
    void caseFileNames(bool on);

    bool isHeld() const { return m_holds > 0; }
    qint64 diskReads() const { return m_diskReads; }

private:
    struct Slot
    {
        QString path; // empty on the chain: there the first `length` characters of m_top
        qsizetype length;
        Contents contents;
        quint64 generation; // the Hold it was read in
        quint64 lastUse;
    };
    Slot *find(const QString &path);
    void forget(const QString &path);
    void keep(const QString &path, Contents contents);

    // The folder read last, on top of those above it that were read (each path a beginning of
    // the next), and a few others used last: bounded by the depth of a tree, not by its size.
    std::vector<Slot> m_chain;
    QString m_top; // the path of the chain's top: each path on the chain is a beginning of it
    std::vector<Slot> m_recent;
    std::vector<Slot> m_off; // scratch for keep()
    FolderReader m_reader;
    std::unique_ptr<ReadAhead> m_readAhead; // while held, unless a walk reads alone
#if defined(Q_OS_UNIX)
    FolderReader::Held m_readLast; // the folder read last in a walk, held open for its facts
    QString m_readLastPath;
#endif
    bool m_caseFileNames = false;
    int m_holds = 0;
    quint64 m_generation = 0;
    quint64 m_uses = 0;
    qint64 m_diskReads = 0;
};
