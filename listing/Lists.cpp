// SPDX-License-Identifier: GPL-3.0-or-later
// The lists' entries for the formats, read through the list operations.
#include "Lists.h"

#include "Paths.h"

namespace {

// Each call is passed on to the list by index and nothing is gathered up front, so the entries
// follow whatever folder the list has open at that moment.
class FolderListEntries : public ListedEntries
{
public:
    explicit FolderListEntries(const FolderList &dir) : m_dir(dir) {}
    qsizetype count() const override { return m_dir.ListCount(); }
    QByteArrayView bytes(qsizetype k) const override { return m_bytes = m_dir.RawName(k); }
    // The list gives full paths: a subfolder is shown by its name.
    QString shown(qsizetype k) const override { return Paths::leafName(Paths::shown(m_dir.List(k)), m_dir.Separator()); }
    EntryFacts facts(qsizetype k) const override { return m_dir.Facts(k); }

private:
    const FolderList &m_dir;
    // Owns the bytes behind the view that bytes() returns; the next bytes() call on this object
    // replaces them, ending the earlier view.
    mutable QByteArray m_bytes;
};

class FileListEntries : public ListedEntries
{
public:
    explicit FileListEntries(const FileList &files) : m_files(files) {}
    qsizetype count() const override { return m_files.ListCount(); }
    QByteArrayView bytes(qsizetype k) const override { return m_bytes = m_files.RawName(k); }
    // List(k) is already a bare name, so no folder is cut off here.
    QString shown(qsizetype k) const override { return m_files.List(k); }
    EntryFacts facts(qsizetype k) const override { return m_files.Facts(k); }

private:
    const FileList &m_files;
    mutable QByteArray m_bytes;
};

} // namespace

std::shared_ptr<const ListedEntries> FolderList::Entries() const
{
    // The shared pointer owns only the adapter, which refers back to this list: the list must
    // outlive it.
    return std::make_shared<FolderListEntries>(*this);
}

std::shared_ptr<const ListedEntries> FileList::Entries() const
{
    return std::make_shared<FileListEntries>(*this);
}
