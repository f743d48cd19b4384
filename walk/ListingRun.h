// SPDX-License-Identifier: GPL-3.0-or-later
// One listing run, the window's and the command line's alike: the output opened and held, the
// listing written, the footer where the front end asks for it, the close, and one result; its
// progress and a stop for a front end that runs it on a thread of its own.
#pragma once

#include "ListingChoice.h"
#include "ListingFile.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

struct FolderContents;

class ListingRun
{
public:
    enum class Target { File, StandardOutput };
    // Where the walk is, for whoever shows it; taken from any thread.
    struct Progress
    {
        qint64 entries = 0;
        QString folder; // empty before the walk's first folder
        std::shared_ptr<const FolderContents> contents;
        quint64 moves = 0; // changes whenever the walk moves to another folder
    };

    // Appends to the file at `path`, or writes to standard output (the path is then only its name).
    explicit ListingRun(QString path, Target target = Target::File);
    ListingRun(const ListingRun &) = delete;
    ListingRun &operator=(const ListingRun &) = delete;

    // A text listing that ends here ends with the footer.
    void setFooter(bool footer) { m_footer = footer; }
    // Told of each folder the walk could not enter, on the walk's thread, as it comes; the
    // result names them all as well.
    void setSkipped(std::function<void(const QString &folder, const QString &reason)> skipped)
    {
        m_skipped = std::move(skipped);
    }

    // Opens the output before the listing is written, so that a file that cannot take it is
    // told at once; false then, with the reason in result(). The run opens it otherwise.
    bool open();
    // The listing the choices make of the lists' folder (and of every folder below, with
    // `tree`), written with the run's hooks and the front end's.
    ListingResult run(const Listing::Choice &choice, FolderList &dir, FileList &files, Listing::Walking walking = {});
    // A tree listing from its start and file pattern alone: no list is touched, so that it
    // may run on a thread of its own.
    ListingResult runTree(const Listing::Choice &choice, const QString &folder, const QString &pattern,
                          Listing::Walking walking = {});
    // A listing the front end writes into the open output itself; a walk it makes takes its
    // hooks through walking().
    ListingResult run(const std::function<void(ListingFile &out)> &write);
    // The front end's hooks, with the run's own first: its stop, its progress, its skips.
    Listing::Walking walking(Listing::Walking own);

    // Someone takes progress() during the run (the window): the walk then tells the run where
    // it is, folder by folder; otherwise that costs it nothing. Set before the run.
    void followProgress() { m_followed = true; }
    // From any thread: the walk ends before its next folder.
    void stop() { m_stop.store(true, std::memory_order_relaxed); }
    Progress progress() const;
    // What the last run() gave, or why open() failed.
    const ListingResult &result() const { return m_result; }

    // The footer alone, appended to the text listing file at `path` (the window's close).
    static ListingResult appendFooter(const QString &path);

private:
    void finish();

    const QString m_path;
    const Target m_target;
    ListingFile m_out;
    bool m_openTried = false;
    bool m_footer = false;
    bool m_followed = false;
    std::function<void(const QString &, const QString &)> m_skipped;
    ListingResult m_result;

    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_entries{0};
    mutable std::mutex m_at; // guards the three below
    QString m_atFolder;
    std::shared_ptr<const FolderContents> m_atContents;
    quint64 m_moves = 0;
};
