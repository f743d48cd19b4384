// SPDX-License-Identifier: GPL-3.0-or-later
// Reads the folders a tree walk needs next on threads of their own, in the order the walk
// visits them, while the walk writes in order on its own thread.
#include "ReadAhead.h"

#include "Paths.h"
#include "QuietThread.h"

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <system_error>
#include <utility>

#if defined(Q_OS_LINUX)
#include <sched.h>
#include <sys/resource.h>
#endif

namespace {

std::atomic<int> readersRunning{0};

// A folder's place in the walk's order is the places of the subfolders taken on the way down
// to it from the walk's first folder (0 for the last in list order, which the walk takes
// first), written so that comparing the bytes compares the places: one byte below 255, else
// 255 and four bytes, most significant first. A folder comes before everything below it.
void appendPlace(std::string &key, quint64 place)
{
    if (place < 0xFF) {
        key.push_back(char(place));
        return;
    }
    key.push_back(char(0xFF));
    for (int shift = 24; shift >= 0; shift -= 8)
        key.push_back(char((place >> shift) & 0xFF));
}

void spinPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

bool isAbove(const std::string &above, const std::string &key)
{
    return key.size() > above.size() && key.compare(0, above.size(), above) == 0;
}

// The processors this process may run on (taskset leaves it fewer than the machine has).
int usableCores()
{
#if defined(Q_OS_LINUX)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
#endif
    return int(std::max(1U, std::thread::hardware_concurrency()));
}

// What this thread has waited for so far: the times it let go of its processor to wait (for a
// file server, a lock), and the reads from a disk it waited for.
struct Waits
{
    long any = 0;
    long disk = 0;
};

Waits waitsSoFar()
{
#if defined(Q_OS_LINUX)
    rusage usage {};
    if (::getrusage(RUSAGE_THREAD, &usage) == 0)
        return {usage.ru_nvcsw, usage.ru_inblock};
#endif
    return {};
}

// A reading blocked when it waited for a disk, or let go of its processor (not merely
// preempted) for far longer than reading a folder of that size from memory takes, as for a
// file server. The allocator's and the kernel's locks are waited for too, a few hundred
// microseconds at most: no reason to add readers. A reading as quick as one from memory is
// not asked about (the asking costs a call): `since` is then left as it was.
bool blocked(Waits *since, std::chrono::steady_clock::time_point began, const FolderContents &contents)
{
    const auto took = std::chrono::steady_clock::now() - began;
    const auto entries = std::chrono::microseconds(contents.folders.size() + contents.files.size());
    if (took <= std::chrono::microseconds(40) + entries)
        return false;
    const Waits now = waitsSoFar();
    const bool waited = now.disk != since->disk || (now.any != since->any && took > std::chrono::microseconds(1000) + entries);
    *since = now;
    return waited;
}

// Readings that blocked one after another before a reader is added: one alone may be chance.
constexpr int BlockedToGrow = 2;
// Cursors that hold their folder open, beside the readers' own few.
constexpr int MostHeld = 128;
// What the walk lets go of waits for a reader to free it up to this much; beyond it (readers
// idle, as along a chain of folders each in the one before) the walk frees it itself: a spent
// cursor may hold a folder open.
constexpr std::size_t MostSpent = 16;
constexpr std::size_t MostSpentContents = 64;
constexpr qsizetype MostSpentNames = 64 * 1024;

int askedReaders()
{
    bool ok = false;
    const int asked = qEnvironmentVariableIntValue("VARMENO_READERS", &ok);
    return ok && asked >= 1 ? std::min(asked, ReadAhead::MostReaders) : 0;
}

} // namespace

int ReadAhead::readers()
{
    if (const int asked = askedReaders())
        return asked;
    return std::clamp(usableCores(), 1, DefaultReaders);
}

int ReadAhead::mostReaders()
{
    if (const int asked = askedReaders())
        return asked;
    const int start = readers();
    return start > 1 ? GrownReaders : start;
}

int ReadAhead::threadsRunning()
{
    return readersRunning.load();
}

ReadAhead::ReadAhead(int readers, int mostAhead, int mostReaders)
    : m_most(std::max(1, mostAhead)),
      m_mostReaders(std::clamp(mostReaders, std::max(0, readers), std::max(MostReaders, readers))),
      m_cores(usableCores())
{
    // Never more than this: the threads are not moved while a reader adds one.
    m_threads.reserve(std::size_t(m_mostReaders));
    m_startWith = std::max(0, readers);
}

