// SPDX-License-Identifier: GPL-3.0-or-later
// A folder named on the command line, resolved as the system resolves paths.
#include "FolderArgument.h"

#if defined(Q_OS_WIN)
#include <QDir>

#include <windows.h>
#else
#include "DiskFolderList.h"
#include "NameList.h"

#include <QByteArray>
#include <QStringList>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace FolderArgument {

#if !defined(Q_OS_WIN)
namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The folder the program runs in; empty, with the reason, when the system cannot say (it
// was removed): it is not taken for another.
QString currentFolder(QString *error)
{
    QByteArray buffer(PATH_MAX, Qt::Uninitialized);
    while (!::getcwd(buffer.data(), size_t(buffer.size()))) {
        if (errno != ERANGE) {
            *error = systemReason(errno);
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
    return DiskFolderList::fromBytes(QByteArrayView(buffer.constData()));
}

bool isFolder(const QString &path, QString *error)
{
    struct stat st {};
    if (::stat(NameList::encode(path).constData(), &st) != 0) {
        *error = systemReason(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        *error = systemReason(ENOTDIR);
        return false;
    }
    return true;
}

// Where a link leads, every link on the way followed.
QString followed(const QString &path, QString *error)
{
    char *real = ::realpath(NameList::encode(path).constData(), nullptr);
    if (!real) {
        *error = systemReason(errno);
        return {};
    }
    const QString resolved = DiskFolderList::fromBytes(QByteArrayView(real));
    std::free(real);
    return resolved;
}

bool isLink(const QString &path)
{
    struct stat st {};
    return ::lstat(NameList::encode(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

QString resolvePosix(const QString &argument, QString *error)
{
    // The path is kept as given, its links unresolved, but where "." or ".." (or a final
    // slash) stands: there the system asks what is before it, and so does this.
    QString path = argument.startsWith(u'/') ? QStringLiteral("/") : currentFolder(error);
    if (path.isEmpty())
        return {};
    const QStringList parts = argument.split(u'/', Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (part == u"..") {
            if (isLink(path))
                path = followed(path, error);
            if (path.isEmpty() || !isFolder(path, error))
                return {};
            const qsizetype slash = path.lastIndexOf(u'/');
            path.truncate(slash == 0 ? 1 : slash);
        } else if (part == u".") {
            if (!isFolder(path, error))
                return {};
        } else {
            if (!path.endsWith(u'/'))
                path += u'/';
            path += part;
        }
    }
    if (argument.endsWith(u'/') && !isFolder(path, error))
        return {};
    return path;
}

} // namespace
#endif

QString resolve(const QString &argument, QString *error)
{
    QString ignored;
    if (!error)
        error = &ignored;
    error->clear();
#if defined(Q_OS_WIN)
    // A drive letter and a colon alone, or before a relative name, mean that drive's current
    // folder, which only the system knows (cmd keeps one for each drive); Qt takes "z:" for
    // the root.
    if (argument.isEmpty())
        return argument;
    const std::wstring given = QDir::toNativeSeparators(argument).toStdWString();
    DWORD size = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
    // The size asked for counts the terminating null; the length written does not.
    for (int attempt = 0; size > 0 && attempt < 3; ++attempt) {
        std::wstring full(size, L'\0');
        const DWORD written = GetFullPathNameW(given.c_str(), size, full.data(), nullptr);
        if (written == 0)
            break;
        if (written < size) {
            full.resize(written);
            return QString::fromStdWString(full);
        }
        size = written; // the current folder changed in between
    }
    return argument;
#else
    if (argument.isEmpty())
        return argument; // no folder: the lists refuse it with their own words
    return resolvePosix(argument, error);
#endif
}

} // namespace FolderArgument
