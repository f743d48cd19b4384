// SPDX-License-Identifier: GPL-3.0-or-later
// Reading ahead: a walk with reader threads writes the very bytes it writes alone, on random
// and awkward trees; a folder gone before a reader gets to it is skipped as it is alone; what
// is read ahead stays within its bound however wide the tree, and the readers stop with the walk.
#include "DiskTreeSource.h"
#include "ListingFile.h"
#include "CsvRows.h"
#include "ReaderPool.h"
#include "TestUtil.h"
#include "TreeListings.h"

#include <QRandomGenerator>
#include <QThread>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <functional>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

#if defined(Q_OS_UNIX)
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Names people give, in many scripts, with the natural order's traps; on POSIX also names that
// are not valid UTF-8 and names with control characters.
QList<QByteArray> namePool()
{
    QList<QByteArray> names;
    for (const QString &name :
         {QStringLiteral("a"), QStringLiteral("B"), QStringLiteral("Track 2.mp3"), QStringLiteral("track 10.MP3"),
          QStringLiteral("07"), QStringLiteral("7"), QStringLiteral("  lead"), QStringLiteral("Ärger.txt"),
          QStringLiteral("ärger"), QStringLiteral("İstanbul"), QStringLiteral("Ёлка"), QStringLiteral("ёж 3"),
          QStringLiteral("中文 10"), QStringLiteral("日本語.txt"), QStringLiteral("한국어"), QStringLiteral("😀 x"),
          QStringLiteral("Ω.dat"), QStringLiteral("ß"), QStringLiteral("élan 9"), QStringLiteral("ｆｕｌｌ")})
        names.append(name.toUtf8());
#if defined(Q_OS_UNIX)
    for (const char *name : {"bad\xff", "latin\xe9 1", "tab\tin", "line\nbreak"})
        names.append(name);
#endif
    return names;
}

// A random tree under `root`: folders up to four deep with awkward names and a few files each;
// on POSIX also links to folders inside and outside it (a loop among them) and dangling ones.
// `shape` adds a very wide folder (beyond the readers' bound) or a deep chain.
class Generator
{
public:
    Generator(const QByteArray &root, quint32 seed) : m_root(root), m_random(seed) {}

    void build(const QString &shape)
    {
        folder(m_root + "/start", 0);
        folder(m_root + "/outside", 3);
        if (shape == u"wide") {
            for (int i = 0; i < 3 * TreeWalk::MostAhead; ++i)
                folder(m_root + "/start/wide/" + QByteArray::number(i), 4);
        } else if (shape == u"deep") {
            QByteArray path = m_root + "/start/deep";
            for (int i = 0; i < 300; ++i, path += "/d")
                folder(path, 4);
        }
#if defined(Q_OS_UNIX)
        for (int n = 0; n < 6; ++n) {
            const QByteArray at = m_folders[m_random.bounded(int(m_folders.size()))] + "/link " + QByteArray::number(n);
            const QByteArray target = n == 5 ? m_root + "/nowhere" : m_folders[m_random.bounded(int(m_folders.size()))];
            if (::symlink(target.constData(), at.constData()) != 0)
                qInfo("no link at %s", at.constData());
        }
#endif
    }

private:
    QByteArray name()
    {
        static const QList<QByteArray> names = namePool();
        return names[m_random.bounded(int(names.size()))] + QByteArray::number(m_random.bounded(1000));
    }

    void folder(const QByteArray &path, int depth)
    {
        if (!QDir().mkpath(QFile::decodeName(path)) && !made(path))
            return;
        m_folders.append(path);
        // The start holds a file and a few subfolders whatever the seed, so that every tree has
        // something to read ahead (without links, as on Windows, a seed could leave it bare).
        for (int n = m_random.bounded(4) + (depth == 0); n > 0; --n)
            file(path + '/' + name() + ".txt");
        if (depth < 4) {
            for (int n = m_random.bounded(5) + (depth == 0 ? 2 : 0); n > 0; --n)
                folder(path + '/' + name(), depth + 1);
        }
    }

    // Names QDir cannot spell (not valid UTF-8) are made with the system's own calls.
    static bool made(const QByteArray &path)
    {
#if defined(Q_OS_UNIX)
        return ::mkdir(path.constData(), 0755) == 0;
#else
        Q_UNUSED(path);
        return false;
#endif
    }