// The readers start with the first folder queued for them: a walk of a folder with no
// subfolders (a script's listing of one small folder) starts none.
void ReadAhead::startReaders()
{
    if (!m_threads.empty() || m_stopping)
        return;
    // Fewer readers than asked for, if the system has no more threads: the walk reads the rest.
    for (int i = 0; i < m_startWith; ++i) {
        if (!addReader())
            break;
    }
}

// A reader counts as running from the moment it is made, not from when its thread is first
// given a processor, which under load may come late.
bool ReadAhead::addReader()
{
    ++readersRunning;
    try {
        m_threads.push_back(QuietThread::start([this] {
            const struct Ended
            {
                ~Ended() { --readersRunning; }
            } ended;
            serve();
        }));
    } catch (const std::system_error &) {
        --readersRunning;
        return false;
    }
    m_running.store(int(m_threads.size()));
    return true;
}

ReadAhead::~ReadAhead()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true; // no reader is added from here on
        m_stop.store(true);
    }
    m_work.notify_all();
    for (std::thread &thread : m_threads)
        thread.join();
    const std::lock_guard lock(m_spent->mutex);
    m_spent->open = false; // contents still shared are freed where they are let go
    m_spent->contents.clear();
}

std::shared_ptr<const FolderContents> ReadAhead::share(FolderContents &&contents)
{
    const auto spendOnReader = [spent = m_spent](FolderContents *done) {
        {
            const std::lock_guard lock(spent->mutex);
            const qsizetype names = done->files.size() + done->folders.size();
            if (spent->open && spent->contents.size() < MostSpentContents && names < MostSpentNames)
                spent->contents.push_back(std::move(*done));
        }
        delete done;
    };
    return std::shared_ptr<const FolderContents>(new FolderContents(std::move(contents)), spendOnReader);
}

// Frees, on this thread and with no lock held, what the walk let go of.
void ReadAhead::freeSpent(std::vector<Folders::node_type> &folders, std::vector<Queue::node_type> &cursors)
{
    folders.clear();
    cursors.clear();
    std::vector<FolderContents> contents;
    {
        const std::lock_guard lock(m_spent->mutex);
        if (m_spent->contents.empty())
            return;
        contents.swap(m_spent->contents);
        m_spent->contents.reserve(MostSpentContents);
    }
}

int ReadAhead::threads() const
{
    return m_running.load();
}

// One more reader, under the lock, when readings block and every reader is busy with work
// still waiting for one.
void ReadAhead::grow()
{
    if (m_stopping || int(m_threads.size()) >= m_mostReaders || m_idle > 0 || !hasWork() || !hasRoom())
        return;
    addReader(); // when the system has no more threads to give, the readers there are go on
}

bool ReadAhead::readFolder(FolderReader &reader, const QString &path, FolderContents &out, QString *error,
                           const Held &parent)
{
#if defined(Q_OS_UNIX)
    if (parent)
        return reader.read(path, out, error, parent);
#else
    Q_UNUSED(parent);
#endif
    return reader.read(path, out, error);
}

int ReadAhead::ahead() const
{
    const std::lock_guard lock(m_mutex);
    return aheadNow();
}

int ReadAhead::mostEverAhead() const
{
    const std::lock_guard lock(m_mutex);
    return m_mostEver;
}

int ReadAhead::taken() const
{
    const std::lock_guard lock(m_mutex);
    return m_taken;
}

