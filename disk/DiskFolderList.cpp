// SPDX-License-Identifier: GPL-3.0-or-later
// The folder list over the real file system: the open folder and its subfolders.
#include "DiskFolderList.h"

#include "Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>
#include <QUrl>

#if defined(Q_OS_LINUX)
#include <QSocketNotifier>
#include <sys/inotify.h>

namespace {

// What changes the open folder's entries, its rights, or the folder itself.
constexpr uint32_t WatchedChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

} // namespace
#endif
#if defined(Q_OS_UNIX)
#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#if defined(Q_OS_WIN)
// "c:\", as the drive list writes a drive: the one form, so that paths compare as text.
bool startsWithDrive(const QString &path)
{
    return path.size() >= 3 && path[0] >= u'a' && path[0] <= u'z' && path[1] == u':' && path[2] == u'\\';
}
#endif

// Absolute, native separators, no empty, "." or ".." parts, no trailing separator but at a root.
bool isNormalized(const QString &path)
{
    const QChar sep = QDir::separator();
#if defined(Q_OS_UNIX)
    if (!path.startsWith(sep))
        return false;
#else
    // A drive, or a share ("\\server\share"); "\\x" on its own is relative to the current drive.
    const bool share = path.startsWith(QStringLiteral("\\\\")) && path.indexOf(sep, 2) > 2;
    if (!(startsWithDrive(path) || share) || path.contains(u'/'))
        return false;
#endif
    if (path.size() > 1 && path.endsWith(sep) && !QDir(path).isRoot())
        return false;
    const QChar *c = path.constData();
    const qsizetype size = path.size();
    for (qsizetype i = path.indexOf(sep) + 1; i < size; ++i) {
        if (c[i - 1] != sep)
            continue;
        // A part begins here: it may be neither empty, "." nor "..".
        if (c[i] == sep)
            return false;
        if (c[i] == u'.') {
            const bool dot = i + 1 == size || c[i + 1] == sep;
            const bool dots = c[i + 1] == u'.' && (i + 2 == size || c[i + 2] == sep);
            if (dot || (i + 1 < size && dots))
                return false;
        }
    }
    return true;
}

// `path` is `near` itself, a folder above it, or one name below it; `near` being normalized,
// so is `path`. This is how a walk moves, and it costs one comparison of the two paths.
bool isNearNormalized(const QString &path, const QString &near)
{
    const QChar sep = QDir::separator();
    if (near.isEmpty())
        return false;
    if (Paths::isSameOrInside(near, path, sep))
        return !path.endsWith(sep) || path.size() == 1 || QDir(path).isRoot();
    if (!Paths::isInside(path, near, sep))
        return false;
    const QStringView name = QStringView(path).sliced(near.size() + (near.endsWith(sep) ? 0 : 1));
    return !name.isEmpty() && !name.contains(sep) && name != u"." && name != u"..";
}

} // namespace

DiskFolderList::DiskFolderList(FolderCache &cache, QObject *parent)
    : QObject(parent), m_cache(cache)
{
}

DiskFolderList::~DiskFolderList()
{
    watchDisk(false);
}

QString DiskFolderList::normalized(const QString &path, const QString &near)
{
    if (path.isEmpty())
        return {};
    if (isNearNormalized(path, near) || isNormalized(path))
        return path; // the common case inside a walk: a path this list gave out

#if defined(Q_OS_UNIX)
    // QDir would take the current folder's name lossily, and a name beginning with a colon for
    // one of Qt's resources.
    QString clean = QDir::cleanPath(path.startsWith(u'/') ? path : currentPath() + u'/' + path);
#else
    QString clean = QDir::cleanPath(QDir(path).absolutePath());
#endif
#if defined(Q_OS_WIN)
    // Rooted but on no drive ("\windows"): on the current one, as Windows takes it.
    if (clean.startsWith(u'/') && !clean.startsWith(QStringLiteral("//")))
        clean.prepend(QDir::currentPath().left(2));
#endif
    // Nothing is above the root, though cleanPath keeps a leading "/.." ("c:/.." on Windows).
    const qsizetype root = clean.size() >= 3 && clean[1] == u':' && clean[2] == u'/' ? 3 : 1;
    while (clean.mid(root - 1, 3) == u"/.." && (clean.size() == root + 2 || clean[root + 2] == u'/'))
        clean.remove(root, clean.size() == root + 2 ? 2 : 3);
#if defined(Q_OS_WIN)
    if (clean.size() >= 2 && clean[1] == u':')
        clean[0] = clean[0].toLower();
#endif
    return QDir::toNativeSeparators(clean);
}

