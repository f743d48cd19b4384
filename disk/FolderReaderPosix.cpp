// SPDX-License-Identifier: GPL-3.0-or-later
// Reads one folder on POSIX systems: getdents64 (Linux) or readdir, using the entry type the
// folder gives, with a stat only where the type is unknown or a link.
#include "FolderReader.h"

#include "Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <ctime>
#if defined(Q_OS_LINUX)
#include <sys/vfs.h>
#endif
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


// Calls entry(name, type, inode) for each entry of the open folder; false, with errno, on a failure.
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
            entry(buffer + at + DirentNameOffset, d->d_type, quint64(d->d_ino));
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
        entry(d->d_name, d->d_type, quint64(d->d_ino));
    }
    const int failure = errno;
    ::closedir(dir);
    errno = failure;
    return failure == 0;
#endif
}

QByteArray identityOf(quint64 device, quint64 inode)
{
    const quint64 id[2] = {device, inode};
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

namespace {

// File systems whose "." entry carries the folder's own inode, as stat gives it; others (overlay,
// btrfs with its subvolumes, network and FUSE file systems) are asked with fstat.
bool givesOwnInode(QByteArrayView type)
{
    return type == "ext4" || type == "ext3" || type == "ext2" || type == "xfs" || type == "tmpfs";
}

// Mount points are written with octal escapes for space, tab, newline and backslash.
QByteArray unescaped(QByteArrayView field)
{
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.sliced(i + 1, 3).toByteArray().toInt(&ok, 8);
            if (ok) {
                out.append(char(code));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return out;
}

} // namespace

FolderReader::~FolderReader()
{
    keepPlaces(false);
}

QByteArray FolderReader::identity(const QString &, const FolderContents &contents)
{
    return contents.identity;
}

namespace {

qint64 nanoseconds(const timespec &t)
{
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// File systems that set a folder's time at every change of its entries, to the nanosecond.
bool keepsExactFolderTimes(int fd)
{
#if defined(Q_OS_LINUX)
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0)
        return false;
    constexpr unsigned long Ext = 0xEF53, Xfs = 0x58465342, Tmpfs = 0x01021994, Btrfs = 0x9123683E;
    const auto type = static_cast<unsigned long>(fs.f_type);
    return type == Ext || type == Xfs || type == Tmpfs || type == Btrfs;
#else
    Q_UNUSED(fd);
    return false;
#endif
}

} // namespace

bool FolderReader::unchanged(const QString &path, const FolderContents &contents)
{
    if (!contents.stamp.valid)
        return false;
    struct stat now {};
    return ::stat(NameList::encode(path).constData(), &now) == 0 && quint64(now.st_dev) == contents.stamp.device
        && quint64(now.st_ino) == contents.stamp.inode && nanoseconds(now.st_mtim) == contents.stamp.modified
        && nanoseconds(now.st_ctim) == contents.stamp.changed;
}

void FolderReader::keepPlaces(bool keep)
{
    m_keepPlaces = keep;
    if (keep) {
        loadMounts();
    } else {
        for (const Place &place : m_places)
            ::close(place.fd);
        m_places.clear();
        m_mounts.clear();
    }
}

// Where the system says (Linux): every mount point, with its file system's type.
void FolderReader::loadMounts()
{
    m_mounts.clear();
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray &line : table.readAll().split('\n')) {
        // id parent major:minor root MOUNT-POINT options... - TYPE source options
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf("-");
        if (fields.size() < 5 || dash < 0 || dash + 1 >= fields.size())
            continue;
        m_mounts.emplace_back(NameList::decode(unescaped(fields[4])), fields[dash + 1]);
    }
    std::sort(m_mounts.begin(), m_mounts.end());
}

// Relative to the parent when the parent is held open; otherwise by the whole path.
const FolderReader::Place *FolderReader::openFolder(const QString &path, int *fd)
{
    const QStringView parent = Paths::parentOf(path);
    while (!m_places.empty() && !Paths::isInside(path, m_places.back().path)) {
        ::close(m_places.back().fd);
        m_places.pop_back();
    }
    if ((m_places.empty() || parent.size() != m_places.back().path.size()) && m_keepPlaces && !parent.isEmpty()) {
        // In a walk, the parent held open serves the folders beside this one too.
        const QString parentPath = parent.toString();
        const int parentFd = ::open(NameList::encode(parentPath).constData(), FolderFlags);
        if (parentFd >= 0)
            keep(placeOf(parentPath, parentFd, nullptr, nullptr));
    }
    if (m_places.empty() || parent.size() != m_places.back().path.size()) {
        *fd = ::open(NameList::encode(path).constData(), FolderFlags);
        return nullptr;
    }
    const QByteArray leaf = NameList::encode(path.sliced(parent.size() + (parent.endsWith(QDir::separator()) ? 0 : 1)));
    // A link leads anywhere: only a plain subfolder counts as inside its parent.
    *fd = ::openat(m_places.back().fd, leaf.constData(), FolderFlags | O_NOFOLLOW);
    if (*fd >= 0)
        return &m_places.back();
    if (errno == ELOOP || errno == ENOTDIR)
        *fd = ::openat(m_places.back().fd, leaf.constData(), FolderFlags);
    return nullptr;
}

void FolderReader::keep(Place place)
{
    if (!m_keepPlaces) {
        ::close(place.fd);
        return;
    }
    if (m_places.size() == MostPlaces) {
        // A folder halfway up is opened by its path again if the walk comes back to it.
        const auto middle = m_places.begin() + MostPlaces / 2;
        ::close(middle->fd);
        m_places.erase(middle);
    }
    m_places.push_back(std::move(place));
}

// Inside its parent's file system a folder's identity is the parent's device and the inode of
// its own "." entry: no stat for each folder of a walk. A mount point, a folder reached by a
// link or by a path the mount table does not name, and file systems that do not give their
// own inode with "." are asked with fstat (which also gives `out` its identity and stamp).
FolderReader::Place FolderReader::placeOf(const QString &path, int fd, const Place *parent, FolderContents *out)
{
    Place place{path, fd, 0, false};
    const auto mount = std::lower_bound(m_mounts.begin(), m_mounts.end(), path,
                                        [](const auto &entry, const QString &p) { return entry.first < p; });
    const bool mountPoint = mount != m_mounts.end() && mount->first == path;
    if (parent && parent->inodesFromEntries && !mountPoint) {
        place.device = parent->device;
        place.inodesFromEntries = true;
        return place;
    }
    struct stat self {};
    if (::fstat(fd, &self) == 0) {
        place.device = quint64(self.st_dev);
        if (out) {
            out->identity = identityOf(quint64(self.st_dev), quint64(self.st_ino));
            // A change within a second before the reading could share its time with one just
            // after it: only a folder left alone for longer gets a stamp. The system takes
            // change times from its coarse clock: one in the clock's present tick could be
            // shared by a change just after the reading, one before it cannot.
            timespec now {};
            timespec tick {};
            ::clock_gettime(CLOCK_REALTIME, &now);
            ::clock_gettime(CLOCK_REALTIME_COARSE, &tick);
            if (nanoseconds(self.st_mtim) < nanoseconds(now) - 1000000000 && nanoseconds(self.st_ctim) < nanoseconds(tick)
                && keepsExactFolderTimes(fd))
                out->stamp = {quint64(self.st_dev), quint64(self.st_ino), nanoseconds(self.st_mtim), nanoseconds(self.st_ctim), true};
        }
    }
    // Trusted only where the path is the folder's real one, so the mount table speaks of it: a
    // mount point, or the first folder a walk holds open if no link is on its path. A folder
    // opened by its path again further down (its parent let go) is not checked again.
    const bool first = !parent && m_places.empty();
    if (m_keepPlaces && !m_mounts.empty() && (mountPoint || first)) {
        QByteArray type;
        if (mountPoint) {
            type = mount->second;
        } else {
            for (const auto &[point, pointType] : m_mounts) {
                if (Paths::isSameOrInside(path, point))
                    type = pointType; // sorted: the innermost comes last
            }
        }
        bool real = !first;
        if (first) {
            char *resolved = ::realpath(NameList::encode(path).constData(), nullptr);
            real = resolved && NameList::decode(QByteArrayView(resolved)) == path;
            std::free(resolved);
        }
        place.inodesFromEntries = givesOwnInode(type) && real;
    }
    return place;
}

bool FolderReader::read(const QString &path, FolderContents &out, QString *error)
{
    out = {};
    int fd = -1;
    const Place *parent = openFolder(path, &fd);
    if (fd < 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    Place place = placeOf(path, fd, parent, &out);

    const bool complete = forEachEntry(fd, [&](const char *name, unsigned char type, quint64 inode) {
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) {
            if (name[1] == 0 && place.inodesFromEntries && out.identity.isEmpty())
                out.identity = identityOf(place.device, inode);
            return;
        }
        // AT_NO_AUTOMOUNT: listing a folder never mounts what an automount point stands for.
        const auto modeOf = [&](bool follow) -> std::optional<mode_t> {
            struct stat st {};
            const int flags = AT_NO_AUTOMOUNT | (follow ? 0 : AT_SYMLINK_NOFOLLOW);
            return ::fstatat(fd, name, &st, flags) == 0 ? std::optional<mode_t>(st.st_mode) : std::nullopt;
        };
        const FolderEntry::Kind kind = FolderEntry::classify(type, modeOf);
        if (type == DT_LNK || type == DT_UNKNOWN)
            out.stamp.valid = false; // what a link is depends on where it leads
        if (kind != FolderEntry::File) {
            out.folders.append(name);
            out.folderLinks.append(kind == FolderEntry::FolderLink);
        } else {
            out.files.append(name);
        }
    });
    const int failure = errno;
    if (out.identity.isEmpty()) { // no "." seen: ask
        struct stat self {};
        if (::fstat(fd, &self) == 0)
            out.identity = identityOf(quint64(self.st_dev), quint64(self.st_ino));
    }
    keep(std::move(place));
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
