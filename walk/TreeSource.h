// SPDX-License-Identifier: GPL-3.0-or-later
// Where a tree walk takes its folders from: the disk through readers, or a tree of a test's own.
#pragma once

#include "FolderReader.h"

#include <QByteArray>
#include <QDir>
#include <QString>

#include <memory>

// A walk asks for each folder it needs (or will need soon) and takes the readings as they come
// in, in any order: the walk alone knows its order. A reading is whole: the folder's entries
// decoded and sorted, with kinds, links, identity and, when asked for, the facts rows need.
class TreeSource
{
public:
    // A folder held open by whoever read it, so that its subfolders open inside it; opaque to
    // the walk, which only hands it back.
    using Place = std::shared_ptr<const void>;
    struct Reading
    {
        quint64 ticket = 0;
        std::shared_ptr<const FolderContents> contents; // null when the folder could not be read
        QString error;                                  // the system's reason, then
        Place place;
    };

    virtual ~TreeSource() = default;

    virtual QChar separator() const { return QDir::separator(); }
    // How many readings are worth having under way at once (it may change during a walk); 0:
    // each is made when it is asked for, on the walk's own thread, and nothing is read ahead.
    virtual int parallel() const { return 0; }
    // Every reading from now on carries its files' sizes and times.
    virtual void wantFacts() {}
    // Asks for the folder at `path` (`bytes` in the system's bytes, or empty), which opens
    // inside the folder `parent` holds open (null: opened by its path); its reading comes back
    // from take() under `ticket`.
    virtual void request(quint64 ticket, const QString &path, const QByteArray &bytes, const Place &parent) = 0;
    // As request(), for a folder the walk waits for now: read on the walk's own thread, which
    // then waits for no hand-over.
    virtual void readNow(quint64 ticket, const QString &path, const QByteArray &bytes, const Place &parent)
    {
        request(ticket, path, bytes, parent);
    }
    // The walk waits for a folder asked for: if no reader has begun it, it is read now as by
    // readNow().
    virtual void hurry(quint64 ticket) { Q_UNUSED(ticket); }
    // A reading asked for; waits for one when `wait`, else false when none is in yet.
    virtual bool take(Reading *reading, bool wait) = 0;
    // The walk is done with a reading or a place: the source may let go of it elsewhere than on
    // the walk's thread. Whoever drops the last reference frees it.
    virtual void discard(std::shared_ptr<const void> done) { Q_UNUSED(done); }

    // Tells two paths to one folder apart from two folders.
    virtual QByteArray identity(const QString &path, const FolderContents &contents) = 0;
    // The folder may be reached by a second path that passes no link (a bind mount).
    virtual bool mayRepeat(const FolderContents &contents) = 0;
    // Where the folder really is, every link on its path followed; empty when unknown. Asked
    // without opening the folder, which may refuse to be opened.
    virtual QString realPath(const QString &path) = 0;
    // The file system an entry of a folder (an empty name: the folder itself) lies on, through
    // a link to where it leads, asked without opening it; empty when unknown.
    virtual QByteArray fileSystem(const QString &folder, QByteArrayView name)
    {
        Q_UNUSED(folder);
        Q_UNUSED(name);
        return {};
    }
};
