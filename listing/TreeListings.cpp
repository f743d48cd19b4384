// SPDX-License-Identifier: GPL-3.0-or-later
// The two folder-tree listings: a post-order walk that drives the folder list through the tree.
#include "TreeListings.h"

#include "ListingFile.h"
#include "ListingRows.h"
#include "ListingText.h"
#include "Lists.h"
#include "Paths.h"

#include <algorithm>

using namespace Listing;

TreeWalk::TreeWalk(FolderList &dir, FileList &files, ListingFile &out, Hooks hooks)
    : m_dir(dir), m_files(files), m_out(out), m_hooks(std::move(hooks))
{
}

void TreeWalk::ListTreeNames(const QString &folder, const QString &restoreTo)
{
    start(Mode::Names, folder, restoreTo);
}

void TreeWalk::ListTreePaths(const QString &folder, const QString &restoreTo)
{
    start(Mode::Paths, folder, restoreTo);
}

void TreeWalk::start(Mode mode, const QString &folder, const QString &restoreTo)
{
    if (m_depth == 0) {
        // The walk's own reading of its first folder: the lists may show an older one, made
        // while browsing or before the listing file was opened.
        if (!m_dir.SetPath(folder))
            return;
        m_roots.push_back({m_dir.Identity(), m_dir.RealPath()});
        m_rootIdentities.insert(m_dir.Identity());
    }
    walk(mode, folder, restoreTo);
}

void TreeWalk::walk(Mode mode, const QString &folder, const QString &restoreTo)
{
    if (m_hooks.yield && !m_hooks.yield()) {
        m_abandoned = true;
        return;
    }
    // Every folder being walked lies inside the start or a link walked: without second paths
    // that pass no link, what a link leads to is checked by its real path alone.
    const QByteArray identity = m_dir.FoldersRepeatWithoutLinks() ? m_dir.Identity() : QByteArray();
    if (!identity.isEmpty())
        m_chain.insert(identity);
    ++m_depth;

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
    --m_depth;
    if (!identity.isEmpty())
        m_chain.remove(identity);
    if (m_abandoned)
        return;

    writeFolderSection(mode, folder);
    if (!restoreTo.isEmpty())
        m_dir.SetPath(restoreTo);
}

// Moves the folder list onto a subfolder worth walking; otherwise leaves it on `saved`.
// Not worth walking: a folder being walked (a way back up), the start or a link walked
// before, and what a link leads to inside either of those.
bool TreeWalk::enterSubfolder(qsizetype index, const QString &subfolder, const QString &saved)
{
    if (m_depth >= MaxDepth)
        return false;
    const bool link = m_dir.ListIsLink(index);
    if (!m_dir.SetPath(subfolder))
        return false; // refused: never walk the folder we are still in
    // Without second paths that pass no link, a plain subfolder is new unless links were walked.
    const bool plainAndNew = !link && !m_dir.FoldersRepeatWithoutLinks() && m_roots.size() == 1;
    if (plainAndNew)
        return true;
    const QByteArray identity = m_dir.Identity();
    bool covered = m_chain.contains(identity) || m_rootIdentities.contains(identity);
    QString realPath;
    if (!covered && link) {
        realPath = m_dir.RealPath();
        covered = realPath.isEmpty() || isCovered(realPath);
    }
    if (!covered) {
        if (link) {
            m_roots.push_back({identity, realPath});
            m_rootIdentities.insert(identity);
        }
        return true;
    }
    m_dir.SetPath(saved);
    return false;
}

bool TreeWalk::isCovered(const QString &realPath) const
{
    const QChar separator = m_dir.Separator();
    return std::any_of(m_roots.begin(), m_roots.end(), [&](const Root &root) {
        return Paths::isSameOrInside(realPath, root.realPath, separator, Paths::FileNameCase);
    });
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
    if (m_rows) {
        m_entries += m_rows->writeFiles(folder, m_files, separator);
        if (m_hooks.counted)
            m_hooks.counted(m_entries);
        return;
    }
    // Undecodable bytes of the folder's path are shown as U+FFFD.
    const QString shown = Paths::shown(folder);
    const QString title = mode == Mode::Names ? LeafName(shown, separator) : shown;
    // The path ends in its separator, so it is capitalised once for the whole section.
    const QString prefix = mode == Mode::Paths ? ProperCase(PathPrefix(shown, separator)) : QString();
    const QByteArray encodedPrefix = m_out.encoded(prefix);
    writeSectionHead(m_out, title);
    for (qsizetype k = 0; k < count; ++k) {
        // Most names are plain ASCII: written from their bytes, with nothing decoded.
        const QByteArrayView ascii = m_files.AsciiName(k);
        if (!ascii.isEmpty())
            writeItem(m_out, TreeIndent, k + 1, encodedPrefix, ascii);
        else
            writeItem(m_out, TreeIndent, k + 1, prefix, ProperCase(m_files.List(k)));
        ++m_entries;
        if (m_hooks.counted)
            m_hooks.counted(m_entries);
    }
    writeSectionTail(m_out);
}
