// SPDX-License-Identifier: GPL-3.0-or-later
// Reads one folder: its subfolders and its files, each in list order, in one pass.
// On POSIX systems this is getdents64 or readdir using the entry type, with a stat only where
// the type is unknown or a link; on Windows FindFirstFileExW.
#include "FolderReader.h"

#include "Paths.h"

#include <QDir>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(Q_OS_LINUX)
#include <cstddef>
#include <sys/syscall.h>
// The head of a record getdents64 fills in (glibc 2.36 does not declare it); the name follows.
struct linux_dirent64_head
{
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
};
constexpr std::size_t DirentNameOffset = offsetof(linux_dirent64_head, d_type) + 1;
#endif
#else
#include <string>
#include <windows.h>
#endif

namespace {

void sortContents(FolderContents &out)
{
    // Folder names and their link flags move together.
    const QList<bool> links = out.folderLinks;
    const QList<qsizetype> order = out.folders.sort();
    for (qsizetype i = 0; i < order.size(); ++i)
        out.folderLinks[i] = links[order[i]];
    out.files.sort();
}

#if defined(Q_OS_UNIX)

// Calls entry(name, type) for each entry of the open folder; false, with errno, on a failure.
// Linux: getdents64 straight into a buffer on the stack, with none of a DIR's extra calls.
template<typename Entry>
bool forEachEntry(int fd, Entry entry)
{
#if defined(Q_OS_LINUX)
    alignas(8) char buffer[32 * 1024];
    for (;;) {
        const long got = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        for (long at = 0; at < got;) {
            const auto *d = reinterpret_cast<const linux_dirent64_head *>(buffer + at);
            entry(buffer + at + DirentNameOffset, d->d_type);
            at += d->d_reclen;
        }
    }
#else
    const int own = ::dup(fd);
    DIR *dir = own < 0 ? nullptr : ::fdopendir(own);
    if (!dir) {
        if (own >= 0)
            ::close(own);
        return false;
    }
    for (;;) {
        errno = 0; // readdir tells its end from a failure only through errno
        const dirent *d = ::readdir(dir);
        if (!d)
            break;
        entry(d->d_name, d->d_type);
    }
    const int failure = errno;
    ::closedir(dir);
    errno = failure;
    return failure == 0;
#endif
}

QByteArray identityOf(int fd)
{
    struct stat self {};
    if (::fstat(fd, &self) != 0)
        return {};
    const quint64 id[2] = {quint64(self.st_dev), quint64(self.st_ino)};
    return QByteArray(reinterpret_cast<const char *>(id), sizeof id);
}

constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

#else

// The folder's path in the form that lifts the old 260-character limit.
std::wstring longForm(const QString &path)
{
    QString native = QDir::toNativeSeparators(path);
    if (native.startsWith(QStringLiteral("\\\\")))
        native = QStringLiteral("\\\\?\\UNC\\") + native.mid(2);
    else
        native.prepend(QStringLiteral("\\\\?\\"));
    return native.toStdWString();
}

// The volume's serial number and the folder's file index: the same folder by any path, a
// junction or a link included.
QByteArray identityOf(const QString &path)
{
    const HANDLE handle = CreateFileW(longForm(path).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(handle, &info);
    CloseHandle(handle);
    if (!known)
        return {};
    const quint64 id[2] = {quint64(info.dwVolumeSerialNumber),
                           (quint64(info.nFileIndexHigh) << 32) | quint64(info.nFileIndexLow)};
    return QByteArray(reinterpret_cast<const char *>(id), sizeof id);
}

#endif

} // namespace

#if defined(Q_OS_UNIX)

// Bounds the folders held open, far below the usual limit of open files.
constexpr std::size_t MostPlaces = 64;

FolderReader::~FolderReader()
{
    keepPlaces(false);
}

QByteArray FolderReader::identity(const QString &, const FolderContents &contents)
{
    return contents.identity;
}

void FolderReader::keepPlaces(bool keep)
{
    m_keepPlaces = keep;
    if (!keep) {
        for (const Place &place : m_places)
            ::close(place.fd);
        m_places.clear();
    }
}

// Relative to the parent when the parent is held open; otherwise by the whole path.
int FolderReader::openFolder(const QString &path)
{
    const QStringView parent = Paths::parentOf(path);
    while (!m_places.empty() && !Paths::isInside(path, m_places.back().path)) {
        ::close(m_places.back().fd);
        m_places.pop_back();
    }
    if (m_places.empty() || parent.size() != m_places.back().path.size())
        return ::open(NameList::encode(path).constData(), FolderFlags);
    const QString leaf = path.sliced(parent.size() + (parent.endsWith(QDir::separator()) ? 0 : 1));
    return ::openat(m_places.back().fd, NameList::encode(leaf).constData(), FolderFlags);
}

void FolderReader::keep(const QString &path, int fd)
{
    if (!m_keepPlaces) {
        ::close(fd);
        return;
    }
    if (m_places.size() == MostPlaces) {
        // A folder halfway up is opened by its path again if the walk comes back to it.
        const auto middle = m_places.begin() + MostPlaces / 2;
        ::close(middle->fd);
        m_places.erase(middle);
    }
    m_places.push_back({path, fd});
}

bool FolderReader::read(const QString &path, FolderContents &out, QString *error)
{
    out = {};
    const int fd = openFolder(path);
    if (fd < 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    out.identity = identityOf(fd);

    const bool complete = forEachEntry(fd, [&](const char *name, unsigned char type) {
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            return;
        bool isFolder = type == DT_DIR;
        bool isLink = type == DT_LNK;
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                isFolder = S_ISDIR(st.st_mode);
                isLink = S_ISLNK(st.st_mode);
            }
        }
        if (isLink) {
            struct stat target {};
            isFolder = ::fstatat(fd, name, &target, 0) == 0 && S_ISDIR(target.st_mode);
        }
        if (isFolder) {
            out.folders.append(name);
            out.folderLinks.append(isLink);
        } else {
            out.files.append(name);
        }
    });
    const int failure = errno;
    keep(path, fd);
    if (!complete) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(failure));
        out = {};
        return false;
    }
    sortContents(out);
    return true;
}