    static void file(const QByteArray &path)
    {
#if defined(Q_OS_UNIX)
        ::close(::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
#else
        TestUtil::writeFile(QFile::decodeName(path));
#endif
    }

    QByteArray m_root;
    QRandomGenerator m_random;
    QList<QByteArray> m_folders;
};

enum class Kind { Names, Paths, Csv };

// Reader threads at each folder of a walk: running in the process, and started by the walk's own
// pool (none before its first request).
struct Threads
{
    QList<int> running;
    QList<int> started;
};

// A tree listing as the command line makes it, by `readers` readers, stopped (as Ctrl+C stops
// it) at the folder `stopAt` when that is not 0. `threads` gets the reader threads counted at
// each folder.
QByteArray listTree(const QString &start, Kind kind, int readers, const QString &output, int stopAt = 0,
                    Threads *threads = nullptr, const std::function<void(int)> &atFolder = {},
                    const QString &pattern = {})
{
    QFile::remove(output);
    ListingFile out;
    if (!out.open(output))
        return "cannot open the output";
    {
        DiskTreeSource source(readers);
        int folders = 0;
        int yields = 0;
        TreeWalk::Hooks hooks;
        hooks.yield = [&] {
            if (threads) {
                threads->running.append(ReaderPool::threadsRunning());
                threads->started.append(source.pool() ? source.pool()->threads() : 0);
            }
            if (atFolder)
                atFolder(++yields);
            return stopAt == 0 || ++folders < stopAt;
        };
        TreeWalk walk(source, out, hooks);
        TreeWalk::Filters filters;
        filters.pattern = FilePattern(pattern);
        walk.setFilters(std::move(filters));
        std::optional<CsvRows> rows;
        if (kind == Kind::Csv)
            walk.setFormat(&rows.emplace(out));
        kind == Kind::Names ? walk.ListTreeNames(start) : walk.ListTreePaths(start);
    }
    if (!out.close())
        return "cannot close the output";
    return TestUtil::readAll(output);
}

#if defined(Q_OS_UNIX)
// A chain of folders "d", each inside the one before, a file in every hundredth: made and
// removed one folder relative to the next, since its whole path is longer than the system opens.
bool makeChain(const QByteArray &root, int depth)
{
    int fd = ::open(root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; fd >= 0; ++i) {
        if (i % 100 == 0 || i == depth)
            ::close(::openat(fd, "f.txt", O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
        if (i == depth)
            break;
        const int next = ::mkdirat(fd, "d", 0755) == 0 ? ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
        ::close(fd);
        fd = next;
    }
    return fd >= 0 && ::close(fd) == 0;
}

void removeChain(const QByteArray &root)
{
    int fd = ::open(root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int depth = 0;
    for (int next; fd >= 0 && (next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) >= 0; ++depth) {
        ::close(fd);
        fd = next;
    }
    for (; fd >= 0 && depth > 0; --depth) {
        ::unlinkat(fd, "f.txt", 0);
        const int parent = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = parent;
        ::unlinkat(fd, "d", AT_REMOVEDIR);
    }
    if (fd >= 0)
        ::close(fd);
}
#endif

// Folders `wide` by `wide` by `wide` below `root`, a file in each; made with plain names, no links.
void makeCube(const QString &root, int wide)
{
    for (int a = 0; a < wide; ++a) {
        for (int b = 0; b < wide; ++b) {
            for (int c = 0; c < wide; ++c)
                QVERIFY(TestUtil::writeFile(QStringLiteral("%1/a%2/b%3/c%4/f.txt").arg(root).arg(a).arg(b).arg(c)));
        }
    }
}

// A CPU clock for a pool that says every processor has been busy since it was made: readings
// that take long are then computing, not waiting.
ReaderPool::CpuClock processorsBusy()
{
    return [since = std::chrono::steady_clock::now()] {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - since)
            * QThread::idealThreadCount();
    };
}

} // namespace

class TestReadAhead : public QObject
{
    Q_OBJECT

private slots:
    void readersAreSetByOneSwitch_data();
    void readersAreSetByOneSwitch();
    void sameBytesAsOneReader_data();
    void sameBytesAsOneReader();
    void sameBytesBeyondTheLongestPath();
    void folderGoneBeforeItsReadingIsSkipped_data();
    void folderGoneBeforeItsReadingIsSkipped();
    void boundHoldsOnAVeryWideFolder();
    void readersAreAddedOnlyWhileReadingsWait_data();
    void readersAreAddedOnlyWhileReadingsWait();
    void aChainIsReadByTheWalkAlone();
    void stoppedWalkLeavesNoReaderRunning_data();
    void stoppedWalkLeavesNoReaderRunning();
    void stopLeavesWhatWasHandedOut();
    void rowsAreReadAheadToo();
#if defined(Q_OS_UNIX)
    void everyCharacterListsAheadAsAlone();
#endif
    void treeMovedWhileWalkedListsAsAlone();
};

void TestReadAhead::readersAreSetByOneSwitch_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("readers");
    // The cores this test may run on, as taskset leaves them.
    const int byCores = std::clamp(QThread::idealThreadCount(), 1, ReaderPool::DefaultReaders);
    QTest::newRow("one: no reading ahead") << QByteArray("1") << 1;
    QTest::newRow("eight") << QByteArray("8") << 8;
    QTest::newRow("far too many") << QByteArray("100000") << ReaderPool::MostReaders;
    QTest::newRow("unset") << QByteArray() << byCores;
    QTest::newRow("zero") << QByteArray("0") << byCores;
    QTest::newRow("not a number") << QByteArray("many") << byCores;
}

void TestReadAhead::readersAreSetByOneSwitch()
{
    QFETCH(QByteArray, value);
    QFETCH(int, readers);
    const auto unset = qScopeGuard([] { qunsetenv("VARMENO_READERS"); });
    if (value.isNull())
        qunsetenv("VARMENO_READERS");
    else
        qputenv("VARMENO_READERS", value);
    QCOMPARE(ReaderPool::readers(), readers);
}

void TestReadAhead::sameBytesAsOneReader_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<QString>("shape");
    for (quint32 seed = 1; seed <= 12; ++seed)
        QTest::addRow("tree %u", seed) << seed << QString();
    QTest::newRow("a folder wider than the bound") << 13U << QStringLiteral("wide");
    QTest::newRow("a chain of 300 folders") << 14U << QStringLiteral("deep");
}