void ReadAhead::serve()
{
    FolderReader reader;
    reader.keepPlaces(true);
    struct Job
    {
        std::string key;
        QString path;
        Held parent;
        Entry::State state = Entry::Failed;
        FolderContents contents;
        Held held;
    };
    std::vector<Job> jobs;
    std::vector<Folders::node_type> spentFolders;
    std::vector<Queue::node_type> spentCursors;
    std::vector<Held> letGo; // folders no one keeps open: closed once the lock is let go
    Waits waits = waitsSoFar();
    int blockedInRow = 0;
    // One turn of the lock for each few folders: what was read is handed over and the next
    // ones taken. Far ahead of the walk, a reader takes several at a time: the walk will not
    // want them for a while, and the lock is turned less often.
    Lock lock = lockSoon();
    for (;;) {
        const auto ready = [this] { return m_stopping || (hasWork() && hasRoom()); };
        if (!ready()) {
            if (m_wake != Wake::None || m_wakeWalk || !letGo.empty()) {
                unlockAndNotify(lock);
                letGo.clear();
                relock(lock);
            }
            ++m_idle;
            m_work.wait(lock, ready);
            --m_idle;
            waits = waitsSoFar(); // waiting for work is no reading that blocked
        }
        if (m_stopping)
            return;
        const std::size_t batch = aheadNow() >= std::max(8, m_most / 4) ? 8 : 1;
        jobs.resize(batch);
        std::size_t taken = 0;
        while (taken < batch && hasWork() && hasRoom()) {
            if (handOut(&jobs[taken].key, &jobs[taken].path, &jobs[taken].parent))
                ++taken;
        }
        if (taken == 0)
            continue;
        wake(false);
        spentFolders.swap(m_spentFolders);
        spentCursors.swap(m_spentCursors);
        unlockAndNotify(lock);
        letGo.clear();
        freeSpent(spentFolders, spentCursors);
        for (std::size_t i = 0; i < taken; ++i) {
            Job &job = jobs[i];
            if (m_stop.load(std::memory_order_relaxed)) {
                taken = i; // the rest of the batch is left: the walk has ended
                break;
            }
            const auto began = std::chrono::steady_clock::now();
            if (m_beforeReading)
                m_beforeReading(job.path);
            const bool read = readFolder(reader, job.path, job.contents, nullptr, job.parent);
            job.state = read ? Entry::Read : Entry::Failed;
            if (read && m_caseFileNames.load(std::memory_order_relaxed))
                job.contents.caseFileNames();
            job.parent.reset();
#if defined(Q_OS_UNIX)
            if (read)
                job.held = reader.held(job.path);
#endif
            blockedInRow = blocked(&waits, began, job.contents) ? blockedInRow + 1 : 0;
        }
        if (!lock.try_lock()) {
            relock(lock);
            waits = waitsSoFar(); // a wait for the lock is not the reading's
        }
        for (std::size_t i = 0; i < taken; ++i) {
            arrive(jobs[i].key, jobs[i].state, jobs[i].contents, jobs[i].held);
            if (jobs[i].held)
                letGo.push_back(std::move(jobs[i].held));
        }
        if (blockedInRow >= BlockedToGrow) {
            blockedInRow = 0;
            grow();
        }
    }
}

// The lock is held for a few map and hash operations at a time: a thread that finds it taken
// tries again for a moment before it sleeps, which costs far more than the wait.
void ReadAhead::relock(Lock &lock)
{
    for (int i = 0; i < 200; ++i) {
        if (lock.try_lock())
            return;
        spinPause();
    }
    lock.lock();
}

ReadAhead::Lock ReadAhead::lockSoon()
{
    Lock lock(m_mutex, std::defer_lock);
    relock(lock);
    return lock;
}

// Lets go of the lock, then wakes whom the changes made under it call for.
void ReadAhead::unlockAndNotify(Lock &lock)
{
    const Wake readers = std::exchange(m_wake, Wake::None);
    const bool walk = std::exchange(m_wakeWalk, false);
    lock.unlock();
    if (walk)
        m_arrived.notify_one();
    if (readers == Wake::One)
        m_work.notify_one();
    else if (readers == Wake::All)
        m_work.notify_all();
}

std::string ReadAhead::childKey(const Cursor &cursor, qsizetype index)
{
    std::string key = cursor.key;
    appendPlace(key, quint64(cursor.folders.size() - 1 - index));
    return key;
}

// The cursor moves on to subfolder `next` (none left below 0), and to its place in the queue.
void ReadAhead::advance(Queue::iterator at, qsizetype next)
{
    if (next < 0) {
        drop(at);
        return;
    }
    auto node = m_queue.extract(at);
    Cursor &cursor = node.mapped();
    cursor.next = next;
    node.key() = childKey(cursor, next);
    m_queued.insert(cursor.path, node.key());
    m_queue.insert(std::move(node));
}

void ReadAhead::drop(Queue::iterator at)
{
    if (at->second.parent)
        --m_held;
    m_queued.remove(at->second.path);
    m_spentCursors.push_back(m_queue.extract(at));
}

// The first folder in the walk's order that no one has read yet, for a reader.
bool ReadAhead::handOut(std::string *key, QString *path, Held *parent)
{
    const auto first = m_queue.begin();
    const Cursor &cursor = first->second;
    *key = first->first;
    *path = Paths::withSeparator(cursor.path) + cursor.folders.at(cursor.next);
    *parent = cursor.parent;
    const bool link = cursor.links.at(cursor.next);
    advance(first, cursor.next - 1);
    if (m_placeOf.contains(*path))
        return false;
    m_placeOf.insert(*path, *key);
    Entry &entry = m_folders[*key];
    entry.path = *path;
    entry.link = link;
    m_mostEver = std::max(m_mostEver, aheadNow());
    return true;
}

