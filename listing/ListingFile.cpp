// SPDX-License-Identifier: GPL-3.0-or-later
// ListingFile: buffered append-only writer, CR LF lines in the locale's 8-bit encoding, no BOM.
#include "ListingFile.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstring>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <cstdio>
#include <fcntl.h>
#include <io.h>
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

void ListingFile::reset()
{
    close();
    m_error.clear();
    m_linesLost = 0;
    m_bufferedLines = 0;
    m_used = 0;
    m_encoder.resetState();
    m_created = false;
    m_empty = false;
    m_readerGone = false;
}

bool ListingFile::open(const QString &path)
{
    reset();
    if (path.isEmpty()) {
        m_error = QStringLiteral("No file name was given");
        return false;
    }
    // Unbuffered: this class buffers itself and must see every write failure.
#if defined(Q_OS_UNIX)
    const QByteArray name = QFile::encodeName(path);
    struct stat before {};
    const bool existed = ::stat(name.constData(), &before) == 0 || errno != ENOENT;
    // O_APPEND does the appending, so that Qt does not try to seek on a pipe or a device.
    // O_NONBLOCK: a named pipe that nobody reads would block the open, and the window with it.
    const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) {
        m_error = errno == ENXIO ? QStringLiteral("No program is reading from this pipe")
                                 : QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // Writes wait for a slow reader rather than lose lines.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!adopt(fd, true))
        return false;
    m_created = !existed;
#else
    const bool existed = QFile::exists(path);
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        m_error = m_file.errorString();
        return false;
    }
    m_created = !existed;
    m_empty = m_file.size() == 0;
#endif
    return true;
}

bool ListingFile::openStandardOutput()
{
    reset();
#if defined(Q_OS_UNIX)
    return adopt(STDOUT_FILENO, false);
#else
    _setmode(_fileno(stdout), _O_BINARY); // CR LF as written, not CR CR LF
    if (!m_file.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle)) {
        m_error = m_file.errorString();
        return false;
    }
    m_empty = m_file.isSequential() || m_file.size() == 0;
    return true;
#endif
}

#if defined(Q_OS_UNIX)
bool ListingFile::adopt(int fd, bool own)
{
    // A reader that goes away must end the listing with a failure, not end the program.
    static const bool pipesFailQuietly = [] { return std::signal(SIGPIPE, SIG_IGN) != SIG_ERR; }();
    Q_UNUSED(pipesFailQuietly);
    struct stat opened {};
    m_empty = ::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_size == 0;
    const auto handling = own ? QFileDevice::AutoCloseHandle : QFileDevice::DontCloseHandle;
    if (!m_file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, handling)) {
        m_error = m_file.errorString();
        if (own)
            ::close(fd);
        return false;
    }
    return true;
}
#endif

char *ListingFile::room(qsizetype bytes)
{
    if (m_used + bytes > qsizetype(m_buffer.size()))
        m_buffer.resize(size_t(std::max(m_used + bytes, 2 * FlushThreshold)));
    return m_buffer.data() + m_used;
}

bool ListingFile::writeBytes(QByteArrayView bytes, qint64 lines)
{
    if (!m_file.isOpen())
        return false;
    if (!bytes.isEmpty())
        std::memcpy(room(bytes.size()), bytes.data(), size_t(bytes.size()));
    m_used += bytes.size();
    m_bufferedLines += lines;
    if (m_used >= FlushThreshold)
        return flush();
    return !hasFailed();
}

bool ListingFile::writeLine(std::initializer_list<QStringView> parts, QByteArrayView asciiTail)
{
    if (!m_file.isOpen())
        return false;
    // Room for the whole line at once, given back once at its end.
    qsizetype length = 0;
    for (QStringView part : parts)
        length += part.size();
    char *const start = room(m_encoder.requiredSpace(length) + asciiTail.size() + 2);
    char *out = start;
    for (QStringView part : parts)
        out = append(out, part);
    if (!asciiTail.isEmpty()) {
        std::memcpy(out, asciiTail.data(), size_t(asciiTail.size()));
        out += asciiTail.size();
    }
    *out++ = '\r';
    *out++ = '\n';
    m_used += out - start;
    ++m_bufferedLines;
    if (m_used >= FlushThreshold)
        return flush();
    return !hasFailed();
}

bool ListingFile::writeEncodedLine(std::initializer_list<QByteArrayView> parts)
{
    if (!m_file.isOpen())
        return false;
    qsizetype length = 2;
    for (QByteArrayView part : parts)
        length += part.size();
    char *out = room(length);
    for (QByteArrayView part : parts) {
        std::memcpy(out, part.data(), size_t(part.size()));
        out += part.size();
    }
    out[0] = '\r';
    out[1] = '\n';
    m_used += length;
    ++m_bufferedLines;
    if (m_used >= FlushThreshold)
        return flush();
    return !hasFailed();
}

QByteArray ListingFile::encoded(QStringView text)
{
    QByteArray bytes(m_encoder.requiredSpace(text.size()), Qt::Uninitialized);
    bytes.resize(append(bytes.data(), text) - bytes.constData());
    return bytes;
}

// Control characters become '?'. Around them, ASCII is the same in every 8-bit encoding the
// system may use: copied byte for byte, and only the other runs go to the encoder.
char *ListingFile::append(char *out, QStringView text)
{
    const char16_t *c = text.utf16();
    const char16_t *end = c + text.size();
    while (c < end) {
        if (*c < 0x80) {
            *out++ = isControl(*c) ? '?' : char(*c);
            ++c;
            continue;
        }
        const char16_t *from = c;
        while (c < end && *c >= 0x80 && !isControl(*c))
            ++c;
        if (c == from) { // a C1 control
            *out++ = '?';
            ++c;
            continue;
        }
        out = m_encoder.appendToBuffer(out, QStringView(from, c));
    }
    return out;
}

bool ListingFile::flush()
{
    if (m_used == 0)
        return !hasFailed();
    errno = 0;
    const qint64 written = m_file.write(m_buffer.data(), m_used);
    const int cause = errno;
    const bool ok = written == m_used;
    if (!ok) {
        m_linesLost += m_bufferedLines;
        m_readerGone = m_readerGone || cause == EPIPE;
        // A write that stopped part way leaves Qt without a reason of its own.
        const bool reasoned = m_file.error() != QFileDevice::NoError || cause == 0;
        fail(reasoned ? m_file.errorString() : QString::fromLocal8Bit(std::strerror(cause)));
    }
    m_used = 0;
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
