// SPDX-License-Identifier: GPL-3.0-or-later
// ListingFile: the one append-only output channel every listing line goes through.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringEncoder>

#include <initializer_list>
#include <vector>

class ListingFile
{
public:
    ListingFile() = default;
    ~ListingFile();
    ListingFile(const ListingFile &) = delete;
    ListingFile &operator=(const ListingFile &) = delete;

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
    // Bytes queued as they are: `lines` of them, for linesLost.
    bool writeBytes(QByteArrayView bytes, qint64 lines = 1);
    // Writes out what is queued and closes; false when anything since open was lost.
    // Closing a closed channel does nothing and returns true.
    bool close();

    bool isOpen() const { return m_file.isOpen(); }
    // The open made the file; and it held nothing (true too for a pipe or a device, whose
    // reader starts with what this channel writes).
    bool createdAtOpen() const { return m_created; }
    bool emptyAtOpen() const { return m_empty; }
    // The system's reason for the first failure since open.
    QString errorString() const { return m_error; }
    bool hasFailed() const { return !m_error.isEmpty(); }
    // Lines written to the channel since open that did not reach the file.
    qint64 linesLost() const { return m_linesLost; }
    // A write failed because the pipe's reader had gone: nothing more can reach it.
    bool readerGone() const { return m_readerGone; }

private:
    bool flush();
    char *append(char *out, QStringView text);
    void fail(const QString &reason);
    void reset();
    bool adopt(int fd, bool own);

    QFile m_file;
    QString m_error;
    // Lines waiting to be written: the first m_used bytes of a buffer that keeps its room.
    char *room(qsizetype bytes);
    std::vector<char> m_buffer;
    qsizetype m_used = 0;
    qint64 m_bufferedLines = 0;
    qint64 m_linesLost = 0;
    bool m_created = false;
    bool m_empty = false;
    bool m_readerGone = false;
    QStringEncoder m_encoder{QStringEncoder::System};
};
