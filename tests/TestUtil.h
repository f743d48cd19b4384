// Small helpers shared by the tests: reading files whole, and building scratch trees.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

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

} // namespace TestUtil
