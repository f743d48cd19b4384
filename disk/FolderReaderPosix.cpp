// SPDX-License-Identifier: GPL-3.0-or-later
// Reads one folder on POSIX systems: getdents64 (Linux) or readdir, using the entry type the
// folder gives, with a stat only where the type is unknown or a link.
#include "FolderReader.h"

#include "FileSystemTraits.h"
#include "MountTable.h"
#include "Paths.h"

#include <QDir>
#include <QHash>
#include <QVarLengthArray>

#include <algorithm>
#include <limits>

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
// Linux: getdents64 straight into a buffer on the stack, with none of a DIR's extra calls. Where
// `endMarked` is given (the file system's trait), an end seen in the entries saves the last call
// and sets it; the folder's position is then its end, and another call reads on from there.
template<typename Entry>
bool forEachEntry(int fd, Entry entry, bool *endMarked = nullptr)
{
#if defined(Q_OS_LINUX)
    alignas(8) char buffer[32 * 1024];
    for (;;) {
        const long got = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
        if (got < 0)
            return false;
        if (got == 0) {
            if (endMarked)
                *endMarked = false;
            return true;
        }
        off64_t next = 0;
        for (long at = 0; at < got;) {
            const auto *d = reinterpret_cast<const linux_dirent64_head *>(buffer + at);
            entry(buffer + at + DirentNameOffset, d->d_type, quint64(d->d_ino));
            next = d->d_off;
            at += d->d_reclen;
        }
        if (endMarked && *endMarked && next == std::numeric_limits<off64_t>::max())
            return true;
    }
#else
    if (endMarked)
        *endMarked = false;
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

// A folder's own name in the system's bytes, ended by a zero, on the stack: asked once a reading.
using LeafBytes = QVarLengthArray<char, 256>;

void encodeLeaf(QStringView leaf, LeafBytes *bytes)
{
    bytes->resize(leaf.size());
    char *out = bytes->data();
    for (const QChar c : leaf) {
        if (c.unicode() >= 0x80) {
            const QByteArray encoded = NameList::encode(leaf);
            bytes->resize(encoded.size());
            std::memcpy(bytes->data(), encoded.constData(), std::size_t(encoded.size()));
            break;
        }
        *out++ = char(c.unicode());
    }
    bytes->append('\0');
}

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

// A folder held open. Once kept it no longer changes: readers on other threads may open its
// subfolders inside it at the same time.
struct FolderReader::Place
{
    QString path;
    int fd;
    quint64 device;
    quint64 inode;
    FileSystemTraits traits;
    // The inodes its entries gave for its plain subfolders, by a hash of the name, sorted:
    // a subfolder whose "." says otherwise is a mount point (or was replaced).
    std::vector<std::pair<std::size_t, quint64>> subfolders;
};

// What the reader keeps between readings: the folders held open on the way down a walk, each
// inside the one before it, and the mount table read when the walk began.
struct FolderReader::State
{
    using Place = FolderReader::Place;

    // The folder's parent when the folder is opened relative to it, its name in `leaf`; else
    // null. `bytes`, when given, are the path's own: nothing is encoded again.
    const Place *openFolder(const QString &path, const QByteArray &bytes, int *fd, LeafBytes *leaf);
    // Opens a folder from the nearest one held open above it, a part at a time where its path
    // is too long for one call.
    int openNear(const QString &path) const;
    void forgetAsked();
    void keep(Place place);
    Place placeOf(const QString &path, int fd, const Place *parent, FolderContents *out);

    // Read when a walk first asks, not when it begins: a walk of one folder asks nothing.
    // Outside a walk the table is empty.
    const MountTable &mountTable()
    {
        if (keepPlaces && !mountsRead) {
            mounts = MountTable::read();
            mountsRead = true;
        }
        return mounts;
    }

    bool keepPlaces = false;
    std::vector<std::shared_ptr<Place>> places;
    MountTable mounts;
    bool mountsRead = false;
    // The folder last asked about whose path is too long for one call; it stays open until the
    // next reading.
    QString askedPath;
    int askedFd = -1;
    // A reading's plain subfolders as they come, kept from one reading to the next: the place
    // then takes them in one allocation.
    std::vector<std::pair<std::size_t, quint64>> subfolders;
};

FolderReader::FolderReader() : m_state(std::make_unique<State>()) {}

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

qint64 FolderReader::entriesTime(const QString &path)
{
    struct stat st {};
    if (::stat(NameList::encode(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return -1;
    return nanoseconds(st.st_mtim);
}

void FolderReader::keepPlaces(bool keep)
{
    State &state = *m_state;
    state.keepPlaces = keep;
    state.forgetAsked();
    state.mounts = {}; // each walk reads the table anew, once it is asked
    state.mountsRead = false;
    if (!keep)
        state.places.clear();
}

bool FolderReader::mayRepeat(const FolderContents &contents) const
{
    // Outside a walk there is no table to ask: the walk that asks is told it may.
    if (!m_state->keepPlaces || contents.identity.size() != 2 * sizeof(quint64))
        return true;
    const MountTable &mounts = m_state->mountTable();
    if (mounts.isEmpty())
        return true;
    quint64 device = 0;
    std::memcpy(&device, contents.identity.constData(), sizeof device);
    return mounts.mountedMoreThanOnce(device);
}

namespace {

// Opens a folder by its whole path; one longer than the system takes (PATH_MAX) a part at a
// time from `from`, an open folder above it at `fromPath`, or from the root. `bytes`, when
// given, are the path's own.
int openByPath(const QString &path, int from, const QString &fromPath, const QByteArray &bytes = {})
{
    const QByteArray whole = bytes.isEmpty() ? NameList::encode(path) : bytes;
    const int fd = ::open(whole.constData(), FolderFlags);
    if (fd >= 0 || errno != ENAMETOOLONG)
        return fd;
    qsizetype at = 0;
    int dir = -1;
    if (from >= 0 && Paths::isInside(path, fromPath)) {
        dir = ::dup(from);
        at = NameList::encode(Paths::withSeparator(fromPath)).size();
    } else {
        dir = ::open("/", FolderFlags);
        at = 1;
    }
    while (dir >= 0 && at < whole.size()) {
        qsizetype end = whole.indexOf('/', at);
        if (end < 0)
            end = whole.size();
        const QByteArray part = whole.sliced(at, end - at);
        const int next = ::openat(dir, part.constData(), FolderFlags);
        const int failure = errno;
        ::close(dir);
        dir = next;
        errno = failure;
        at = end + 1;
    }
    return dir;
}

// Where an open folder is, found by climbing ".." to the root and naming each folder in the
// one above it, as getcwd does: for a path longer than realpath resolves.
QByteArray climbedPath(int fd)
{
    struct stat self {};
    int here = ::dup(fd);
    if (here < 0 || ::fstat(here, &self) != 0) {
        if (here >= 0)
            ::close(here);
        return {};
    }
    std::vector<QByteArray> names;
    for (;;) {
        const int up = ::openat(here, "..", FolderFlags);
        struct stat above {};
        if (up < 0 || ::fstat(up, &above) != 0) {
            if (up >= 0)
                ::close(up);
            ::close(here);
            return {};
        }
        ::close(here);
        if (above.st_dev == self.st_dev && above.st_ino == self.st_ino) {
            ::close(up);
            break; // the root is its own parent
        }
        // The entry's inode names the folder, but where a file system is mounted on it the
        // entry gives the inode below the mount: every candidate is asked with a stat.
        const bool crossing = above.st_dev != self.st_dev;
        QByteArray name;
        for (const bool everyEntry : {false, true}) {
            forEachEntry(up, [&](const char *entry, unsigned char type, quint64 inode) {
                if (!name.isEmpty() || (entry[0] == '.' && (entry[1] == 0 || (entry[1] == '.' && entry[2] == 0))))
                    return;
                if (type != DT_DIR && type != DT_UNKNOWN)
                    return;
                if (!everyEntry && !crossing && inode != quint64(self.st_ino))
                    return;
                struct stat st {};
                if (::fstatat(up, entry, &st, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) == 0 && st.st_dev == self.st_dev
                    && st.st_ino == self.st_ino)
                    name = entry;
            });
            if (!name.isEmpty() || crossing || ::lseek(up, 0, SEEK_SET) != 0)
                break;
        }
        if (name.isEmpty()) {
            ::close(up);
            return {};
        }
        names.push_back(name);
        here = up;
        self = above;
    }
    QByteArray path;
    for (auto name = names.rbegin(); name != names.rend(); ++name)
        path.append('/').append(*name);
    return path.isEmpty() ? QByteArray("/") : path;
}

} // namespace

int FolderReader::State::openNear(const QString &path) const
{
    for (auto place = places.rbegin(); place != places.rend(); ++place) {
        if (Paths::isInside(path, (*place)->path))
            return openByPath(path, (*place)->fd, (*place)->path);
    }
    return openByPath(path, -1, QString());
}

void FolderReader::State::forgetAsked()
{
    if (askedFd >= 0)
        ::close(askedFd);
    askedFd = -1;
    askedPath.clear();
}

QString FolderReader::realPath(const QString &path) const
{
    if (char *resolved = ::realpath(NameList::encode(path).constData(), nullptr)) {
        const QString real = NameList::decode(QByteArrayView(resolved));
        std::free(resolved);
        return real;
    }
    if (errno != ENAMETOOLONG)
        return {};
    const int fd = m_state->openNear(path);
    if (fd < 0)
        return {};
    const QByteArray real = climbedPath(fd);
    ::close(fd);
    return real.isEmpty() ? QString() : NameList::decode(real);
}

// Relative to the parent when the parent is held open; otherwise by the whole path.
const FolderReader::State::Place *FolderReader::State::openFolder(const QString &path, const QByteArray &bytes, int *fd,
                                                                  LeafBytes *leaf)
{
    const QStringView parent = Paths::parentOf(path);
    while (!places.empty() && !Paths::isInside(path, places.back()->path))
        places.pop_back();
    const int aboveFd = places.empty() ? -1 : places.back()->fd;
    const QString abovePath = places.empty() ? QString() : places.back()->path;
    if ((places.empty() || parent.size() != places.back()->path.size()) && keepPlaces && !parent.isEmpty()) {
        // In a walk, the parent held open serves the folders beside this one too.
        const QString parentPath = parent.toString();
        const int parentFd = openByPath(parentPath, aboveFd, abovePath);
        if (parentFd >= 0)
            keep(placeOf(parentPath, parentFd, nullptr, nullptr));
    }
    if (places.empty() || parent.size() != places.back()->path.size()) {
        *fd = openByPath(path, places.empty() ? aboveFd : places.back()->fd, places.empty() ? abovePath : places.back()->path,
                         bytes);
        return nullptr;
    }
    const qsizetype slash = bytes.lastIndexOf('/');
    if (slash >= 0 && slash + 1 < bytes.size()) {
        const qsizetype size = bytes.size() - slash - 1;
        leaf->resize(size + 1);
        std::memcpy(leaf->data(), bytes.constData() + slash + 1, std::size_t(size));
        (*leaf)[size] = '\0';
    } else {
        encodeLeaf(QStringView(path).sliced(parent.size() + (parent.endsWith(QDir::separator()) ? 0 : 1)), leaf);
    }
    // A link leads anywhere: only a plain subfolder counts as inside its parent.
    *fd = ::openat(places.back()->fd, leaf->constData(), FolderFlags | O_NOFOLLOW);
    if (*fd >= 0)
        return places.back().get();
    if (errno == ELOOP || errno == ENOTDIR)
        *fd = ::openat(places.back()->fd, leaf->constData(), FolderFlags);
    return nullptr;
}

void FolderReader::State::keep(Place place)
{
    if (!keepPlaces) {
        ::close(place.fd);
        return;
    }
    if (places.size() == MostPlaces) {
        // A folder halfway up is opened again if the walk comes back to it.
        places.erase(places.begin() + MostPlaces / 2);
    }
    // One allocation for the place and its count.
    struct Closing : Place
    {
        explicit Closing(Place &&place) : Place(std::move(place)) {}
        Closing(const Closing &) = delete;
        Closing &operator=(const Closing &) = delete;
        ~Closing() { ::close(fd); }
    };
    places.push_back(std::make_shared<Closing>(std::move(place)));
}

// Inside its parent's file system a folder's identity is the parent's device and the inode of
// its own "." entry: no stat for each folder of a walk. That is trusted only where the inode
// the parent's entry gave is the one "." gives, and ".." gives the parent's: a file system
// mounted on the folder since (or one the table names at its path) shows other inodes. The
// rest (a mount point, a folder reached by a link or by its whole path, file systems that do
// not give their own inode with ".") is asked with fstat, which also gives its stamp.
FolderReader::State::Place FolderReader::State::placeOf(const QString &path, int fd, const Place *parent, FolderContents *out)
{
    Place place{path, fd, 0, 0, {}, {}};
    if (parent && parent->traits.ownInodeWithDot && !mountTable().at(path)) {
        place.device = parent->device;
        place.traits = parent->traits;
        return place; // trusted or not once its "." and ".." are read
    }
    struct stat self {};
    if (::fstat(fd, &self) != 0)
        return place;
    place.device = quint64(self.st_dev);
    place.inode = quint64(self.st_ino);
    // In the parent's file system, the parent's traits; a file system of its own is asked.
    place.traits = parent && parent->device == place.device ? parent->traits : FileSystemTraitsTable::ofFolder(fd);
    if (out) {
        out->identity = identityOf(place.device, place.inode);
        // A change within a second before the reading could share its time with one just
        // after it: only a folder left alone for longer gets a stamp. The system takes
        // change times from its coarse clock: one in the clock's present tick could be
        // shared by a change just after the reading, one before it cannot.
        timespec now {};
        timespec tick {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        ::clock_gettime(CLOCK_REALTIME_COARSE, &tick);
        if (nanoseconds(self.st_mtim) < nanoseconds(now) - 1000000000 && nanoseconds(self.st_ctim) < nanoseconds(tick)
            && place.traits.exactFolderTimes)
            out->stamp = {place.device, place.inode, nanoseconds(self.st_mtim), nanoseconds(self.st_ctim), true};
    }
    return place;
}

FolderReader::Held FolderReader::held(const QString &path) const
{
    const auto &places = m_state->places;
    return !places.empty() && places.back()->path == path ? places.back() : nullptr;
}

bool FolderReader::read(const QString &path, FolderContents &out, QString *error, const Held &parent, const QByteArray &bytes)
{
    State &state = *m_state;
    auto &places = state.places;
    if (parent && state.keepPlaces && (places.empty() || places.back() != parent)) {
        // The parent alone: many readers at once, each holding a whole chain of folders
        // above it, would hold far more open than the system allows a process.
        places.clear();
        places.push_back(std::const_pointer_cast<Place>(parent));
    }
    return read(path, out, error, bytes);
}

bool FolderReader::read(const QString &path, FolderContents &out, QString *error, const QByteArray &bytes)
{
    State &state = *m_state;
    state.forgetAsked();
    out = {};
    int fd = -1;
    LeafBytes leaf;
    const State::Place *parent = state.openFolder(path, bytes, &fd, &leaf);
    if (fd < 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    State::Place place = state.placeOf(path, fd, parent, &out);
    const bool fromEntries = out.identity.isEmpty() && place.traits.ownInodeWithDot && parent;
    // What the parent's entry said of this folder, if it said one thing.
    quint64 expected = 0;
    if (fromEntries) {
        const std::size_t key = qHash(QByteArrayView(leaf.constData(), leaf.size() - 1));
        const auto &known = parent->subfolders;
        auto it = std::lower_bound(known.begin(), known.end(), std::pair<std::size_t, quint64>(key, 0));
        if (it != known.end() && it->first == key && (it + 1 == known.end() || (it + 1)->first != key))
            expected = it->second;
    }
    const quint64 parentInode = parent ? parent->inode : 0;
    quint64 dot = 0, dotDot = 0;
    const bool keepSubfolders = state.keepPlaces && place.traits.ownInodeWithDot;
    state.subfolders.clear();

    const auto onEntry = [&](const char *name, unsigned char type, quint64 inode) {
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) {
            (name[1] == 0 ? dot : dotDot) = inode;
            return;
        }
        // AT_NO_AUTOMOUNT: listing a folder never mounts what an automount point stands for.
        const auto modeOf = [&](bool follow) -> std::optional<mode_t> {
            struct stat st {};
            const int flags = AT_NO_AUTOMOUNT | (follow ? 0 : AT_SYMLINK_NOFOLLOW);
            return ::fstatat(fd, name, &st, flags) == 0 ? std::optional<mode_t>(st.st_mode) : std::nullopt;
        };
        // Most entries say what they are: only links and the unknown are asked about.
        const FolderEntry::Kind kind = type == DT_DIR ? FolderEntry::Folder
            : type != DT_LNK && type != DT_UNKNOWN    ? FolderEntry::File
                                                      : FolderEntry::classify(type, modeOf);
        if (type == DT_LNK || type == DT_UNKNOWN)
            out.stamp.valid = false; // what a link is depends on where it leads
        if (kind != FolderEntry::File) {
            out.folders.append(name);
            out.folderLinks.append(kind == FolderEntry::FolderLink);
            if (keepSubfolders && kind == FolderEntry::Folder)
                state.subfolders.emplace_back(qHash(QByteArrayView(name)), inode);
        } else {
            out.files.append(name);
        }
    };
    bool endMarked = place.traits.endMarkedInEntries;
    bool complete = forEachEntry(fd, onEntry, &endMarked);
    int failure = errno;
    if (fromEntries && dot != 0 && dot == expected && dotDot == parentInode) {
        place.inode = dot;
        out.identity = identityOf(place.device, dot);
    } else if (out.identity.isEmpty()) {
        // Mounted on since the parent was read, or no "." seen: ask.
        struct stat self {};
        if (::fstat(fd, &self) == 0) {
            place.device = quint64(self.st_dev);
            place.inode = quint64(self.st_ino);
            place.traits = FileSystemTraitsTable::ofFolder(fd);
            out.identity = identityOf(place.device, place.inode);
        }
        if (complete && endMarked && !place.traits.endMarkedInEntries) {
            // The end was taken from the parent's file system: this one is asked to the last.
            complete = forEachEntry(fd, onEntry);
            failure = errno;
        }
    } else if (place.inode == 0) {
        place.inode = dot;
    }
    std::sort(state.subfolders.begin(), state.subfolders.end());
    place.subfolders.assign(state.subfolders.cbegin(), state.subfolders.cend());
    state.subfolders.clear();
    state.keep(std::move(place));
    if (!complete) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(failure));
        out = {};
        return false;
    }
    sortContents(out);
    return true;
}

namespace {

EntryFacts factsOf(const struct stat &st)
{
    return {true, S_ISDIR(st.st_mode) ? -1 : qint64(st.st_size), qint64(st.st_mtime)};
}

} // namespace

EntryFacts FolderReader::facts(const Held &folder, QByteArrayView name)
{
    const QByteArray leaf = name.toByteArray();
    struct stat st {};
    if (::fstatat(folder->fd, leaf.constData(), &st, AT_NO_AUTOMOUNT) == 0
        || ::fstatat(folder->fd, leaf.constData(), &st, AT_NO_AUTOMOUNT | AT_SYMLINK_NOFOLLOW) == 0)
        return factsOf(st);
    return {};
}

bool FolderReader::statEntry(const QString &folder, QByteArrayView name, bool linkToo, struct stat *st) const
{
    if (name.isEmpty())
        name = ".";
    int at = AT_FDCWD;
    for (auto place = m_state->places.rbegin(); place != m_state->places.rend(); ++place) {
        if ((*place)->path == folder) {
            at = (*place)->fd;
            break;
        }
    }
    QByteArray path = at == AT_FDCWD ? NameList::encode(Paths::withSeparator(folder)).append(name) : name.toByteArray();
    const auto ask = [&] {
        return ::fstatat(at, path.constData(), st, AT_NO_AUTOMOUNT) == 0
            || (linkToo && ::fstatat(at, path.constData(), st, AT_NO_AUTOMOUNT | AT_SYMLINK_NOFOLLOW) == 0);
    };
    if (ask())
        return true;
    if (at != AT_FDCWD || errno != ENAMETOOLONG)
        return false;
    // The path is too long for one call: the folder is opened a part at a time and kept open
    // for its other entries.
    State &state = *m_state;
    if (state.askedPath != folder) {
        state.forgetAsked();
        state.askedFd = state.openNear(folder);
        state.askedPath = folder;
    }
    at = state.askedFd;
    path = name.toByteArray();
    return at >= 0 && ask();
}

EntryFacts FolderReader::facts(const QString &folder, QByteArrayView name) const
{
    struct stat st {};
    return statEntry(folder, name, true, &st) ? factsOf(st) : EntryFacts{};
}

QByteArray FolderReader::fileSystem(const QString &folder, QByteArrayView name) const
{
    struct stat st {};
    if (!statEntry(folder, name, false, &st))
        return {};
    const quint64 device = quint64(st.st_dev);
    return QByteArray(reinterpret_cast<const char *>(&device), sizeof device);
}
