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
    if (!m_started) {
        // Asked for before the first reading, after which the readers start.
        m_files.MakeCasedUtf8Names(!m_rows && !m_writeFiles && m_out.writesUtf8());
        // The walk's own reading of its first folder: the lists may show an older one, made
        // while browsing or before the listing file was opened.
        if (!m_dir.SetPath(folder)) {
            if (m_skipped)
                m_skipped(folder, m_dir.ErrorString());
            return;
        }
        if (m_bounds.oneFileSystem)
            m_fileSystem = m_dir.FileSystem();
        m_roots.push_back({m_dir.Identity(), m_dir.RealPath()});
        m_rootIdentities.insert(m_dir.Identity());
    }
    walk(mode, folder, restoreTo);
}

QString TreeWalk::pathOf(const Frame &frame) const
{
    return frame.ownPath.isEmpty() ? m_deepest.first(frame.length) : frame.ownPath;
}

// Begins walking a folder (where the folder list stands); false when the walk is to end.
bool TreeWalk::push(const QString &folder, const QString &restoreTo, bool restoreToParent)
{
    if (m_hooks.yield && !m_hooks.yield()) {
        m_abandoned = true;
        return false;
    }
    Frame frame;
    frame.restoreTo = restoreToParent ? QString() : restoreTo;
    frame.restoreToParent = restoreToParent;
    // Every folder being walked lies inside the start or a link walked: without second paths
    // that pass no link, what a link leads to is checked by its real path alone. A start with
    // no subfolders has nothing below it to check, and is known as a start already: the
    // question (the mount table, read for it) is not asked.
    const bool bareStart = m_frames.empty() && m_rootIdentities.contains(m_dir.Identity()) && m_dir.ListCount() == 0;
    if (!bareStart && m_dir.FoldersRepeatWithoutLinks()) {
        frame.identity = m_dir.Identity();
        m_chain.insert(frame.identity);
        m_walked.insert(frame.identity);
    }
    frame.next = m_dir.ListCount();
    if (!m_frames.empty() && m_frames.back().ownPath.isEmpty()
        && !Paths::isInside(folder, m_deepest.first(m_frames.back().length), m_dir.Separator())) {
        // Not below its parent's path as text: the folders above keep their own paths.
        for (Frame &above : m_frames) {
            if (above.ownPath.isEmpty())
                above.ownPath = pathOf(above);
        }
    }
    m_deepest = folder;
    frame.length = folder.size();
    m_frames.push_back(std::move(frame));
    return true;
}

// A post-order walk with a stack of its own, not recursion: any depth is walked.
void TreeWalk::walk(Mode mode, const QString &folder, const QString &restoreTo)
{
    const bool outermost = !m_started;
    m_started = true;
    const std::size_t base = m_frames.size();
    if (!push(folder, restoreTo, false))
        return;
    while (m_frames.size() > base) {
        Frame &frame = m_frames.back();
        if (frame.next > 0 && !m_abandoned) {
            const qsizetype n = frame.next--;
            const QString here = pathOf(frame);
            const QString saved = m_dir.Path();
            m_dir.SetPath(here);
            bool entered = false;
            if (m_dir.Path() == here && n <= m_dir.ListCount()) {
                // A folder that changes while the walk is below it shifts its subfolders'
                // places: a subfolder already walked from here is not walked again.
                const QString subfolder = m_dir.List(n - 1);
                const QString prefix = Paths::withSeparator(here, m_dir.Separator());
                const QString name = subfolder.startsWith(prefix) ? subfolder.sliced(prefix.size()) : subfolder;
                if (!frame.walked.contains(name) && enterSubfolder(n - 1, subfolder, saved)) {
                    frame.walked.insert(name);
                    entered = true;
                    if (!push(m_dir.Path(), saved, saved == here))
                        entered = false;
                }
            }
            if (!entered && mode == Mode::Paths && !m_abandoned)
                m_files.Refresh();
            continue;
        }
        // Every subfolder done (or the walk abandoned): the folder's own section.
        const QString here = pathOf(frame);
        const QString back = frame.restoreToParent ? pathOf(m_frames[m_frames.size() - 2]) : frame.restoreTo;
        if (!frame.identity.isEmpty())
            m_chain.remove(frame.identity);
        m_frames.pop_back();
        if (!m_frames.empty())
            m_deepest = pathOf(m_frames.back());
        if (!m_abandoned) {
            writeFolderSection(mode, here);
            if (!back.isEmpty())
                m_dir.SetPath(back);
        }
        // Back in the parent's loop: what followed the walk of one of its subfolders.
        if (m_frames.size() > base && mode == Mode::Paths && !m_abandoned)
            m_files.Refresh();
    }
    if (outermost)
        m_started = false;
}

