// SPDX-License-Identifier: GPL-3.0-or-later
// ListingFile: buffered append-only writer, CR LF lines in the locale's 8-bit encoding, no BOM.
#include "ListingFile.h"

#include <QString>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// Large enough to keep system calls rare, small enough that memory stays flat.
constexpr qsizetype FlushThreshold = 64 * 1024;

// One entry must stay one line: control characters (a newline in a file name) become '?'.
bool isControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

} // namespace

ListingFile::~ListingFile()
{
    close();
}

bool ListingFile::open(const QString &path)
{
    close();
    m_error.clear();
    m_linesLost = 0;
    m_bufferedLines = 0;
    m_buffer.clear();
    m_encoder.resetState();
    if (path.isEmpty()) {
        m_error = QStringLiteral("No file name was given");
        return false;
    }
    // Unbuffered: this class buffers itself and must see every write failure.
#if defined(Q_OS_UNIX)
    // O_APPEND does the appending, so that Qt does not try to seek on a pipe or a device.
    // O_NONBLOCK: a named pipe that nobody reads would block the open, and the window with it.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) {
        m_error = errno == ENXIO ? QStringLiteral("No program is reading from this pipe")
                                 : QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // Writes wait for a slow reader rather than lose lines.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // A reader that goes away must end the listing with a failure, not end the program.
    static const bool pipesFailQuietly = [] { return std::signal(SIGPIPE, SIG_IGN) != SIG_ERR; }();
    Q_UNUSED(pipesFailQuietly);
    if (!m_file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        m_error = m_file.errorString();
        ::close(fd);
        return false;
    }
#else
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        m_error = m_file.errorString();
        return false;
    }
#endif
    return true;
}

bool ListingFile::writeLine(std::initializer_list<QStringView> parts)
{
    if (!m_file.isOpen())
        return false;
    for (QStringView part : parts)
        append(part);
    m_buffer.append("\r\n", 2);
    ++m_bufferedLines;
    if (m_buffer.size() >= FlushThreshold)
        return flush();
    return !hasFailed();
}

void ListingFile::append(QStringView text)
{
    // ASCII is the same in every 8-bit encoding the system may use: copy it byte for byte and
    // hand only the other runs to the encoder.
    const qsizetype start = m_buffer.size();
    m_buffer.resize(start + m_encoder.requiredSpace(text.size()));
    char *out = m_buffer.data() + start;
    qsizetype i = 0;
    while (i < text.size()) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            *out++ = isControl(c) ? '?' : char(c);
            ++i;
            continue;
        }
        const qsizetype from = i;
        while (i < text.size() && text[i].unicode() >= 0x80 && !isControl(text[i].unicode()))
            ++i;
        if (i == from) { // a C1 control
            *out++ = '?';
            ++i;
            continue;
        }
        out = m_encoder.appendToBuffer(out, text.sliced(from, i - from));
    }
    m_buffer.resize(out - m_buffer.constData());
}

bool ListingFile::flush()
{
    if (m_buffer.isEmpty())
        return !hasFailed();
    const qint64 written = m_file.write(m_buffer);
    const bool ok = written == m_buffer.size();
    if (!ok) {
        m_linesLost += m_bufferedLines;
        fail(m_file.errorString());
    }
    m_buffer.clear();
    m_bufferedLines = 0;
    return ok && !hasFailed();
}

bool ListingFile::close()
{
    if (!m_file.isOpen())
        return !hasFailed();
    flush();
    m_file.close();
    if (m_file.error() != QFileDevice::NoError && !hasFailed())
        fail(m_file.errorString());
    return !hasFailed();
}

void ListingFile::fail(const QString &reason)
{
    if (m_error.isEmpty())
        m_error = reason.isEmpty() ? QStringLiteral("Unknown error") : reason;
}
