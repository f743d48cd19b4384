// SPDX-License-Identifier: GPL-3.0-or-later
// Small helpers shared by the tests: reading files whole, and building scratch trees.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#if defined(Q_OS_UNIX)
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <ctime>
#include <unistd.h>
#else
#include <windows.h>
#endif

namespace TestUtil {

// Serves the event loop until the window's listing has ended (a tree's walk runs on a thread
// of its own); false when it has not within a minute.
template<typename Window>
bool listingEnded(const Window &window)
{
    const QDeadlineTimer deadline(60000);
    while (window.isWalking() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return !window.isWalking();
}

// A path in the lists' own form: native separators, and on Windows the drive as "c:\".
inline QString native(const QString &path)
{
    QString shown = QDir::toNativeSeparators(path);
#if defined(Q_OS_WIN)
    if (shown.size() >= 2 && shown[1] == u':')
        shown[0] = shown[0].toLower();
#endif
    return shown;
}

// Running under Wine rather than Windows: some of Windows' file system is not there.
inline bool isWine()
{
#if defined(Q_OS_WIN)
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
#else
    return false;
#endif
}

// A symbolic link, to a folder or a file; false where the system cannot make one (Wine 8, or
// Windows without the right to). QFile::link makes a shortcut file on Windows, not a link.
inline bool makeLink(const QString &target, const QString &link)
{
#if defined(Q_OS_WIN)
    const DWORD kind = QFileInfo(target).isDir() ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0;
    return CreateSymbolicLinkW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(link).utf16()),
                               reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(target).utf16()),
                               kind | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)
        && QFileInfo(link).isSymLink();
#else
    return QFile::link(target, link);
#endif
}

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeFile(const QString &path, const QByteArray &bytes = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Lines joined with CR LF, each one ended by it.
inline QByteArray lines(const QStringList &texts)
{
    QByteArray out;
    for (const QString &text : texts)
        out += text.toUtf8() + "\r\n";
    return out;
}

inline QString rule()
{
    return QString(95, u'-');
}

// The four lines around a section: head (title, rule) and tail (blank, rule).
inline QStringList section(const QString &title, const QStringList &items)
{
    return QStringList{u' ' + title, u' ' + rule()} + items + QStringList{QStringLiteral(" "), u' ' + rule()};
}

#if defined(Q_OS_LINUX)
// Waits until the system's coarse clock, which change times come from, has passed the path's
// change time: a folder read after that can be shown unchanged by its times.
inline bool waitPastChangeTime(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    const auto ns = [](const timespec &t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; };
    for (int tries = 0; tries < 1000; ++tries) {
        timespec tick {};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &tick);
        if (ns(tick) > ns(st.st_ctim))
            return true;
        const timespec pause {0, 1000000};
        ::nanosleep(&pause, nullptr);
    }
    return false;
}
#endif

#if defined(Q_OS_UNIX)
// Removes a tree by the bytes of its names: QDir cannot remove a name that is not valid in
// the locale's encoding, so QTemporaryDir would leave such a tree behind.
inline void removeTree(const QByteArray &path)
{
    if (DIR *dir = ::opendir(path.constData())) {
        while (const dirent *entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name == "." || name == "..")
                continue;
            const QByteArray child = path + '/' + name;
            struct stat st {};
            if (::lstat(child.constData(), &st) == 0 && S_ISDIR(st.st_mode))
                removeTree(child);
            else
                ::unlink(child.constData());
        }
        ::closedir(dir);
    }
    ::rmdir(path.constData());
}

// A scratch folder for trees too deep for QDir to remove: rm takes any depth.
class DeepTemporaryDir : public QTemporaryDir
{
public:
    DeepTemporaryDir() { setAutoRemove(false); }
    ~DeepTemporaryDir()
    {
        if (isValid())
            QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), path()});
    }
    DeepTemporaryDir(const DeepTemporaryDir &) = delete;
    DeepTemporaryDir &operator=(const DeepTemporaryDir &) = delete;
};

// Makes a chain of `depth` folders, each named `name`, below `top`, each made relative to the
// one above it (so past the longest path the system takes), with a file "f.txt" of `level`
// bytes in each folder whose depth is in `levels`. Returns the deepest folder's path, empty on
// a failure.
inline QByteArray makeChain(const QByteArray &top, int depth, const char *name, const QList<int> &levels = {})
{
    int fd = ::open(top.constData(), O_RDONLY | O_DIRECTORY);
    QByteArray path = top;
    for (int level = 1; level <= depth && fd >= 0; ++level) {
        const int next = ::mkdirat(fd, name, 0755) == 0 ? ::openat(fd, name, O_RDONLY | O_DIRECTORY) : -1;
        ::close(fd);
        fd = next;
        path += '/';
        path += name;
        if (fd >= 0 && levels.contains(level)) {
            const QByteArray bytes(level, 'x');
            const int out = ::openat(fd, "f.txt", O_CREAT | O_WRONLY, 0644);
            const bool written = out >= 0 && ::write(out, bytes.constData(), size_t(bytes.size())) == bytes.size();
            if (out >= 0)
                ::close(out);
            if (!written)
                return {};
        }
    }
    if (fd < 0)
        return {};
    ::close(fd);
    return path;
}

// Declared after the QTemporaryDir it names, it removes that tree first.
struct RemovedAtEnd
{
    QByteArray path;
    ~RemovedAtEnd() { removeTree(path); }
};
#endif

} // namespace TestUtil