QString DiskFolderList::fromBytes(QByteArrayView path)
{
#if defined(Q_OS_UNIX)
    return NameList::decode(path);
#else
    return QString::fromLocal8Bit(path);
#endif
}

QString DiskFolderList::currentPath()
{
#if defined(Q_OS_UNIX)
    // Any depth: getcwd says when its buffer is too small.
    QByteArray buffer(PATH_MAX, Qt::Uninitialized);
    while (!::getcwd(buffer.data(), size_t(buffer.size()))) {
        if (errno != ERANGE)
            return QDir::currentPath();
        buffer.resize(buffer.size() * 2);
    }
    return fromBytes(QByteArrayView(buffer.constData()));
#else
    return QDir::currentPath();
#endif
}

QString DiskFolderList::folderFor(const QString &path)
{
#if defined(Q_OS_UNIX)
    struct stat st {};
    if (::stat(NameList::encode(path).constData(), &st) != 0 || S_ISDIR(st.st_mode))
        return path;
    const QString whole = normalized(path);
    const QStringView parent = Paths::parentOf(whole);
    return parent.isEmpty() ? whole : parent.toString();
#else
    const QFileInfo named(path);
    return named.isDir() || !named.exists() ? path : named.absolutePath();
#endif
}

QString DiskFolderList::fromLocalUrl(const QUrl &url)
{
#if defined(Q_OS_UNIX)
    // The URL's path percent-encodes the name's bytes: decoded as bytes, not as UTF-8.
    return fromBytes(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
#else
    return url.toLocalFile();
#endif
}

bool DiskFolderList::SetPath(const QString &path)
{
    const QString target = normalized(path, m_path);
    // Watched before it is read, so that a change just after the reading is seen too.
    const bool watch = m_settle && !m_cache.isHeld();
    if (watch)
        watchFolder(target);
    QString error;
    FolderCache::Contents contents = m_cache.read(target, true, &error);
    if (!contents) {
        m_error = target.isEmpty() ? QStringLiteral("No folder was given") : error;
        if (watch)
            watchFolder(m_path);
        return false;
    }
    m_error.clear();
    const bool moved = target != m_path || contents != m_contents;
    m_path = target;
    m_contents = std::move(contents);
    if (moved)
        emit changed();
    return true;
}

bool DiskFolderList::Refresh()
{
    return SetPath(m_path);
}

void DiskFolderList::watchDisk(bool on)
{
    if (!on) {
        delete m_watcher;
        delete m_settle;
        m_watcher = nullptr;
        m_settle = nullptr;
        m_watched.clear();
#if defined(Q_OS_LINUX)
        if (m_inotify >= 0)
            ::close(m_inotify);
        m_inotify = -1;
        m_watch = -1;
#endif
        return;
    }
    if (m_settle)
        return;
    m_settle = new QTimer(this);
#if defined(Q_OS_WIN)
    // Windows keeps a folder watched for changes, and every folder above it, from being removed
    // or renamed: the open folder's time is asked for instead, a few times a second.
    m_settle->setInterval(500);
    connect(m_settle, &QTimer::timeout, this, [this] {
        if (!m_cache.isHeld() && FolderReader::entriesTime(m_path) != m_watchedTime)
            followChange();
    });
    m_settle->start();
#else
    m_settle->setSingleShot(true);
    m_settle->setInterval(100);
    connect(m_settle, &QTimer::timeout, this, &DiskFolderList::followChange);
#if defined(Q_OS_LINUX)
    // Watched by its bytes: QFileSystemWatcher takes a path as text and could not name a folder
    // whose name is not valid UTF-8.
    m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_inotify >= 0) {
        auto *notifier = new QSocketNotifier(m_inotify, QSocketNotifier::Read, m_settle);
        connect(notifier, &QSocketNotifier::activated, m_settle, [this] {
            alignas(inotify_event) char events[4096];
            bool changed = false;
            bool gone = false;
            for (ssize_t got; (got = ::read(m_inotify, events, sizeof events)) > 0;) {
                for (ssize_t at = 0; at < got;) {
                    const auto *event = reinterpret_cast<const inotify_event *>(events + at);
                    // Only the open folder's own changes: a watch let go says so too (IN_IGNORED).
                    if (event->wd == m_watch) {
                        changed = changed || (event->mask & WatchedChanges);
                        gone = gone || (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED));
                    }
                    at += ssize_t(sizeof(inotify_event) + event->len);
                }
            }
            if (gone) {
                // The folder watched has left its place: the one found there when the lists
                // read again is watched afresh.
                ::inotify_rm_watch(m_inotify, m_watch);
                m_watch = -1;
                m_watched.clear();
            }
            if (changed)
                m_settle->start();
        });
    }
