// SPDX-License-Identifier: GPL-3.0-or-later
// ListingFile: the one append-only output channel every listing line goes through.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringEncoder>

#include <initializer_list>

class ListingFile
{
public:
    ListingFile() = default;
    ~ListingFile();
    ListingFile(const ListingFile &) = delete;
    ListingFile &operator=(const ListingFile &) = delete;

    // Opens for appending, creating a missing file. A failed open leaves the channel closed.
    bool open(const QString &path);
    // Queues text + CR LF. False when the channel is closed or has already failed to write.
    bool writeLine(QStringView text) { return writeLine({text}); }
    // The parts one after another as one line, without joining them first.
    bool writeLine(std::initializer_list<QStringView> parts);
    // Writes out what is queued and closes; false when anything since open was lost.
    // Closing a closed channel does nothing and returns true.
    bool close();

    bool isOpen() const { return m_file.isOpen(); }
    // The system's reason for the first failure since open.
    QString errorString() const { return m_error; }
    bool hasFailed() const { return !m_error.isEmpty(); }
    // Lines written to the channel since open that did not reach the file.
    qint64 linesLost() const { return m_linesLost; }

private:
    bool flush();
    void append(QStringView text);
    void fail(const QString &reason);

    QFile m_file;
    QString m_error;
    QByteArray m_buffer;
    qint64 m_bufferedLines = 0;
    qint64 m_linesLost = 0;
    QStringEncoder m_encoder{QStringEncoder::System};
};