void ReadAhead::arrive(const std::string &key, Entry::State state, FolderContents &contents, Held &held)
{
    const auto at = m_folders.find(key);
    if (at == m_folders.end())
        return; // the walk went past it meanwhile
    Entry &entry = at->second;
    if (state == Entry::Read) {
        entry.weight = (contents.folders.size() + contents.files.size() + 1) * EntryWeight + contents.casedFiles.size();
        m_weight += entry.weight;
        if (m_keepFolders)
            entry.folder = held;
        // What a link leads to may be listed already: only the walk can tell, once it gets there.
        if (!entry.link)
            schedule(key, entry.path, contents, &held);
        entry.contents = std::move(contents);
    }
    entry.state.store(state, std::memory_order_release);
    m_wakeWalk = m_walkWaits;
}

// The folder's subfolders join the queue, at the place of the last of them. A reader that
// queues them takes the first itself and wakes another only if more is left; the walk wakes one.
void ReadAhead::schedule(const std::string &key, const QString &path, const FolderContents &contents, Held *held)
{
    // A reader opens a folder by its path, or by its parent's: below a path that long (three
    // bytes a character at most, a name at most 255), what the system could not open by path
    // is left to the walk's own reader, which opens each folder inside the one before.
    constexpr qsizetype LongPath = 2048;
    if (contents.folders.isEmpty() || path.size() * 3 > LongPath || m_queued.contains(path))
        return;
    std::string first = key;
    appendPlace(first, 0);
    if (m_queue.contains(first))
        return;
    // The folder stays open for its subfolders while few are; closing it is left to the caller,
    // with the lock let go.
    const bool holds = held && *held && m_held < MostHeld;
    m_queue.try_emplace(first, Cursor{key, path, contents.folders, contents.folderLinks, contents.folders.size() - 1,
                                      holds ? std::move(*held) : Held()});
    m_held += holds;
    m_queued.insert(path, std::move(first));
    startReaders();
}

// One more reader set to work when there is work and room for it: one that wakes to find more
// wakes the next, and a walk that has let go of many at once wakes them all.
// The one folder left when nothing is read ahead is the walk's next: reading it itself costs
// the walk less than waiting for a reader to (a chain of folders each in the one before).
bool ReadAhead::hasWork() const
{
    return !m_queue.empty() && (aheadNow() > 0 || m_queue.size() > 1 || m_queue.begin()->second.next > 0);
}

bool ReadAhead::hasRoom() const
{
    return aheadNow() < m_most && weightNow() < MostWeight;
}

void ReadAhead::wake(bool all)
{
    // Readers held back by the bound are woken once a batch of room is free, not at every folder.
    if (m_idle == 0 || !hasWork() || aheadNow() > m_most - std::max(1, m_most / 8) || weightNow() >= MostWeight)
        return;
    if (all || m_wake == Wake::None)
        m_wake = all ? Wake::All : Wake::One;
}

// The walk is at the folder with this place: what comes before it in the walk's order is what
// the walk went past (folders that went away, that it was refused, or that were not worth
// walking), and is let go.
void ReadAhead::passed(const std::string &key)
{
    int freed = 0;
    while (!m_folders.empty() && m_folders.begin()->first < key) {
        const auto at = m_folders.begin();
        m_weight -= at->second.weight;
        m_placeOf.remove(at->second.path);
        m_spentFolders.push_back(m_folders.extract(at));
        ++freed;
    }
    while (!m_queue.empty() && m_queue.begin()->first < key) {
        const auto first = m_queue.begin();
        const Cursor &cursor = first->second;
        if (!isAbove(cursor.key, key)) { // all of it comes before
            drop(first);
            continue;
        }
        qsizetype next = cursor.next;
        while (next >= 0 && childKey(cursor, next) < key)
            --next;
        advance(first, next);
    }
    if (freed > 0)
        wake(true);
}