// Moves the folder list onto a subfolder worth walking; otherwise leaves it on `saved`.
// Not worth walking: a folder being walked (a way back up), the start or a link walked
// before, what a link leads to inside either of those, and what the bounds leave out. This
// is the one place that decides.
bool TreeWalk::enterSubfolder(qsizetype index, const QString &subfolder, const QString &saved)
{
    const bool link = m_dir.ListIsLink(index);
    if (link && !m_bounds.followLinks)
        return false;
    if (m_bounds.oneFileSystem && !m_fileSystem.isEmpty()) {
        const QByteArray fileSystem = m_dir.ListFileSystem(index);
        if (!fileSystem.isEmpty() && fileSystem != m_fileSystem)
            return false;
    }
    if (!m_dir.SetPath(subfolder)) {
        refused(index, subfolder, link);
        return false; // refused: never walk the folder we are still in
    }
    // Without second paths that pass no link, a plain subfolder is new unless links were walked.
    const bool plainAndNew = !link && !m_dir.FoldersRepeatWithoutLinks() && m_roots.size() == 1;
    if (plainAndNew)
        return true;
    const QByteArray identity = m_dir.Identity();
    bool covered = m_chain.contains(identity) || m_rootIdentities.contains(identity) || m_walked.contains(identity);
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

// A folder that cannot be opened is named once: not for a link into what the walk covers
// (the walk meets the folder itself there, and would not walk the link if it could open it),
// nor for a second way to a folder named already.
void TreeWalk::refused(qsizetype index, const QString &subfolder, bool link)
{
    const QString reason = m_dir.ErrorString(); // the folder list still stands where it was
    const QString realPath = m_dir.ListRealPath(index);
    if (!realPath.isEmpty() && ((link && isCovered(realPath)) || m_refused.contains(realPath)))
        return;
    if (!realPath.isEmpty())
        m_refused.insert(realPath);
    if (m_skipped)
        m_skipped(subfolder, reason);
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

    if (m_writeFiles) {
        m_entries += m_writeFiles(folder, m_files);
        if (m_hooks.counted)
            m_hooks.counted(m_entries);
        return;
    }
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
    const QString path = mode == Mode::Paths ? PathPrefix(shown, separator) : QString();
    const bool utf8 = m_out.writesUtf8();
    QString prefix; // capitalised as text, for the names that are not written from their bytes
    QByteArray encodedPrefix;
    if (utf8) {
        // Capitalised and written from the path's UTF-8, as the names are.
        encodedPrefix = properCasedUtf8(path.toUtf8());
        writeSectionHead(m_out, Utf8Name{title.toUtf8()});
    } else {
        prefix = ProperCase(path);
        encodedPrefix = m_out.encoded(prefix);
        writeSectionHead(m_out, title);
    }
    for (qsizetype k = 0; k < count; ++k) {
        // Names are written from their bytes, with nothing decoded, where the system allows.
        const QByteArrayView ascii = m_files.AsciiName(k);
        const QByteArrayView cased = ascii.isEmpty() && utf8 ? m_files.CasedUtf8Name(k) : QByteArrayView();
        const QByteArrayView bytes = ascii.isEmpty() && cased.isEmpty() && utf8 ? m_files.Utf8Name(k) : QByteArrayView();
        if (!ascii.isEmpty())
            writeItem(m_out, TreeIndent, k + 1, encodedPrefix, ascii);
        else if (!cased.isEmpty())
            writeItem(m_out, TreeIndent, k + 1, encodedPrefix, CasedUtf8Name{cased});
        else if (!bytes.isEmpty())
            writeItem(m_out, TreeIndent, k + 1, encodedPrefix, Utf8Name{bytes});
        else {
            if (prefix.isEmpty())
                prefix = ProperCase(path);
            writeItem(m_out, TreeIndent, k + 1, prefix, ProperCase(m_files.List(k)));
        }
        ++m_entries;
        if (m_hooks.counted)
            m_hooks.counted(m_entries);
    }
    writeSectionTail(m_out);
    m_out.endSection();
}
