// SPDX-License-Identifier: GPL-3.0-or-later
// ListingFile: buffered append-only writer, CR LF lines in the locale's 8-bit encoding, no BOM.
#include "ListingFile.h"

#include "FileDurability.h"
#include "FileLock.h"
#include "Paths.h"

#include <QString>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace {

// Large enough to keep system calls rare, small enough that memory stays flat.
constexpr qsizetype FlushThreshold = 64 * 1024;
// A section longer than this is not held whole: it goes out in parts, the file's lock held
// from the first part to its end.
constexpr qsizetype SectionBound = 1024 * 1024;
// The buffer's first room: what most listings of a folder need, taken from the heap as it is
// (a larger block would be a mapping of its own, made and unmade for every run). Larger
// listings grow it a few times, once.
constexpr qsizetype FirstRoom = 16 * 1024;
#if defined(Q_OS_LINUX)
// How much a file is written between starts of its writing to the disk (see flush).
constexpr qint64 WritebackEvery = 1024 * 1024;
#endif

// One entry must stay one line: control characters (a newline in a file name) become '?'.
bool isControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

#if defined(Q_OS_WIN)

HANDLE handleOf(const QFile &file)
{
    const int fd = file.handle();
    return fd < 0 ? INVALID_HANDLE_VALUE : HANDLE(_get_osfhandle(fd));
}

#endif

} // namespace

namespace {

// Qt takes the system's encoding to be UTF-8 on every system but Windows.
bool systemEncodingIsUtf8()
{
#if defined(Q_OS_WIN)
    static const bool utf8 = [] { // the ANSI code page may be UTF-8 (65001)
        const QString probe = QStringLiteral("\u00e9\u20ac\U0001F600");
        QStringEncoder encoder(QStringEncoder::System);
        return QByteArray(encoder(probe)) == probe.toUtf8();
    }();
    return utf8;
#else
    return true;
#endif
}

} // namespace

ListingFile::ListingFile() : m_utf8(systemEncodingIsUtf8())
{
}

ListingFile::~ListingFile()
{
    close();
}

void ListingFile::reset()
{
    close();
    m_error.clear();
    m_linesLost = 0;
    m_linesWritten = 0;
    m_bufferedLines = 0;
    m_used = 0;
    m_encoder.resetState();
    m_created = false;
    m_named = false;
    m_regular = false;
    m_locking = false;
    m_lockWaitedOut = false;
    m_holding = false;
    m_readerGone = false;
    m_written = false;
#if defined(Q_OS_LINUX)
    m_sinceWriteback = 0;
#endif
}

bool ListingFile::open(const QString &path)
{
    reset();
    if (path.isEmpty()) {
        m_error = QStringLiteral("No file name was given");
        return false;
    }
#if defined(Q_OS_UNIX)
    // By the bytes the path stands for, as the lists open folders: a name that is not valid
    // UTF-8 names that very file.
    const QByteArray name = Paths::losslessBytes(path);
    struct stat before {};
    const bool existed = ::stat(name.constData(), &before) == 0 || errno != ENOENT;
    // O_APPEND does the appending, also to a pipe or a device, which cannot seek.
    // O_NONBLOCK: a named pipe that nobody reads would block the open, and the window with it.
    const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) {
        m_error = errno == ENXIO ? QStringLiteral("No program is reading from this pipe")
                                 : QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // Writes wait for a slow reader rather than lose lines.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    adopt(fd, true);
    m_created = !existed;
#else
    // Unbuffered: this class buffers itself and must see every write failure.
    const bool existed = QFile::exists(path);
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        m_error = m_file.errorString();
        return false;
    }
    m_created = !existed;
    inspect();
#endif
    m_named = true;
    return true;
}

bool ListingFile::openStandardOutput()
{
    reset();
#if defined(Q_OS_UNIX)
    adopt(STDOUT_FILENO, false);
    return true;
#else
    _setmode(_fileno(stdout), _O_BINARY); // CR LF as written, not CR CR LF
    if (!m_file.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle)) {
        m_error = m_file.errorString();
        return false;
    }
    inspect();
    m_locking = false; // written where the handle stands, which only its one writer moves
    return true;
#endif
}

#if defined(Q_OS_UNIX)
// The descriptor as it is: this class does its own writing, and needs nothing of QFile.
void ListingFile::adopt(int fd, bool own)
{
    // A reader that goes away must end the listing with a failure, not end the program.
    static const bool pipesFailQuietly = [] { return std::signal(SIGPIPE, SIG_IGN) != SIG_ERR; }();
    Q_UNUSED(pipesFailQuietly);
    m_fd = fd;
    m_ownFd = own;
    inspect();
}
#endif

// Pipes, terminals and devices are neither locked nor synced: their reader takes what comes.
void ListingFile::inspect()
{
#if defined(Q_OS_UNIX)
    struct stat opened {};
    m_regular = ::fstat(m_fd, &opened) == 0 && S_ISREG(opened.st_mode);
#else
    const HANDLE handle = handleOf(m_file);
    m_regular = handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_DISK;
#endif
    m_locking = m_regular;
}