void TestReadAhead::sameBytesAsOneReader()
{
    QFETCH(quint32, seed);
    QFETCH(QString, shape);
    QTemporaryDir dir;
    QTemporaryDir output;
    QVERIFY2(dir.isValid() && output.isValid(), "no scratch folders");
#if defined(Q_OS_UNIX)
    const TestUtil::RemovedAtEnd removed{QFile::encodeName(dir.path())};
#endif
    Generator(QFile::encodeName(dir.path()), seed).build(shape);
    const QString start = TestUtil::native(dir.filePath(QStringLiteral("start")));
    const QString out = output.filePath(QStringLiteral("out.txt"));
    for (Kind kind : {Kind::Names, Kind::Paths, Kind::Csv}) {
        const QByteArray alone = listTree(start, kind, 1, out);
        QVERIFY(alone.size() > 200);
        for (int readers : {2, 4, 9}) {
            const QByteArray ahead = listTree(start, kind, readers, out);
            if (ahead != alone)
                qWarning() << "kind" << int(kind) << "with" << readers << "readers";
            QCOMPARE(ahead, alone);
        }
    }
}

// A walk alone lists a chain deeper than the longest path the system opens, each folder opened
// inside the one before; so does a walk that reads ahead.
void TestReadAhead::sameBytesBeyondTheLongestPath()
{
#if defined(Q_OS_UNIX)
    QTemporaryDir dir;
    QTemporaryDir output;
    QVERIFY2(dir.isValid() && output.isValid(), "no scratch folders");
    const QByteArray root = QFile::encodeName(dir.path());
    const auto removed = qScopeGuard([&] { removeChain(root); });
    const int depth = (PATH_MAX + 200 - int(root.size())) / 2;
    QVERIFY(makeChain(root, depth));
    const QString out = output.filePath(QStringLiteral("out.txt"));
    for (Kind kind : {Kind::Names, Kind::Csv}) {
        const QByteArray alone = listTree(dir.path(), kind, 1, out);
        QCOMPARE(alone.count(kind == Kind::Names ? "F.Txt" : "/f.txt,file,"), depth / 100 + 2); // the bottom's too
        QCOMPARE(listTree(dir.path(), kind, 4, out), alone);
    }
#else
    QSKIP("chains beyond the longest path are made with POSIX calls");
#endif
}

