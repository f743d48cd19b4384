// SPDX-License-Identifier: GPL-3.0-or-later
// Reads one folder on POSIX systems: getdents64 (Linux) or readdir, using the entry type the
// folder gives, with a stat only where the type is unknown or a link.
#include "FolderReader.h"

#include "Paths.h"

#include <QDir>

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

namespace {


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

} // namespace

FolderEntry::Kind FolderEntry::classify(unsigned char type, const std::function<std::optional<mode_t>(bool)> &modeOf)
{
    bool folder = type == DT_DIR;
    bool link = type == DT_LNK;
    if (type == DT_UNKNOWN) { // some file systems do not say: ask without following a link
        const std::optional<mode_t> mode = modeOf(false);
        folder = mode && S_ISDIR(*mode);
        link = mode && S_ISLNK(*mode);
    }
    if (link) {
        const std::optional<mode_t> target = modeOf(true);
        return target && S_ISDIR(*target) ? FolderLink : File;
    }
    return folder ? Folder : File;
}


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
        // AT_NO_AUTOMOUNT: listing a folder never mounts what an automount point stands for.
        const auto modeOf = [&](bool follow) -> std::optional<mode_t> {
            struct stat st {};
            const int flags = AT_NO_AUTOMOUNT | (follow ? 0 : AT_SYMLINK_NOFOLLOW);
            return ::fstatat(fd, name, &st, flags) == 0 ? std::optional<mode_t>(st.st_mode) : std::nullopt;
        };
        const FolderEntry::Kind kind = FolderEntry::classify(type, modeOf);
        if (kind != FolderEntry::File) {
            out.folders.append(name);
            out.folderLinks.append(kind == FolderEntry::FolderLink);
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

EntryFacts FolderReader::facts(const QString &folder, QByteArrayView name) const
{
    int at = AT_FDCWD;
    for (auto place = m_places.rbegin(); place != m_places.rend(); ++place) {
        if (place->path == folder) {
            at = place->fd;
            break;
        }
    }
    const QByteArray path = at == AT_FDCWD ? NameList::encode(Paths::withSeparator(folder)).append(name) : name.toByteArray();
    struct stat st {};
    if (::fstatat(at, path.constData(), &st, AT_NO_AUTOMOUNT) != 0
        && ::fstatat(at, path.constData(), &st, AT_NO_AUTOMOUNT | AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    return {true, S_ISDIR(st.st_mode) ? -1 : qint64(st.st_size), qint64(st.st_mtime)};
}