char *ListingFile::room(qsizetype bytes)
{
    if (m_used + bytes > m_capacity && m_used >= SectionBound)
        spill();
    if (m_used + bytes > m_capacity) {
        // Grown in place where the system can, so a large section costs its size, not twice.
        const qsizetype wanted = std::max({m_used + bytes, m_capacity + m_capacity / 2, FirstRoom});
        char *grown = static_cast<char *>(std::realloc(m_buffer, size_t(wanted)));
        Q_CHECK_PTR(grown);
        m_buffer = grown;
        m_capacity = wanted;
    }
    return m_buffer + m_used;
}

bool ListingFile::writeBytes(QByteArrayView bytes, qint64 lines)
{
    if (!isOpen())
        return false;
    if (!bytes.isEmpty())
        std::memcpy(room(bytes.size()), bytes.data(), size_t(bytes.size()));
    m_used += bytes.size();
    m_bufferedLines += lines;
    return !hasFailed();
}

bool ListingFile::writeLine(std::initializer_list<QStringView> parts, QByteArrayView asciiTail)
{
    if (!isOpen())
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
    return !hasFailed();
}

bool ListingFile::writeEncodedLine(std::initializer_list<QByteArrayView> parts)
{
    if (!isOpen())
        return false;
    qsizetype length = 2;
    for (QByteArrayView part : parts)
        length += part.size();
    char *out = room(length);
    for (QByteArrayView part : parts) {
        if (part.isEmpty())
            continue; // an empty part may have no data at all
        std::memcpy(out, part.data(), size_t(part.size()));
        out += part.size();
    }
    out[0] = '\r';
    out[1] = '\n';
    m_used += length;
    ++m_bufferedLines;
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

bool ListingFile::endSection()
{
    // A section written in parts ends here: the rest goes out at once, and the lock with it.
    if (m_used >= FlushThreshold || m_holding)
        return flush();
    return isOpen() && !hasFailed();
}

// Takes the file's lock for one write; false when the write goes without it: the file
// cannot be locked (a file system without locks), or another program kept the lock past
// the wait, and then the rest of this listing goes without it too.
bool ListingFile::lock()
{
    if (!m_locking)
        return false;
    const FileLock::Outcome outcome = FileLock::take(handle(), std::chrono::seconds(LockWaitSeconds));
    if (outcome == FileLock::Outcome::Locked)
        return true;
    m_lockWaitedOut = outcome == FileLock::Outcome::WaitedOut;
    m_locking = false;
    return false;
}

void ListingFile::unlock()
{
    FileLock::release(handle());
}

FileLock::Handle ListingFile::handle() const
{
#if defined(Q_OS_UNIX)
    return m_fd;
#else
    return handleOf(m_file);
#endif
}

// All the bytes, a short write finished by the next; false with the system's reason.
bool ListingFile::writeOut(const char *data, qint64 size)
{
#if defined(Q_OS_UNIX)
    const int fd = m_fd;
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            const int cause = written < 0 ? errno : 0;
            m_readerGone = m_readerGone || cause == EPIPE;
            fail(cause != 0 ? qt_error_string(cause) : QString());
            return false;
        }
        data += written;
        size -= written;
    }
#else
    if (!m_named) {
        errno = 0;
        const qint64 written = m_file.write(data, size);
        const int cause = errno;
        if (written == size) {
            m_written = true;
            return true;
        }
        m_readerGone = m_readerGone || cause == EPIPE;
        // A write that stopped part way leaves Qt without a reason of its own.
        const bool reasoned = m_file.error() != QFileDevice::NoError || cause == 0;
        fail(reasoned ? m_file.errorString() : QString::fromLocal8Bit(std::strerror(cause)));
        return false;
    }
    const HANDLE handle = handleOf(m_file);
    while (size > 0) {
        // At the end of the file as it is now, as a file opened for appending data writes.
        OVERLAPPED atEnd {};
        atEnd.Offset = atEnd.OffsetHigh = 0xFFFFFFFF;
        DWORD written = 0;
        const DWORD piece = DWORD(std::min<qint64>(size, 1 << 30));
        if (!WriteFile(handle, data, piece, &written, &atEnd) || written == 0) {
            const DWORD cause = GetLastError();
            m_readerGone = m_readerGone || cause == ERROR_NO_DATA || cause == ERROR_BROKEN_PIPE;
            fail(qt_error_string(int(cause)));
            return false;
        }
        data += written;
        size -= written;
    }
#endif
    m_written = true;
    return true;
}

bool ListingFile::flush()
{
    const bool locked = m_holding || (m_used > 0 && lock());
    const bool ok = writeQueued();
    if (locked)
        unlock();
    m_holding = false;
    return ok && !hasFailed();
}

// Part of a section: what is queued goes out under the lock, which stays taken until the
// section ends, so that no other writer's section comes between its parts.
void ListingFile::spill()
{
    if (!m_holding)
        m_holding = lock();
    writeQueued();
}