void TestReadAhead::folderGoneBeforeItsReadingIsSkipped_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("removed") << QStringLiteral("removed");
    QTest::newRow("renamed away") << QStringLiteral("renamed");
    QTest::newRow("a file in its place") << QStringLiteral("file");
}

// A folder that goes just before a reader reads it is skipped with the reason a walk alone
// gives, and the walk goes on to the next.
void TestReadAhead::folderGoneBeforeItsReadingIsSkipped()
{
    QFETCH(QString, how);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), "no scratch folder");
    // The same tree for each walk, in a folder of its own; its "b" goes just before it is read.
    const auto list = [&](int readers, QStringList *skipped) {
        const QString root = dir.filePath(QStringLiteral("r%1").arg(readers));
        const auto at = [&](const char *name) { return TestUtil::native(root + u'/' + QString::fromUtf8(name)); };
        for (const char *name : {"start/a/x.txt", "start/b/y.txt", "start/c/z.txt"})
            TestUtil::writeFile(at(name));
        const QString gone = at("start/b");
        auto takeAway = [&, done = false]() mutable {
            if (std::exchange(done, true))
                return;
            if (how == u"removed")
                QDir(gone).removeRecursively();
            else if (how == u"renamed")
                QDir().rename(gone, at("elsewhere"));
            else if (QDir(gone).removeRecursively())
                TestUtil::writeFile(gone, "now a file");
        };
        ListingFile out;
        if (!out.open(at("out.txt")))
            return QByteArray("cannot open the output");
        DiskTreeSource source(readers);
        std::mutex once;
        source.beforeReading([&](const QString &folder) {
            const std::lock_guard lock(once);
            if (folder == gone)
                takeAway();
        });
        TreeWalk::Hooks hooks;
        // A walk alone: the folder goes while the walk is in the one before it.
        hooks.at = [&](const QString &folder, const std::shared_ptr<const FolderContents> &) {
            if (readers == 1 && folder == at("start/c"))
                takeAway();
        };
        TreeWalk walk(source, out, hooks);
        walk.setSkipped([&](const QString &folder, const QString &reason) {
            skipped->append(QDir(root).relativeFilePath(folder) + QStringLiteral(": ") + reason);
        });
        walk.ListTreeNames(at("start"));
        return out.close() ? TestUtil::readAll(at("out.txt")) : QByteArray("cannot close the output");
    };
    QStringList alone;
    const QByteArray written = list(1, &alone);
    QCOMPARE(alone.size(), 1);
    QVERIFY(written.contains(" 1. Z.Txt") && written.contains(" 1. X.Txt") && !written.contains("Y.Txt"));
    QStringList ahead;
    QCOMPARE(list(4, &ahead), written);
    QCOMPARE(ahead, alone);
}

