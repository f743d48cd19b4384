// SPDX-License-Identifier: GPL-3.0-or-later
// Reads the folders a tree walk needs next on threads of their own, in the order the walk
// visits them, while the walk writes in order on its own thread.
#pragma once

#include "FolderReader.h"

#include <QHash>
#include <QList>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A walk reads its folders in a fixed order: a folder, then each of its subfolders, the last
// first, with all that lies below it. A few reader threads, each with a reader of its own that
// holds its places, read (and decode and sort) folders in that order ahead of the walk: when a
// folder's contents arrive, its subfolders join the queue where the walk will take them. The
// walk asks for each folder as it gets there and waits only while a reader is on it; a folder
// no reader has got to, or one a reader could not read, the walk reads itself, as it would
// with no readers. Contents pass whole from a reader to the walk under the lock, a few at a
// turn of it, and go back to a reader to be freed.
// A reader opens a folder inside its parent, held open by whoever read the parent.
// Readers are added while readings block (a cold disk, a network or FUSE mount), where more
// of them at once pay; on a warm cache none blocks, and they stay few.
class ReadAhead
{
public:
    // How many readers a walk starts with: VARMENO_READERS, or one a core, at most
    // DefaultReaders. With 1 the walk reads every folder itself and nothing is read ahead.
    static int readers();
    // How many it may grow to while readings block: VARMENO_READERS fixes the number.
    static int mostReaders();
    static constexpr int DefaultReaders = 3;
    static constexpr int GrownReaders = 16;
    static constexpr int MostReaders = 32;
    // Folders read ahead (or being read) and not yet taken by the walk, and about the memory
    // their entries take: readers wait beyond either (a reading under way is finished).
    static constexpr int MostAhead = 256;
    static constexpr qint64 MostWeight = qint64(64) << 20;

    // `mostReaders` below `readers` is `readers`: no more are added.
    explicit ReadAhead(int readers, int mostAhead = MostAhead, int mostReaders = 0);
    // Stops the readers; waits for no more than the folders being read at that moment.
    ~ReadAhead();
    ReadAhead(const ReadAhead &) = delete;
    ReadAhead &operator=(const ReadAhead &) = delete;

    // The walk's reading of a folder, as FolderReader::read gives it: taken from the readers
    // when they have it, else read with `own`, the walk's reader. The first folder asked for
    // is the walk's first; what lies below it is read ahead from then on.
    bool read(FolderReader &own, const QString &path, FolderContents &out, QString *error);
    // A reading of the folder the walk has from elsewhere (shown unchanged by its stamp): what
    // lies below it is read ahead as if it had been read here.
    void seen(const QString &path, const FolderContents &contents);

    // Folders read ahead or being read, not yet taken; the most there have been at once; and
    // the folders the walk has taken from the readers.
    int ahead() const;
    int mostEverAhead() const;
    int taken() const;
    // Reader threads running in this process, for all walks; this walk's, grown or not.
    static int threadsRunning();
    int threads() const;
    // Called on a reader's thread before each of its readings, from the walk's first reading
    // on: set before it. Tests make readings slow with it.
    void beforeReading(std::function<void(const QString &path)> hook) { m_beforeReading = std::move(hook); }

#if defined(Q_OS_UNIX)
    using Held = FolderReader::Held;
#else
    using Held = std::shared_ptr<const void>; // Windows opens every folder by its path
#endif
    // As read() above; `folder` gets the folder held open where it is (for its entries' facts),
    // `fromReader` whether a reader read it.
    bool read(FolderReader &own, const QString &path, FolderContents &out, QString *error, Held *folder,
              bool *fromReader = nullptr);
    // A reader's reading, shared: once the walk lets go of it, a reader frees it.
    std::shared_ptr<const FolderContents> share(FolderContents &&contents);
    // The walk writes text in UTF-8: from now on, readers also make each file name's bytes as
    // the walk would write them (FolderContents::caseFileNames), so that the walk copies them.
    void caseFileNames(bool on) { m_caseFileNames.store(on, std::memory_order_relaxed); }
    // The walk asks for its entries' facts: from now on, the folders read ahead stay open until
    // the walk takes them.
    void keepFolders();

private:
    // A folder handed to a reader, by its place in the walk's order.
    struct Entry
    {
        enum State { Reading, Read, Failed };
        QString path;
        bool link = false; // reached through a link: the walk judges it before going below it
        // Set under the lock once the reading is in; the walk may watch it without the lock.
        std::atomic<State> state{Reading};
        FolderContents contents;
        qint64 weight = 0; // about the memory its contents take
        Held folder;       // held open, while the walk asks for facts
    };
    // The subfolders of a folder that have not yet been handed out.
    struct Cursor
    {
        std::string key; // the folder's own place
        QString path;
        NameList folders;
        QList<bool> links;
        qsizetype next; // the next one handed out, counting down: the walk takes the last first
        Held parent;    // the folder held open, while few are
    };
    enum class Claim { Taken, Own, Unknown };
    static constexpr qint64 EntryWeight = 64; // a name in a NameList, with room to spare
    using Lock = std::unique_lock<std::mutex>;
    using Queue = std::map<std::string, Cursor>;
    using Folders = std::map<std::string, Entry>;
    // Contents the walk has let go of that a reader read: freed on a reader's thread, for
    // memory goes back to the arena of the thread that took it, and a free from another
    // thread waits for that arena's lock, which the reader may hold.
    struct Spent
    {
        std::mutex mutex;
        std::vector<FolderContents> contents;
        bool open = true;
    };