// A folder whose parent's subfolders are queued: found there (past the ones the walk skipped)
// and taken out of the queue.
bool ReadAhead::locate(const QString &path, std::string *key, Held *held)
{
    const QStringView parent = Paths::parentOf(path);
    if (parent.isEmpty())
        return false;
    const auto queued = m_queued.constFind(parent.toString());
    if (queued == m_queued.cend())
        return false;
    const auto at = m_queue.find(queued.value());
    const Cursor &cursor = at->second;
    const QString prefix = Paths::withSeparator(cursor.path);
    if (path.size() <= prefix.size() || !path.startsWith(prefix))
        return false;
    const QStringView name = QStringView(path).sliced(prefix.size());
    for (qsizetype i = cursor.next; i >= 0; --i) {
        if (cursor.folders.at(i) == name) {
            *key = childKey(cursor, i);
            *held = cursor.parent;
            advance(at, i - 1);
            return true;
        }
    }
    return false;
}

// What the read-ahead knows of a folder the walk has come to. Taken: a reader read it, and
// `taken` holds its reading. Own: its place is known, and the walk reads it itself (no reader
// has got to it, or the one that did could not read it: the walk tries as it would alone).
// Unknown: not a folder of this walk's order, or one let go.
ReadAhead::Claim ReadAhead::claim(Lock &lock, const QString &path, Folders::node_type *taken, std::string *key,
                                  Held *parent)
{
    // The walk comes to the folders in their order: the one it wants is most often the first.
    auto at = m_folders.begin();
    if (at == m_folders.end() || at->second.path != path) {
        const auto known = m_placeOf.constFind(path);
        at = known == m_placeOf.cend() ? m_folders.end() : m_folders.find(known.value());
    }
    if (at != m_folders.end()) {
        *key = at->first;
        // Only the walk's thread erases entries: this one stays while a reader is on it. That
        // reader is most often a few microseconds from done, far less than it costs to sleep and
        // be woken: where a core is to spare, the walk watches the entry for a moment first,
        // without the lock, which the reader needs to hand its reading over.
        const std::atomic<Entry::State> &state = at->second.state;
        if (state.load(std::memory_order_acquire) == Entry::Reading && m_cores > m_running.load(std::memory_order_relaxed)) {
            lock.unlock();
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
            do {
                for (int i = 0; i < 64 && state.load(std::memory_order_acquire) == Entry::Reading; ++i)
                    spinPause();
            } while (state.load(std::memory_order_acquire) == Entry::Reading && std::chrono::steady_clock::now() < until);
            relock(lock);
        }
        if (state.load(std::memory_order_relaxed) == Entry::Reading) {
            m_walkWaits = true;
            m_arrived.wait(lock, [&] { return state.load(std::memory_order_relaxed) != Entry::Reading; });
            m_walkWaits = false;
        }
        const int before = aheadNow();
        const bool heavy = weightNow() >= MostWeight;
        m_weight -= at->second.weight;
        m_placeOf.remove(path);
        *taken = m_folders.extract(at);
        passMine(*key);
        syncMine();
        const int roomAt = m_most - std::max(1, m_most / 8);
        if ((before > roomAt && aheadNow() <= roomAt) || (heavy && weightNow() < MostWeight))
            wake(true);
        passed(*key);
        if (taken->mapped().state.load(std::memory_order_relaxed) != Entry::Read)
            return Claim::Own;
        ++m_taken;
        takeAhead();
        return Claim::Taken;
    }
    if (locate(path, key, parent)) {
        passMine(*key);
        syncMine();
        passed(*key);
        return Claim::Own;
    }
    if (!m_started) {
        m_started = true;
        key->clear();
        return Claim::Own;
    }
    return Claim::Unknown;
}

void ReadAhead::keepFolders()
{
    const std::lock_guard lock(m_mutex);
    m_keepFolders = true;
}

bool ReadAhead::read(FolderReader &own, const QString &path, FolderContents &out, QString *error)
{
    return read(own, path, out, error, nullptr);
}

