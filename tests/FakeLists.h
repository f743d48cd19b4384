// SPDX-License-Identifier: GPL-3.0-or-later
// In-memory folder and file lists with Windows-style paths ("c:\data"), coupled as the window
// couples the real ones (moving the folder list moves the file list), and the same tree as a
// tree walk reads it.
#pragma once

#include "FilePattern.h"
#include "Lists.h"
#include "TreeSource.h"

#include <QMap>
#include <QSet>
#include <QStringList>

#include <deque>

// Holds a folder tree in memory and serves it two ways: through a coupled folder list and file
// list, and through a source that answers a walk's requests. All of them keep a reference to one
// tree, which must outlive them and may be changed between calls. The folder list looks its folder
// up in the tree at every call, while the file list keeps the names it matched until its next
// refresh. Moving the folder list to another folder moves the file list with it.
struct FakeFolder
{
    QStringList folders; // names, in list order
    QStringList files;   // names, in list order
};

class FakeTree
{
public:
    QMap<QString, FakeFolder> folders; // by full path; a drive root is "c:\"
    QSet<QString> refused;             // paths that exist but cannot be entered
    QMap<QString, QString> sameFolderAs; // a path that leads to another folder, as a bind mount does

    // Add a parent before its children: a missing parent is created with no files, and adding it
    // afterwards would put its name in its own parent's list a second time.
    void add(const QString &path, const QStringList &files = {})
    {
        folders[path].files = files;
        const qsizetype cut = path.lastIndexOf(u'\\');
        // The separator at index 2 belongs to the drive root. "c:\data\sub" has its last one at 7,
        // so the parent is "c:\data"; "c:\data" has it at 2, so the parent is "c:\", kept with its
        // separator. "c:\" itself, three characters long, has no parent.
        if (cut > 2) {
            const QString parent = path.left(cut);
            if (!folders.contains(parent))
                add(parent);
            folders[parent].folders.append(path.mid(cut + 1));
        } else if (cut == 2 && path.size() > 3) {
            const QString root = path.left(3);
            if (!folders.contains(root))
                folders[root] = {};
            folders[root].folders.append(path.mid(cut + 1));
        }
    }
};

class FakeFileList : public FileList
{
public:
    explicit FakeFileList(const FakeTree &tree) : m_tree(tree) {}

    QString Path() const override { return m_path; }
    // The path is taken even when the tree has no such folder; the list is then empty and the
    // result false.
    bool SetPath(const QString &path) override
    {
        m_path = path;
        return Refresh();
    }
    QString Pattern() const override { return m_pattern.text(); }
    void SetPattern(const QString &pattern) override
    {
        m_pattern = FilePattern(pattern);
        Refresh();
    }
    qsizetype ListCount() const override { return m_names.size(); }
    QString List(qsizetype i) const override { return m_names.at(i); }
    bool Refresh() override
    {
        ++refreshes;
        m_names.clear();
        const auto found = m_tree.folders.constFind(m_path);
        if (found == m_tree.folders.constEnd())
            return false;
        for (const QString &name : found->files) {
            if (m_pattern.matches(name))
                m_names.append(name);
        }
        return true;
    }

    int refreshes = 0;

private:
    const FakeTree &m_tree;
    FilePattern m_pattern;
    QString m_path;
    QStringList m_names;
};

class FakeFolderList : public FolderList
{
public:
    FakeFolderList(const FakeTree &tree, FakeFileList &files) : m_tree(tree), m_files(files) {}

    QString Path() const override { return m_path; }
    bool SetPath(const QString &path) override
    {
        // A refusal changes neither list, so both stay on the folder they were on.
        if (!m_tree.folders.contains(path) || m_tree.refused.contains(path))
            return false;
        const bool moved = path != m_path;
        m_path = path;
        // Setting the current path again succeeds without reading the files anew, so it does not
        // add to the file list's refresh count.
        if (moved)
            m_files.SetPath(path);
        return true;
    }
    qsizetype ListCount() const override { return folder().folders.size(); }
    QString List(qsizetype i) const override
    {
        // Gives a full path, not a name; a drive root already ends in its separator and gets no
        // second one.
        return (m_path.endsWith(u'\\') ? m_path : m_path + u'\\') + folder().folders.at(i);
    }
    QChar Separator() const override { return u'\\'; }
    // Two paths to one folder share an identity through sameFolderAs; any other path is its own.
    QByteArray Identity() const override { return m_tree.sameFolderAs.value(m_path, m_path).toUtf8(); }

private:
    FakeFolder folder() const { return m_tree.folders.value(m_path); }

    const FakeTree &m_tree;
    FakeFileList &m_files;
    QString m_path;
};

// The tree as a walk reads it: each folder when the walk asks for it, as it is at that moment.
class FakeTreeSource : public TreeSource
{
public:
    explicit FakeTreeSource(const FakeTree &tree) : m_tree(tree) {}

    QChar separator() const override { return u'\\'; }
    // Answered at once and queued, so what the tree holds now is what a later take hands over.
    void request(quint64 ticket, const QString &path, const QByteArray &, const Place &) override
    {
        ++requests;
        Reading reading;
        reading.ticket = ticket;
        const auto found = m_tree.folders.constFind(path);
        if (found == m_tree.folders.constEnd() || m_tree.refused.contains(path)) {
            reading.error = QStringLiteral("Access is denied");
        } else {
            auto contents = std::make_shared<FolderContents>();
            for (const QString &name : found->folders) {
                contents->folders.append(name.toUtf8());
                contents->folderLinks.append(false);
            }
            for (const QString &name : found->files)
                contents->files.append(name.toUtf8());
            contents->identity = m_tree.sameFolderAs.value(path, path).toUtf8();
            reading.contents = std::move(contents);
        }
        m_done.push_back(std::move(reading));
    }
    // Hands readings over in the order requested; false means that none is queued.
    bool take(Reading *reading, bool) override
    {
        if (m_done.empty())
            return false;
        *reading = std::move(m_done.front());
        m_done.pop_front();
        return true;
    }
    QByteArray identity(const QString &, const FolderContents &contents) override { return contents.identity; }
    bool mayRepeat(const FolderContents &) override { return true; }
    // A path in sameFolderAs keeps its own real path, so only the identity shows where it leads.
    QString realPath(const QString &path) override { return path; }

    int requests = 0;

private:
    const FakeTree &m_tree;
    std::deque<Reading> m_done;
};
