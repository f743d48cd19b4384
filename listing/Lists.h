// SPDX-License-Identifier: GPL-3.0-or-later
// The folder and file lists as the listings see them; the window supplies the real ones.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>

#include <algorithm>

namespace Listing {

// Printable ASCII, from the space to the tilde, is the same in every encoding the system may
// use: names of it can be written as their bytes, with nothing decoded (FileList::AsciiName).
constexpr bool isPrintableAscii(char c)
{
    return c >= 0x20 && c < 0x7F;
}
inline bool isPrintableAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return isPrintableAscii(c); });
}

} // namespace Listing

// What rows tell of an entry beyond its name.
struct EntryFacts
{
    bool known = false;    // false when the entry could not be asked about (gone, refused)
    qint64 size = -1;      // bytes; -1 for a folder
    qint64 modified = 0;   // last modification, seconds since 1970-01-01 UTC
};

class FolderList
{
public:
    virtual ~FolderList() = default;

    // Full path of the open folder; a root keeps its trailing separator.
    virtual QString Path() const = 0;
    // Opens the list on a folder; false (list unchanged) when it cannot be opened.
    virtual bool SetPath(const QString &path) = 0;
    virtual qsizetype ListCount() const = 0;
    // Full path of subfolder i, 0 <= i < ListCount().
    virtual QString List(qsizetype i) const = 0;

    // Subfolder i is reached through a link: it may lead anywhere, even into the tree it is in.
    virtual bool ListIsLink(qsizetype i) const { Q_UNUSED(i); return false; }
    // Tells two paths to the same folder apart from two folders.
    virtual QByteArray Identity() const { return Path().toUtf8(); }
    // Where the open folder really is, every link on its path followed; empty when unknown.
    virtual QString RealPath() const { return Path(); }
    // The same for subfolder i, asked without opening it (it may refuse to be opened).
    virtual QString ListRealPath(qsizetype i) const { return List(i); }
    // The file system the open folder, and subfolder i (through a link: where it leads), lie
    // on, asked without opening the subfolder; empty when unknown.
    virtual QByteArray FileSystem() const { return {}; }
    virtual QByteArray ListFileSystem(qsizetype i) const { Q_UNUSED(i); return {}; }
    // The open folder may be reached by a second path that passes no link (a bind mount);
    // where it cannot, as on Windows, only links and what lies under them need identities.
    virtual bool FoldersRepeatWithoutLinks() const { return true; }
    virtual QChar Separator() const { return QDir::separator(); }
    virtual QString ErrorString() const { return {}; }
    // Subfolder i's name as the system stores it, and what it knows of the folder.
    virtual QByteArray RawName(qsizetype i) const;
    virtual EntryFacts Facts(qsizetype i) const { Q_UNUSED(i); return {}; }
};

class FileList
{
public:
    virtual ~FileList() = default;

    virtual QString Path() const = 0;
    virtual bool SetPath(const QString &path) = 0;
    virtual QString Pattern() const = 0;
    virtual void SetPattern(const QString &pattern) = 0;
    virtual qsizetype ListCount() const = 0;
    // Name of file i, without its folder.
    virtual QString List(qsizetype i) const = 0;
    // Re-reads the folder so the list matches the disk.
    virtual bool Refresh() = 0;
    // File i's name as the system stores it, and its size and time.
    virtual QByteArray RawName(qsizetype i) const { return List(i).toUtf8(); }
    // File i's name when it is printable ASCII, the same in every encoding the system may use,
    // so that it can be written without decoding; empty otherwise. Valid while the list stays.
    virtual QByteArrayView AsciiName(qsizetype i) const { Q_UNUSED(i); return {}; }
    // File i's name as the system stores it where that is UTF-8 (every system but Windows; a
    // byte of no valid sequence is shown as U+FFFD), so that it can be written without
    // decoding; empty otherwise. Valid while the list stays.
    virtual QByteArrayView Utf8Name(qsizetype i) const { Q_UNUSED(i); return {}; }
    // File i's name as a text listing in UTF-8 writes it (Listing::writeProperCasedUtf8), where
    // a reader thread made it ahead of the walk; empty otherwise, and for names of printable
    // ASCII. Valid while the list stays.
    virtual QByteArrayView CasedUtf8Name(qsizetype i) const { Q_UNUSED(i); return {}; }
    // A walk that writes text items in UTF-8 asks for those names (on); any other walk, not.
    virtual void MakeCasedUtf8Names(bool on) { Q_UNUSED(on); }
    virtual EntryFacts Facts(qsizetype i) const { Q_UNUSED(i); return {}; }
};

inline QByteArray FolderList::RawName(qsizetype i) const
{
    const QString path = List(i);
    return path.sliced(path.lastIndexOf(Separator()) + 1).toUtf8();
}
