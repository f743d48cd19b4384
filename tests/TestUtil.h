// Small helpers shared by the tests: reading files whole, and building scratch trees.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#if defined(Q_OS_UNIX)
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace TestUtil {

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

// Declared after the QTemporaryDir it names, it removes that tree first.
struct RemovedAtEnd
{
    QByteArray path;
    ~RemovedAtEnd() { removeTree(path); }
};
#endif

} // namespace TestUtil