#else
    m_watcher = new QFileSystemWatcher(this);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_settle, qOverload<>(&QTimer::start));
#endif
#endif
    watchFolder(m_path);
}

void DiskFolderList::watchFolder(const QString &path)
{
#if defined(Q_OS_WIN)
    m_watched = path;
    m_watchedTime = FolderReader::entriesTime(path);
#else
    if (m_watched == path)
        return;
#if defined(Q_OS_LINUX)
    if (m_inotify < 0)
        return;
    if (m_watch >= 0)
        ::inotify_rm_watch(m_inotify, m_watch);
    m_watched = path;
    m_watch = path.isEmpty() ? -1 : ::inotify_add_watch(m_inotify, NameList::encode(path).constData(), WatchedChanges | IN_ONLYDIR);
#else
    if (!m_watched.isEmpty())
        m_watcher->removePath(m_watched);
    m_watched = path;
    if (!path.isEmpty())
        m_watcher->addPath(path);
#endif
#endif
}


void DiskFolderList::followChange()
{
    if (m_cache.isHeld())
        return; // a walk reads what it lists; the window reads again when it ends
    if (Refresh())
        return;
    for (QString up = Paths::parentOf(m_path).toString(); !up.isEmpty(); up = Paths::parentOf(up).toString()) {
        if (SetPath(up))
            return;
    }
}

qsizetype DiskFolderList::ListCount() const
{
    return m_contents ? m_contents->folders.size() : 0;
}

QString DiskFolderList::List(qsizetype i) const
{
    // Put together in one string: a walk asks for every subfolder's path.
    const QString name = m_contents->folders.at(i);
    const QChar separator = QDir::separator();
    const bool joined = m_path.endsWith(separator);
    QString path;
    path.reserve(m_path.size() + (joined ? 0 : 1) + name.size());
    path.append(m_path);
    if (!joined)
        path.append(separator);
    return path.append(name);
}

bool DiskFolderList::ListIsLink(qsizetype i) const
{
    return m_contents->folderLinks.at(i);
}

QString DiskFolderList::RealPath() const
{
    const QString real = m_cache.realPath(m_path);
    return real.isEmpty() ? real : normalized(real);
}

QString DiskFolderList::ListRealPath(qsizetype i) const
{
    const QString real = m_cache.realPath(List(i));
    return real.isEmpty() ? real : normalized(real);
}

QByteArray DiskFolderList::FileSystem() const
{
    return m_path.isEmpty() ? QByteArray() : m_cache.fileSystem(m_path, {});
}

QByteArray DiskFolderList::ListFileSystem(qsizetype i) const
{
    return m_cache.fileSystem(m_path, m_contents->folders.raw(i));
}

QByteArray DiskFolderList::Identity() const
{
    if (!m_contents)
        return NameList::encode(m_path);
    if (m_identityOf != m_contents) {
        m_identity = FolderReader::identity(m_path, *m_contents);
        m_identityOf = m_contents;
    }
    return m_identity.isEmpty() ? NameList::encode(m_path) : m_identity;
}

bool DiskFolderList::FoldersRepeatWithoutLinks() const
{
    // Where the mount table shows the open folder's file system mounted more than once.
    return !m_contents || m_cache.mayRepeat(*m_contents);
}

QByteArray DiskFolderList::RawName(qsizetype i) const
{
    return m_contents->folders.raw(i).toByteArray();
}

EntryFacts DiskFolderList::Facts(qsizetype i) const
{
    return m_cache.facts(m_path, m_contents->folders.raw(i));
}