bool ListingFile::writeQueued()
{
    if (m_used == 0)
        return !hasFailed();
    const bool ok = writeOut(m_buffer, m_used);
    (ok ? m_linesWritten : m_linesLost) += m_bufferedLines;
#if defined(Q_OS_LINUX)
    // The disk takes the data while the listing goes on, so that the sync at close, which the
    // whole program waits for, has only the last of it to write. Only a start: a failure to
    // write back is still the sync's to report (this neither waits nor takes the error).
    m_sinceWriteback += ok && m_regular ? m_used : 0;
    if (m_sinceWriteback >= WritebackEvery) {
        FileDurability::startWriteback(m_fd);
        m_sinceWriteback = 0;
    }
#endif
    m_used = 0;
    m_bufferedLines = 0;
    return ok;
}

// A pipe or a device counts as empty: its reader starts with what this channel writes.
bool ListingFile::isEmptyNow()
{
#if defined(Q_OS_UNIX)
    struct stat now {};
    return ::fstat(m_fd, &now) != 0 || !S_ISREG(now.st_mode) || now.st_size == 0;
#else
    if (!m_regular)
        return true;
    LARGE_INTEGER size {};
    return !GetFileSizeEx(handleOf(m_file), &size) || size.QuadPart == 0;
#endif
}

// The file opened for appending is opened again for reading, wherever it is now.
QByteArray ListingFile::readFirstLine()
{
    constexpr qsizetype Most = 4096;
    QByteArray line(Most, Qt::Uninitialized);
    qsizetype size = -1;
#if defined(Q_OS_UNIX)
    int fd = -1;
    for (const char *folder : {"/proc/self/fd/", "/dev/fd/"}) {
        fd = ::open((folder + QByteArray::number(m_fd)).constData(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0)
            break;
    }
    const int from = fd >= 0 ? fd : m_fd; // it may have been opened for reading too
    do
        size = ::pread(from, line.data(), size_t(Most), 0);
    while (size < 0 && errno == EINTR);
    const int error = errno;
    if (fd >= 0)
        ::close(fd);
    if (size < 0)
        fail(qt_error_string(error));
#else
    const HANDLE reading = ReOpenFile(handleOf(m_file), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
    DWORD read = 0;
    if (reading != INVALID_HANDLE_VALUE && ReadFile(reading, line.data(), DWORD(Most), &read, nullptr))
        size = qsizetype(read);
    else
        fail(qt_error_string(int(GetLastError())));
    if (reading != INVALID_HANDLE_VALUE)
        CloseHandle(reading);
#endif
    if (size < 0)
        return {};
    line.truncate(size);
    const qsizetype end = line.indexOf('\n');
    if (end >= 0)
        line.truncate(end + 1);
    return line;
}

bool ListingFile::startFile(QByteArrayView forNewFile, QByteArrayView forEmptyFile, QByteArray *firstLine)
{
    if (!isOpen())
        return false;
    if (firstLine)
        firstLine->clear();
    const bool locked = m_holding || lock();
    if (!isEmptyNow()) {
        if (firstLine)
            *firstLine = readFirstLine();
    } else {
        // A file named for this listing that holds nothing is new to it, whoever made it: of
        // several runs that make one file at once, the one that writes first is seldom the
        // one that made it. Standard output is not a file a listing made.
        const QByteArrayView first = m_named && (m_created || m_regular) ? forNewFile : forEmptyFile;
        const qint64 lines = first.count('\n');
        (writeOut(first.data(), first.size()) ? m_linesWritten : m_linesLost) += lines;
    }
    if (locked && !m_holding)
        unlock();
    return !hasFailed();
}

// What was written reaches the disk before the listing counts as written: a network file
// system may tell of a full quota or a lost server only now. A failure loses every line
// since open, since none of them is known to be kept.
bool ListingFile::sync()
{
    if (!m_regular || !m_written)
        return true;
    QString reason;
    if (FileDurability::sync(handle(), &reason))
        return true;
    fail(reason);
    m_linesLost += m_linesWritten;
    m_linesWritten = 0;
    return false;
}

bool ListingFile::close()
{
    if (!isOpen())
        return !hasFailed();
    flush();
    sync();
#if defined(Q_OS_UNIX)
    // A network file system may report a lost write only now. Interrupted, the descriptor is
    // closed all the same (Linux), and a file's data was synced already.
    if (m_ownFd && ::close(m_fd) != 0 && errno != EINTR)
        fail(qt_error_string(errno));
    m_fd = -1;
#else
    m_file.close();
    if (m_file.error() != QFileDevice::NoError && !hasFailed())
        fail(m_file.errorString());
#endif
    std::free(m_buffer);
    m_buffer = nullptr;
    m_capacity = 0;
    return !hasFailed();
}

void ListingFile::fail(const QString &reason)
{
    if (m_error.isEmpty())
        m_error = reason.isEmpty() ? QStringLiteral("Unknown error") : reason;
}