    void serve();
    void grow();
    void startReaders();
    bool addReader();
    bool handOut(std::string *key, QString *path, Held *parent);
    void arrive(const std::string &key, Entry::State state, FolderContents &contents, Held &held);
    Claim claim(Lock &lock, const QString &path, Folders::node_type *taken, std::string *key, Held *parent);
    void freeSpent(std::vector<Folders::node_type> &folders, std::vector<Queue::node_type> &cursors);
    bool takeMine(const QString &path, FolderContents &out, Held *folder);
    void takeAhead();
    void syncMine();
    void passMine(const std::string &key);
    int aheadNow() const { return int(m_folders.size()) + m_mineAhead; }
    qint64 weightNow() const { return m_weight + m_mineAheadWeight; }
    bool locate(const QString &path, std::string *key, Held *parent);
    void passed(const std::string &key);
    // Takes `held` only when a cursor keeps it open.
    void schedule(const std::string &key, const QString &path, const FolderContents &contents, Held *held);
    void advance(Queue::iterator at, qsizetype next);
    void drop(Queue::iterator at);
    static bool readFolder(FolderReader &reader, const QString &path, FolderContents &out, QString *error,
                           const Held &parent);
    bool hasWork() const;
    bool hasRoom() const;
    void wake(bool all);
    void unlockAndNotify(Lock &lock);
    void walkUnlock(Lock &lock);
    Lock lockSoon();
    void relock(Lock &lock);
    static std::string childKey(const Cursor &cursor, qsizetype index);

    const int m_most;
    const int m_mostReaders;
    int m_startWith = 0; // readers started with the first folder queued
    const int m_cores;
    mutable std::mutex m_mutex;
    std::condition_variable m_work;    // readers wait for a folder to read and room for it
    std::condition_variable m_arrived; // the walk waits for a folder a reader is on
    Folders m_folders;                      // handed out, in the walk's order
    QHash<QString, std::string> m_placeOf;  // their places, by path
    Queue m_queue;                          // by the place of the subfolder each hands out next
    QHash<QString, std::string> m_queued;   // the cursors' keys in m_queue, by their folder's path
    bool m_started = false;
    bool m_stopping = false;
    std::atomic<bool> m_stop{false}; // m_stopping, for a reader between its readings
    std::atomic<bool> m_caseFileNames{false};
    int m_idle = 0;
    enum class Wake { None, One, All } m_wake = Wake::None; // readers to wake once the lock is let go
    bool m_walkWaits = false;
    bool m_wakeWalk = false;
    qint64 m_weight = 0; // of the folders read ahead
    int m_mostEver = 0;
    std::atomic<int> m_taken{0};
    int m_held = 0; // cursors holding their folder open
    bool m_keepFolders = false;
    int m_blockedInRow = 0; // the walk's own readings that blocked, one after another
    std::function<void(const QString &)> m_beforeReading;
    // Folders read, taken by the walk at a turn of the lock before it needs them, so that it
    // takes them without the lock: the walk's alone. Under the lock, how many and how heavy they
    // were at the walk's last turn, counted with those read ahead.
    Folders m_mine;
    qint64 m_mineWeight = 0;
    std::vector<Folders::node_type> m_mineSpent; // to go to m_spentFolders at the next turn
    int m_mineAhead = 0;
    qint64 m_mineAheadWeight = 0;
    // What the walk let go of under the lock, for a reader to free: see Spent.
    std::vector<Folders::node_type> m_spentFolders;
    std::vector<Queue::node_type> m_spentCursors;
    std::shared_ptr<Spent> m_spent = std::make_shared<Spent>();
    std::vector<std::thread> m_threads;
    std::atomic<int> m_running{0}; // m_threads.size(), read without the lock
};
