// SPDX-License-Identifier: GPL-3.0-or-later
// ListingFile: the one append-only output channel every listing line goes through.
#pragma once

#include "FileLock.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringEncoder>

#include <initializer_list>

// Several programs may append to one file at once: each write takes the file's lock, and
// what lies between two section ends reaches the file in one write, so that sections from
// different writers never mix and a writer killed midway leaves whole sections only. A
// section longer than a megabyte is the exception: it is written in parts as it comes, under
// one holding of the lock from its first part to its end, so that no other writer comes
// between its parts, but a writer killed midway may leave it cut.
class ListingFile
{
public:
    ListingFile();
    ~ListingFile();
    ListingFile(const ListingFile &) = delete;
    ListingFile &operator=(const ListingFile &) = delete;

    // How long a write waits for a lock that another program holds before it goes without.
    static constexpr int LockWaitSeconds = 10;

    // Opens for appending, creating a missing file. A failed open leaves the channel closed.
    bool open(const QString &path);
    // Writes to standard output instead, which stays open for the program after close.
    bool openStandardOutput();
    // Queues text + CR LF. False when the channel is closed or has already failed to write.
    bool writeLine(QStringView text) { return writeLine({text}); }
    // The parts one after another as one line, without joining them first.
    bool writeLine(std::initializer_list<QStringView> parts) { return writeLine(parts, {}); }
    // The parts, then bytes of printable ASCII as they are.
    bool writeLine(std::initializer_list<QStringView> parts, QByteArrayView asciiTail);
    // Parts already in the channel's bytes (encoded(), or printable ASCII) as one line.
    bool writeEncodedLine(std::initializer_list<QByteArrayView> parts);
    // The bytes the channel writes for the text, for text that goes into many lines.
    QByteArray encoded(QStringView text);
    // The channel writes text in UTF-8 (every system but Windows): names the system gives in
    // UTF-8 can be written from their bytes.
    bool writesUtf8() const { return m_utf8; }
    // Bytes queued as they are: `lines` of them, for linesLost.
    bool writeBytes(QByteArrayView bytes, qint64 lines = 1);
    // Room for one line of at most `most` bytes (its CR LF not counted), for a writer that
    // puts the line together in place; endLine() ends it where the writer stopped. Null when
    // the channel is closed.
    char *lineRoom(qsizetype most)
    {
        if (m_used + most + 2 <= m_capacity && isOpen())
            return m_buffer + m_used; // the buffer has room: most lines
        return isOpen() ? room(most + 2) : nullptr;
    }
    // The line written at lineRoom() ends at `end`: CR LF follow it.
    bool endLine(char *end)
    {
        end[0] = '\r';
        end[1] = '\n';
        m_used = end + 2 - m_buffer;
        ++m_bufferedLines;
        return !hasFailed();
    }
    // A section (or a folder's rows) ends here: what is queued goes to the file once 64 KB
    // are waiting, or at once for a section written in parts. Nothing else writes before
    // close, but for the parts of a section longer than a megabyte.
    bool endSection();
    // Bytes that begin a file holding nothing, such as a header: written at once, under the
    // lock, if the file is empty at that moment; `forNewFile` for a file this open named (not
    // standard output), `forEmptyFile` otherwise. A file that holds something gives its first
    // line (up to 4 KB) to `firstLine`, read under the same lock; it stays empty otherwise.
    bool startFile(QByteArrayView forNewFile, QByteArrayView forEmptyFile, QByteArray *firstLine = nullptr);
    // This file cannot take the listing: close reports the reason. Nothing is written after.
    void refuse(const QString &reason) { fail(reason); }
    // Writes out what is queued, makes sure that a file's data is on its disk, and closes;
    // false when anything since open was lost. Closing a closed channel does nothing and
    // returns true.
    bool close();

#if defined(Q_OS_UNIX)
    bool isOpen() const { return m_fd >= 0; }
#else
    bool isOpen() const { return m_file.isOpen(); }
#endif
    // The system's reason for the first failure since open.
    QString errorString() const { return m_error; }
    bool hasFailed() const { return !m_error.isEmpty(); }
    // Lines written to the channel since open that did not reach the file.
    qint64 linesLost() const { return m_linesLost; }
    // Another program held the file's lock for LockWaitSeconds: the channel then went on
    // writing without it.
    bool lockWaitedOut() const { return m_lockWaitedOut; }
    // A write failed because the pipe's reader had gone: nothing more can reach it.
    bool readerGone() const { return m_readerGone; }

private:
    bool flush();
    void spill();
    bool writeQueued();
    bool writeOut(const char *data, qint64 size);
    bool lock();
    FileLock::Handle handle() const;
    void unlock();
    bool isEmptyNow();
    QByteArray readFirstLine();
    bool sync();
    char *append(char *out, QStringView text);
    void fail(const QString &reason);
    void reset();
    void inspect();
#if defined(Q_OS_UNIX)
    void adopt(int fd, bool own);

    int m_fd = -1;
    bool m_ownFd = false; // closed at close; standard output stays open for the program
#else
    QFile m_file;
#endif
    QString m_error;
    // Lines waiting to be written: the first m_used bytes of a buffer that keeps its room
    // until close, for the largest section so far.
    char *room(qsizetype bytes);
    char *m_buffer = nullptr;
    qsizetype m_capacity = 0;
    qsizetype m_used = 0;
    qint64 m_bufferedLines = 0;
    qint64 m_linesWritten = 0;
    qint64 m_linesLost = 0;
    bool m_created = false;
    bool m_named = false;    // opened by name, for appending (not standard output)
    bool m_regular = false;  // a file on a disk: locked while written, synced at close
    bool m_locking = false;  // writes take the lock; off where locks fail or waited out
    bool m_holding = false;  // the lock is held for a section written in parts
    bool m_lockWaitedOut = false;
    bool m_readerGone = false;
    bool m_written = false;  // bytes reached the file since open
#if defined(Q_OS_LINUX)
    qint64 m_sinceWriteback = 0; // bytes written since the disk was last asked to take them
#endif
    QStringEncoder m_encoder{QStringEncoder::System};
    const bool m_utf8;
};
