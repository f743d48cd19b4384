// SPDX-License-Identifier: GPL-3.0-or-later
// Reads one folder on Windows: FindFirstFileExW itself rather than QDirIterator, since Qt's
// conversion of the names it finds drops an initial U+FEFF, and the attributes tell links
// apart without a call per entry.
#include "FolderReader.h"

#include <QDir>
#include <QFileInfo>

#include <string>
#include <windows.h>

namespace {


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

} // namespace

struct FolderReader::State
{
    bool keepPlaces = false;
};

FolderReader::FolderReader() : m_state(std::make_unique<State>()) {}

FolderReader::~FolderReader() = default;

bool FolderReader::mayRepeat(const FolderContents &) const
{
    return false; // no bind mounts, no hard links to folders
}

QByteArray FolderReader::identity(const QString &path, const FolderContents &)
{
    return identityOf(path);
}

bool FolderReader::unchanged(const QString &, const FolderContents &)
{
    return false; // no stamps here: every fresh reading reads
}

void FolderReader::keepPlaces(bool keep)
{
    m_state->keepPlaces = keep;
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
bool FolderReader::read(const QString &path, FolderContents &out, QString *error, const QByteArray &)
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

qint64 FolderReader::entriesTime(const QString &path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(longForm(path).c_str(), GetFileExInfoStandard, &data)
        || !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return -1;
    return qint64((quint64(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime);
}

QString FolderReader::realPath(const QString &path) const
{
    return QFileInfo(path).canonicalFilePath();
}

QByteArray FolderReader::fileSystem(const QString &folder, QByteArrayView name) const
{
    // The volume's serial number, where a junction or a link leads.
    QString path = folder;
    if (!name.isEmpty())
        path += (path.endsWith(u'\\') ? QString() : QStringLiteral("\\")) + QString::fromUtf8(name);
    const QByteArray identity = identityOf(path);
    return identity.size() < qsizetype(sizeof(quint64)) ? QByteArray() : identity.first(sizeof(quint64));
}

EntryFacts FolderReader::facts(const QString &folder, QByteArrayView name) const
{
    std::wstring path = longForm(folder);
    if (path.back() != L'\\')
        path += L'\\';
    path += QString::fromUtf8(name).toStdWString();
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return {};
    // File times count 100 ns steps from 1601-01-01 UTC.
    const qint64 ticks = qint64((quint64(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime);
    const qint64 seconds = ticks / 10000000 - 11644473600LL;
    const bool isFolder = data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    const qint64 size = qint64((quint64(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    return {true, isFolder ? -1 : size, seconds};
}
