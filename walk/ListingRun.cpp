// SPDX-License-Identifier: GPL-3.0-or-later
// One listing run, the window's and the command line's alike: open, write, footer, close, one
// result; progress and a stop for the front end.
#include "ListingRun.h"

#include "ListingText.h"

ListingRun::ListingRun(QString path, Target target) : m_path(std::move(path)), m_target(target)
{
    m_result.path = m_path;
}

bool ListingRun::open()
{
    // Remembered even when opening fails, so run() does not try a second time after a caller has
    // opened the output itself.
    m_openTried = true;
    const bool opened = m_target == Target::StandardOutput ? m_out.openStandardOutput() : m_out.open(m_path);
    if (!opened) {
        m_result.ok = false;
        m_result.opened = false;
        m_result.reason = m_out.errorString();
    }
    return opened;
}

ListingResult ListingRun::run(const Listing::Choice &choice, FolderList &dir, FileList &files, Listing::Walking walking)
{
    // The inner run() calls this lambda at most once, which is what lets it move walking out of
    // the captured reference.
    return run([&](ListingFile &out) { Listing::writeListing(out, choice, dir, files, this->walking(std::move(walking))); });
}

ListingResult ListingRun::runTree(const Listing::Choice &choice, const QString &folder, const QString &pattern,
                                  Listing::Walking walking)
{
    return run([&](ListingFile &out) {
        Listing::writeTreeListing(out, choice, folder, pattern, this->walking(std::move(walking)));
    });
}

// Both public forms end here. If the output did not open, write is skipped and the result still
// carries the reason that open() stored.
ListingResult ListingRun::run(const std::function<void(ListingFile &)> &write)
{
    if (!m_openTried)
        open();
    if (m_out.isOpen()) {
        write(m_out);
        // A reader that went away takes nothing more, and a footer would only fail again.
        if (m_footer && !m_out.readerGone())
            Listing::writeFooter(m_out);
    }
    finish();
    return m_result;
}

void ListingRun::finish()
{
    // Going on would overwrite the reason and the false ok set by open().
    if (!m_result.opened)
        return; // the result says why already
    // Closing comes before the questions below, so a failure met while closing still reaches the
    // result.
    m_out.close();
    m_result.ok = !m_out.hasFailed();
    m_result.reason = m_out.errorString();
    m_result.linesLost = m_out.linesLost();
    m_result.lockWaitedOut = m_out.lockWaitedOut();
    m_result.readerGone = m_out.readerGone();
    m_result.entries = m_entries.load(std::memory_order_relaxed);
}

// Wraps the caller's hooks instead of replacing them: each is moved into a lambda that does this
// run's bookkeeping and then calls it if set. The lambdas hold this, so the run must outlive the
// walk.
Listing::Walking ListingRun::walking(Listing::Walking own)
{
    TreeWalk::Hooks &hooks = own.hooks;
    hooks.yield = [this, yield = std::move(hooks.yield)] {
        // A requested stop is tested first, and the caller's yield is then not called at all.
        if (m_stop.load(std::memory_order_relaxed) || (yield && !yield())) {
            m_result.stopped = true;
            return false;
        }
        return true;
    };
    hooks.counted = [this, counted = std::move(hooks.counted)](qint64 count) {
        // The count is a running total, so it replaces the old value: 10 and then 25 leaves 25.
        m_entries.store(count, std::memory_order_relaxed);
        if (counted)
            counted(count);
    };
    if (m_followed)
        hooks.at = [this, at = std::move(hooks.at)](const QString &folder, const std::shared_ptr<const FolderContents> &contents) {
            {
                const std::lock_guard<std::mutex> lock(m_at);
                // Comparing pointers is enough because m_atContents keeps the last reading alive,
                // so a new one cannot reuse its address. Readings A, A, B add two moves when A is
                // new.
                if (contents != m_atContents) { // a reading is one folder's: twice in a row, no move
                    m_atFolder = folder;
                    m_atContents = contents;
                    ++m_moves;
                }
            }
            // Called after the lock is released, so the caller's hook may itself ask for
            // progress() without deadlock.
            if (at)
                at(folder, contents);
        };
    own.prepare = [this, prepare = std::move(own.prepare)](TreeWalk &walk) {
        if (prepare)
            prepare(walk);
        walk.setSkipped([this](const QString &folder, const QString &reason) {
            m_result.skipped.append({folder, reason});
            if (m_skipped)
                m_skipped(folder, reason);
        });
    };
    return own;
}

ListingRun::Progress ListingRun::progress() const
{
    // The count is read outside the lock, so it may be slightly older than the folder; folder,
    // contents and moves always belong together.
    Progress progress;
    progress.entries = m_entries.load(std::memory_order_relaxed);
    const std::lock_guard<std::mutex> lock(m_at);
    progress.folder = m_atFolder;
    progress.contents = m_atContents;
    progress.moves = m_moves;
    return progress;
}

ListingResult ListingRun::appendFooter(const QString &path)
{
    ListingRun footer(path);
    footer.setFooter(true);
    // The empty writer adds no lines, leaving run() to open, write the footer and close.
    return footer.run([](ListingFile &) {});
}
