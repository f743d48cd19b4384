// The two folder-tree listings: a post-order walk that drives the folder list through the tree.
#include "TreeListings.h"

#include "ListingFile.h"
#include "ListingText.h"
#include "Lists.h"

#include <QSet>

using namespace Listing;

TreeWalk::TreeWalk(FolderList &dir, FileList &files, ListingFile &out, Hooks hooks)
    : m_dir(dir), m_files(files), m_out(out), m_hooks(std::move(hooks))
{
}

void TreeWalk::ListTreeNames(const QString &folder, const QString &restoreTo)
{
    walk(Mode::Names, folder, restoreTo);
}

void TreeWalk::ListTreePaths(const QString &folder, const QString &restoreTo)
{
    walk(Mode::Paths, folder, restoreTo);
}

void TreeWalk::walk(Mode mode, const QString &folder, const QString &restoreTo)
{
    if (m_hooks.yield && !m_hooks.yield()) {
        m_abandoned = true;
        return;
    }
    m_ancestors.append(m_dir.Identity());

    // A folder that changes while the walk is below it shifts its subfolders' places: a
    // subfolder already walked from here is not walked again.
    QSet<QString> walked;
    for (qsizetype n = m_dir.ListCount(); n > 0 && !m_abandoned; --n) {
        const QString saved = m_dir.Path();
        m_dir.SetPath(folder);
        if (m_dir.Path() == folder && n <= m_dir.ListCount()) {
            const QString subfolder = m_dir.List(n - 1);
            if (!walked.contains(subfolder) && enterSubfolder(n - 1, subfolder, saved)) {
                walked.insert(subfolder);
                walk(mode, m_dir.Path(), saved);
            }
        }
        if (mode == Mode::Paths && !m_abandoned)
            m_files.Refresh();
    }
    m_ancestors.removeLast();
    if (m_abandoned)
        return;

    writeFolderSection(mode, folder);
    if (!restoreTo.isEmpty())
        m_dir.SetPath(restoreTo);
}

// Moves the folder list onto a subfolder worth walking; otherwise leaves it on `saved`.
bool TreeWalk::enterSubfolder(qsizetype index, const QString &subfolder, const QString &saved)
{
    if (m_ancestors.size() >= MaxDepth || m_dir.ListIsLink(index))
        return false;
    if (!m_dir.SetPath(subfolder))
        return false; // refused: never walk the folder we are still in
    if (!m_ancestors.contains(m_dir.Identity()))
        return true;
    m_dir.SetPath(saved); // a way back into the folders being walked
    return false;
}

void TreeWalk::writeFolderSection(Mode mode, const QString &folder)
{
    // A restore that failed below may have left the lists elsewhere: list nothing twice.
    if (m_dir.Path() != folder && !m_dir.SetPath(folder))
        return;
    if (m_files.Path() != folder)
        return;
    const qsizetype count = m_files.ListCount();
    if (count == 0)
        return;

    const QChar separator = m_dir.Separator();
    const QString title = mode == Mode::Names ? LeafName(folder, separator) : folder;
    const QString prefix = mode == Mode::Paths ? PathPrefix(folder, separator) : QString();
    writeSectionHead(m_out, title);
    for (qsizetype k = 0; k < count; ++k) {
        writeItem(m_out, TreeIndent, k + 1, ProperCase(prefix + m_files.List(k)));
        ++m_entries;
        if (m_hooks.counted)
            m_hooks.counted(m_entries);
    }
    writeSectionTail(m_out);
}