// However wide the folder, no more than the bound is read ahead of the walk, and the walk
// writes what a walk alone writes.
void TestReadAhead::boundHoldsOnAVeryWideFolder()
{
    QTemporaryDir dir;
    QTemporaryDir output;
    QVERIFY2(dir.isValid() && output.isValid(), "no scratch folders");
    constexpr int Wide = 4 * TreeWalk::MostAhead;
    for (int i = 0; i < Wide; ++i)
        QVERIFY(TestUtil::writeFile(dir.filePath(QStringLiteral("sub %1/file %1.txt").arg(i))));
    const QString start = TestUtil::native(dir.path());
    const QString path = output.filePath(QStringLiteral("out.txt"));
    ListingFile out;
    QVERIFY(out.open(path));
    DiskTreeSource source(4);
    // Readings slower than the walk, so that what is read ahead piles up to the bound.
    source.beforeReading([](const QString &) { std::this_thread::sleep_for(std::chrono::microseconds(200)); });
    int folders = 0;
    TreeWalk::Hooks hooks;
    hooks.yield = [&] {
        if (++folders == 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the walk lags behind
        return true;
    };
    TreeWalk walk(source, out, hooks);
    walk.ListTreeNames(start);
    QVERIFY(out.close());
    QCOMPARE(walk.readings(), 1 + Wide);
    QVERIFY(walk.mostEverAhead() <= TreeWalk::MostAhead);
    QVERIFY(walk.mostEverAhead() > 8);
    // Slow readings let more readers read at once, within their bound.
    QVERIFY(source.pool()->threads() <= ReaderPool::MostWaiting);
    QCOMPARE(TestUtil::readAll(path), listTree(start, Kind::Names, 1, output.filePath(QStringLiteral("alone.txt"))));
}

void TestReadAhead::readersAreAddedOnlyWhileReadingsWait_data()
{
    QTest::addColumn<bool>("computing");
    QTest::addColumn<bool>("added");
    // A reading that sleeps waits as one on a cold disk or a far server does.
    QTest::newRow("readings wait") << false << true;
    QTest::newRow("readings as slow, computing") << true << false;
}

// Readers are added while slow readings leave the processors idle and requests wait, up to the
// bound and no further; readings as slow that keep the processors busy add none. Every request
// is answered once either way.
void TestReadAhead::readersAreAddedOnlyWhileReadingsWait()
{
    QFETCH(bool, computing);
    QFETCH(bool, added);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), "no scratch folder");
    QVERIFY(TestUtil::writeFile(dir.filePath(QStringLiteral("sub/f.txt"))));
    constexpr int Start = 2;
    constexpr int Bound = 3; // below what doubling the readers would make
    constexpr int Requests = 300;
    ReaderPool pool(Start, Bound);
    pool.beforeReading([](const QString &) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
    if (computing)
        pool.setCpuClock(processorsBusy());
    for (int ticket = 1; ticket <= Requests; ++ticket)
        pool.submit({quint64(ticket), TestUtil::native(dir.path()), {}, false, {}});
    QList<bool> answered(Requests + 1, false);
    int most = 0;
    for (int taken = 0; taken < Requests; ++taken) {
        ReaderPool::Reading reading;
        QVERIFY(pool.take(&reading, true));
        QVERIFY(reading.contents);
        QVERIFY(reading.ticket >= 1 && reading.ticket <= Requests && !answered[qsizetype(reading.ticket)]);
        answered[qsizetype(reading.ticket)] = true;
        most = std::max(most, pool.atOnce());
        QVERIFY(pool.threads() <= Bound);
    }
    if (added)
        QCOMPARE(most, Bound);
    else
        QCOMPARE(most, Start);
    QVERIFY(pool.threads() == most);
}

// A chain of folders gives readers nothing to read at once: the walk reads each level itself,
// with no hand-over, starts no reader, and writes what a walk alone writes.
void TestReadAhead::aChainIsReadByTheWalkAlone()
{
    QTemporaryDir dir;
    QTemporaryDir output;
    QVERIFY2(dir.isValid() && output.isValid(), "no scratch folders");
    QString folder = dir.path();
    for (int level = 0; level < 60; ++level) {
        folder += QStringLiteral("/c");
        QVERIFY(QDir().mkpath(folder));
        if (level % 10 == 0)
            QVERIFY(TestUtil::writeFile(folder + QStringLiteral("/level %1.txt").arg(level)));
    }
    const QString start = TestUtil::native(dir.path());
    const QString out = output.filePath(QStringLiteral("out.txt"));
    Threads threads;
    const QByteArray ahead = listTree(start, Kind::Paths, 4, out, 0, &threads);
    QCOMPARE(threads.started.size(), 61);
    QVERIFY(std::all_of(threads.started.cbegin(), threads.started.cend(), [](int started) { return started == 0; }));
    QCOMPARE(ahead, listTree(start, Kind::Paths, 1, out));
    QCOMPARE(ahead.count("Level "), 6);
}

void TestReadAhead::stoppedWalkLeavesNoReaderRunning_data()
{
    QTest::addColumn<int>("readers");
    QTest::newRow("one reader") << 1;
    QTest::newRow("four readers") << 4;
    QTest::newRow("sixteen readers") << 16;
}