bool ReadAhead::read(FolderReader &own, const QString &path, FolderContents &out, QString *error, Held *folder,
                     bool *fromReader)
{
    std::string key;
    Claim claimed;
    Held parent;
    if (fromReader)
        *fromReader = false;
    if (takeMine(path, out, folder)) {
        if (fromReader)
            *fromReader = true;
        return true;
    }
    {
        Folders::node_type taken;
        Lock lock = lockSoon();
        claimed = claim(lock, path, &taken, &key, &parent);
        if (claimed == Claim::Taken) {
            Entry &entry = taken.mapped();
            out = std::move(entry.contents);
            if (folder)
                *folder = std::move(entry.folder);
            if (entry.link)
                schedule(key, path, out, nullptr);
            if (fromReader)
                *fromReader = true;
        }
        if (taken)
            m_spentFolders.push_back(std::move(taken));
        if (claimed == Claim::Taken)
            wake(false);
        walkUnlock(lock);
        if (claimed == Claim::Taken)
            return true;
    }
    // The walk reads what no reader has got to: a reading of its own that blocks says, as a
    // reader's does, that more readers would pay.
    Waits waits = waitsSoFar();
    const auto began = std::chrono::steady_clock::now();
    const bool read = readFolder(own, path, out, error, parent);
    parent.reset();
    const bool waited = blocked(&waits, began, out);
    if (!read && !waited)
        return false;
    Held held; // closed, unless a cursor keeps it, once the lock is let go
#if defined(Q_OS_UNIX)
    if (read)
        held = own.held(path);
#endif
    if (folder)
        *folder = held;
    Lock lock = lockSoon();
    m_blockedInRow = waited ? m_blockedInRow + 1 : 0;
    if (m_blockedInRow >= BlockedToGrow) {
        m_blockedInRow = 0;
        grow();
    }
    if (read && claimed == Claim::Own)
        schedule(key, path, out, &held);
    wake(false);
    walkUnlock(lock);
    return read;
}

void ReadAhead::seen(const QString &path, const FolderContents &contents)
{
    FolderContents mine;
    if (takeMine(path, mine, nullptr))
        return; // read by a reader: its subfolders are queued already
    Folders::node_type taken;
    Lock lock = lockSoon();
    std::string key;
    Held parent;
    const Claim claimed = claim(lock, path, &taken, &key, &parent);
    // A reader's reading of a plain folder has queued its subfolders already.
    if (claimed == Claim::Own || (claimed == Claim::Taken && taken.mapped().link))
        schedule(key, path, contents, nullptr);
    if (taken)
        m_spentFolders.push_back(std::move(taken));
    wake(false);
    walkUnlock(lock);
}

// The walk lets go of the lock. What it let go of under it a reader frees, unless readers are
// not getting to it: then the walk does, once there is a batch of it.
void ReadAhead::walkUnlock(Lock &lock)
{
    std::vector<Folders::node_type> folders;
    std::vector<Queue::node_type> cursors;
    if (m_threads.empty() || m_spentFolders.size() + m_spentCursors.size() > MostSpent) {
        folders.swap(m_spentFolders);
        cursors.swap(m_spentCursors);
    }
    unlockAndNotify(lock);
}

// The walk's next folder, when it took it at its last turn of the lock. Those it took before it
// and went past are let go.
bool ReadAhead::takeMine(const QString &path, FolderContents &out, Held *folder)
{
    auto at = m_mine.begin();
    while (at != m_mine.end() && at->second.path != path)
        ++at;
    if (at == m_mine.end())
        return false;
    for (auto passed = m_mine.begin(); passed != at;) {
        m_mineWeight -= passed->second.weight;
        m_mineSpent.push_back(m_mine.extract(passed++));
    }
    Entry &entry = at->second;
    m_mineWeight -= entry.weight;
    out = std::move(entry.contents);
    if (folder)
        *folder = std::move(entry.folder);
    m_mineSpent.push_back(m_mine.extract(at));
    ++m_taken;
    return true;
}

// Under the lock, after the walk took a folder from the readers: the folders read that follow it
// in the walk's order are taken too, a few, so that the walk takes them without the lock.
// Below a link the walk must judge first: taken one at a time.
void ReadAhead::takeAhead()
{
    constexpr std::size_t MostMine = 32;
    while (!m_folders.empty() && m_mine.size() < MostMine) {
        const auto at = m_folders.begin();
        Entry &entry = at->second;
        if (entry.link || entry.state.load(std::memory_order_relaxed) != Entry::Read)
            break;
        m_weight -= entry.weight;
        m_mineWeight += entry.weight;
        m_placeOf.remove(entry.path);
        m_mine.insert(m_folders.extract(at));
    }
    syncMine();
}

// Under the lock: what the walk took ahead counts as read ahead, and what it let go goes to a reader.
void ReadAhead::syncMine()
{
    m_mineAhead = int(m_mine.size());
    m_mineAheadWeight = m_mineWeight;
    for (Folders::node_type &node : m_mineSpent)
        m_spentFolders.push_back(std::move(node));
    m_mineSpent.clear();
}

// The walk is at the folder with this place: what it took ahead of it is let go.
void ReadAhead::passMine(const std::string &key)
{
    while (!m_mine.empty() && m_mine.begin()->first < key) {
        m_mineWeight -= m_mine.begin()->second.weight;
        m_mineSpent.push_back(m_mine.extract(m_mine.begin()));
    }
}