#else

FolderReader::~FolderReader() = default;

QByteArray FolderReader::identity(const QString &path, const FolderContents &)
{
    return identityOf(path);
}

void FolderReader::keepPlaces(bool keep)
{
    m_keepPlaces = keep;
}

namespace {

QString systemReason(DWORD code)
{
    wchar_t *text = nullptr;
    const DWORD size = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    QString reason = size ? QStringView(text, qsizetype(size)).toString().trimmed() : QString::number(code);
    LocalFree(text);
    return reason;
}

} // namespace

// FindFirstFileExW itself rather than QDirIterator: Qt's conversion of the names it finds
// drops an initial U+FEFF, and the attributes tell links apart without a call per entry.
bool FolderReader::read(const QString &path, FolderContents &out, QString *error)
{
    out = {};
    std::wstring folder = longForm(path);
    if (folder.back() != L'\\')
        folder += L'\\';
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileExW((folder + L'*').c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                           nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        // A drive root with nothing in it has no "." either.
        if (code != ERROR_FILE_NOT_FOUND || GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES) {
            if (error)
                *error = systemReason(code);
            return false;
        }
    } else {
        do {
            const wchar_t *name = found.cFileName;
            if (name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0)))
                continue;
            const QString text = QStringView(name, qsizetype(wcslen(name))).toString();
            const bool link = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
                && (found.dwReserved0 == IO_REPARSE_TAG_SYMLINK || found.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT);
            bool isFolder = found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
            // A link to a folder that is not there any more is a file, as on other systems.
            if (isFolder && link)
                isFolder = GetFileAttributesW((folder + name).c_str()) != INVALID_FILE_ATTRIBUTES;
            if (isFolder) {
                out.folders.append(NameList::encode(text));
                out.folderLinks.append(link);
            } else {
                out.files.append(NameList::encode(text));
            }
        } while (FindNextFileW(search, &found));
        const DWORD code = GetLastError();
        FindClose(search);
        if (code != ERROR_NO_MORE_FILES) {
            if (error)
                *error = systemReason(code);
            out = {};
            return false;
        }
    }
    sortContents(out);
    return true;
}

#endif