// A walk ended at a folder, as Ctrl+C or a close ends it, has written what a walk alone ended
// there writes, and its readers have stopped with it.
void TestReadAhead::stoppedWalkLeavesNoReaderRunning()
{
    QFETCH(int, readers);
    QTemporaryDir dir;
    QTemporaryDir output;
    QVERIFY2(dir.isValid() && output.isValid(), "no scratch folders");
#if defined(Q_OS_UNIX)
    const TestUtil::RemovedAtEnd removed{QFile::encodeName(dir.path())};
#endif
    Generator(QFile::encodeName(dir.path()), 99).build(QStringLiteral("wide"));
    const QString start = TestUtil::native(dir.filePath(QStringLiteral("start")));
    const QString out = output.filePath(QStringLiteral("out.txt"));
    QCOMPARE(ReaderPool::threadsRunning(), 0);
    for (int stopAt : {1, 2, 40}) {
        Threads threads;
        const QByteArray stopped = listTree(start, Kind::Paths, readers, out, stopAt, &threads);
        QCOMPARE(ReaderPool::threadsRunning(), 0);
        QCOMPARE(threads.running.size(), stopAt);
        // Only this walk's readers ran while it did: none was left over from the walk before.
        for (qsizetype i = 0; i < threads.running.size(); ++i)
            QVERIFY(threads.running[i] <= threads.started[i]);
        QVERIFY(threads.started.back() <= (readers > 1 ? ReaderPool::MostWaiting : 0));
        QCOMPARE(stopped, listTree(start, Kind::Paths, 1, out, stopAt));
    }
    QVERIFY(listTree(start, Kind::Paths, readers, out, 40).size() > 0);
}

// The walk's end stops the readers before their next reading: what was asked for and not
// begun is left.
void TestReadAhead::stopLeavesWhatWasHandedOut()
{
    QTemporaryDir dir;
    QTemporaryDir output;
    QVERIFY2(dir.isValid() && output.isValid(), "no scratch folders");
    constexpr int Wide = 300;
    for (int i = 0; i < Wide; ++i)
        QVERIFY(TestUtil::writeFile(dir.filePath(QStringLiteral("sub %1/f.txt").arg(i))));
    std::atomic<bool> stopping{false};
    std::atomic<int> begunAfter{0};
    std::atomic<int> begun{0};
    constexpr int Readers = 4;
    {
        ListingFile out;
        QVERIFY(out.open(output.filePath(QStringLiteral("out.txt"))));
        DiskTreeSource source(Readers);
        source.pool()->setCpuClock(processorsBusy()); // the readers stay as many as they start
        source.beforeReading([&](const QString &) {
            ++begun;
            if (stopping.load())
                ++begunAfter;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        });
        int folders = 0;
        TreeWalk::Hooks hooks;
        hooks.yield = [&] { return ++folders < 20; };
        TreeWalk walk(source, out, hooks);
        walk.ListTreeNames(TestUtil::native(dir.path()));
        QVERIFY(walk.abandoned());
        stopping.store(true);
    }
    QCOMPARE(ReaderPool::threadsRunning(), 0);
    // A reader may have been just past its last look at the walk's end.
    QVERIFY2(begunAfter.load() <= Readers, qPrintable(QStringLiteral("%1 readings begun after the end").arg(begunAfter.load())));
    QVERIFY(begun.load() < Wide);
}

// Rows take each entry's size and time from the reading, which readers make in the folder they
// hold open: a walk with readers writes the rows a walk alone writes.
void TestReadAhead::rowsAreReadAheadToo()
{
    QTemporaryDir dir;
    QTemporaryDir output;
    QVERIFY2(dir.isValid() && output.isValid(), "no scratch folders");
    makeCube(dir.path(), 4);
    const QString out = output.filePath(QStringLiteral("out.csv"));
    Threads threads;
    const QByteArray ahead = listTree(dir.path(), Kind::Csv, 4, out, 0, &threads);
    QCOMPARE(threads.running.size(), 1 + 4 + 16 + 64);
    QVERIFY(threads.started.back() >= 4);
    QCOMPARE(ahead, listTree(dir.path(), Kind::Csv, 1, out));
    QCOMPARE(ahead.count(",file,"), 64);
}

#if defined(Q_OS_UNIX)
// For every character (planes 4 to 13 sampled), at a word's start and after a letter, bytes of
// no valid sequence and controls, a walk that reads ahead writes the listing a walk alone
// writes, with every file or (with the paths) those a pattern picks.
void TestReadAhead::everyCharacterListsAheadAsAlone()
{
    QTemporaryDir dir;
    QTemporaryDir output;
    QVERIFY2(dir.isValid() && output.isValid(), "no scratch folders");
    QList<QByteArray> names{"caf\xe9.txt", "\x80" "abc", "a\xc0\xaf" "b", "x\xed\xa0\x80y", "cut \xe2\x82", "\xff\xfe",
                            "\xf0\x9f\x98", "\xc2\x85next \xc2\x9f" "end", "tab\there \x01\x7f \xc3\xa9", "\r\n\xc3\xa9"};
    QByteArray name;
    for (char32_t code = 0x80; code <= 0x10FFFF; ++code) {
        if (code >= 0xD800 && code <= 0xDFFF)
            continue;
        // Planes 4 to 13 hold no character yet: a sample of them keeps the tree small.
        if (code >= 0x40000 && code < 0xE0000 && code % 61 != 0)
            continue;
        // By hand: fromUcs4 would take U+FEFF for a byte-order mark and drop it.
        const QChar pair[] = {QChar(QChar::highSurrogate(code)), QChar(QChar::lowSurrogate(code))};
        const QString character = QChar::requiresSurrogates(code) ? QString(pair, 2) : QString(QChar(char16_t(code)));
        const QByteArray bytes = character.toUtf8();
        name += '-' + bytes + "ab" + bytes + 'a';
        if (name.size() >= 240 || code == 0x10FFFF) { // a name takes 255 bytes at most
            // Every third one left out by the pattern below.
            names.append(name + (names.size() % 3 == 0 ? ".q" : ""));
            name.clear();
        }
    }
    // Spread over folders below the start, which readers read ahead of the walk.
    const QByteArray root = QFile::encodeName(dir.path());
    const TestUtil::RemovedAtEnd removed{root};
    constexpr int Folders = 48;
    for (int f = 0; f < Folders; ++f)
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("start/f%1").arg(f))));
    for (qsizetype k = 0; k < names.size(); ++k) {
        const QByteArray path = root + "/start/f" + QByteArray::number(k % Folders) + '/' + names[k];
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        QVERIFY2(fd >= 0, path.constData());
        ::close(fd);
    }
    const QString start = dir.filePath(QStringLiteral("start"));
    const QString out = output.filePath(QStringLiteral("out.txt"));
    const std::pair<Kind, QString> listings[] = {{Kind::Names, QString()},
                                                 {Kind::Paths, QStringLiteral("*a;*b;*.txt;*e;*y;*\u00e9")}};
    for (const auto &[kind, pattern] : listings) {
        const QByteArray alone = listTree(start, kind, 1, out, 0, nullptr, {}, pattern);
        QVERIFY(alone.count('\n') > names.size() / 2);
        const QByteArray ahead = listTree(start, kind, 4, out, 0, nullptr, {}, pattern);
        if (ahead != alone) {
            const QList<QByteArray> a = alone.split('\n'), b = ahead.split('\n');
            for (qsizetype k = 0; k < std::min(a.size(), b.size()); ++k) {
                if (a[k] != b[k])
                    QFAIL(qPrintable(QStringLiteral("line %1: %2 against %3")
                                         .arg(k + 1)
                                         .arg(QString::fromLatin1(b[k].toHex(' ')), QString::fromLatin1(a[k].toHex(' ')))));
            }
            QCOMPARE(ahead.size(), alone.size());
        }
    }
}
#endif

// A walk alone opens each folder inside its parent, which it holds open: a tree moved away while
// it is walked is listed whole, under the paths the walk began with. Readers open each folder
// inside its parent too, whoever read the parent, and list what a walk alone lists.
void TestReadAhead::treeMovedWhileWalkedListsAsAlone()
{
#if defined(Q_OS_UNIX)
    QTemporaryDir dir;
    QTemporaryDir output;
    QVERIFY2(dir.isValid() && output.isValid(), "no scratch folders");
    const QString start = dir.filePath(QStringLiteral("start"));
    const QString moved = dir.filePath(QStringLiteral("moved"));
    makeCube(start, 7); // more folders than are read ahead before the move
    const QString out = output.filePath(QStringLiteral("out.txt"));
    const auto moveAway = [&](int folder) {
        if (folder == 2)
            QVERIFY(QDir().rename(start, moved));
    };
    const QByteArray alone = listTree(start, Kind::Paths, 1, out, 0, nullptr, moveAway);
    QVERIFY(QDir().rename(moved, start));
    QCOMPARE(alone.count("F.Txt"), 343);
    for (int readers : {2, 8}) {
        QCOMPARE(listTree(start, Kind::Paths, readers, out, 0, nullptr, moveAway), alone);
        QVERIFY(QDir().rename(moved, start));
    }
#else
    QSKIP("Windows opens every folder by its whole path");
#endif
}

QTEST_GUILESS_MAIN(TestReadAhead)
#include "tst_readahead.moc"
