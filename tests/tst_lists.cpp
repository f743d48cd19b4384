// The folder, file and drive lists over the real file system: order, patterns, failures.
#include "DriveListModel.h"
#include "FileListModel.h"
#include "FilePattern.h"
#include "FolderCache.h"
#include "FolderListModel.h"
#include "NaturalOrder.h"
#include "TestUtil.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestLists : public QObject
{
    Q_OBJECT

private slots:
    void order_data();
    void order();
    void orderIsTotal();
    void pattern_data();
    void pattern();

    void normalizedPaths_data();
    void normalizedPaths();
    void folderListShowsSubfolders();
    void folderListRefusesWhatCannotBeOpened_data();
    void folderListRefusesWhatCannotBeOpened();
    void folderListAtRoot();
    void fileListHoldsFilesOnly();
    void fileListPatternAndRefresh();
    void linksAreMarked();
    void oneReadServesBothLists();
    void awkwardNames();
    void drives();
};

void TestLists::order_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("numbers by value") << "Track 2" << "Track 10";
    QTest::newRow("case-insensitive") << "b.txt" << "B2.txt";
    QTest::newRow("letters before case") << "a.txt" << "B.txt";
    QTest::newRow("tie: upper first by code unit") << "A1" << "a1";
    QTest::newRow("shorter run first at equal value") << "7" << "07";
    QTest::newRow("prefix first") << "abc" << "abcd";
    QTest::newRow("dot before letters") << "a.b" << "ab";
    QTest::newRow("big numbers") << "x99999999999999999999" << "x100000000000000000000";
    QTest::newRow("digit before letter") << "1a" << "a1";
    QTest::newRow("non-ascii lowered") << QStringLiteral("Äb") << QStringLiteral("äc");
}

void TestLists::order()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QVERIFY(NaturalOrder::compare(first, second) < 0);
    QVERIFY(NaturalOrder::compare(second, first) > 0);
    QCOMPARE(NaturalOrder::compare(first, first), 0);
}

void TestLists::orderIsTotal()
{
    QStringList names{"file10", "File9", "file9", "a", "A", "07", "7", "file 1", "file01", "b2", "B1"};
    NaturalOrder::sort(names);
    const QStringList expected{"7", "07", "A", "a", "B1", "b2", "file 1", "file01", "File9", "file9", "file10"};
    QCOMPARE(names, expected);
}

void TestLists::pattern_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("matches");
    QTest::newRow("star dot star, no dot") << "*.*" << "README" << true;
    QTest::newRow("star dot star, dot") << "*.*" << "a.b" << true;
    QTest::newRow("empty matches all") << "" << "x" << true;
    QTest::newRow("spaces only matches all") << "   " << "x" << true;
    QTest::newRow("extension") << "*.mp3" << "song.mp3" << true;
    QTest::newRow("extension, other case") << "*.mp3" << "SONG.MP3" << true;
    QTest::newRow("extension, no match") << "*.mp3" << "song.mp3.txt" << false;
    QTest::newRow("whole name") << "*.mp3" << "mp3" << false;
    QTest::newRow("question mark") << "a?c" << "abc" << true;
    QTest::newRow("question mark needs a char") << "a?c" << "ac" << false;
    QTest::newRow("several parts") << "*.mp3;*.wav" << "x.WAV" << true;
    QTest::newRow("several parts, spaces") << " *.mp3 ; *.wav " << "x.wav" << true;
    QTest::newRow("several parts, none") << "*.mp3;*.wav" << "x.ogg" << false;
    QTest::newRow("literal") << "notes.txt" << "Notes.TXT" << true;
    QTest::newRow("stars everywhere") << "*a*b*c*" << "xxaxxbxxcxx" << true;
    QTest::newRow("stars, backtracking") << "*ab" << "aab" << true;
    QTest::newRow("brackets are literal") << "[a].txt" << "[a].txt" << true;
    QTest::newRow("brackets are not classes") << "[a].txt" << "a.txt" << false;
    QTest::newRow("non-ascii case") << QStringLiteral("*.ÄB") << QStringLiteral("x.äb") << true;
}

void TestLists::pattern()
{
    QFETCH(QString, pattern);
    QFETCH(QString, name);
    QFETCH(bool, matches);
    QCOMPARE(FilePattern(pattern).matches(name), matches);
}

void TestLists::normalizedPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("root") << "/" << "/";
    QTest::newRow("plain") << "/usr/share" << "/usr/share";
    QTest::newRow("trailing separator") << "/usr/share/" << "/usr/share";
    QTest::newRow("double separator") << "/usr//share" << "/usr/share";
    QTest::newRow("dot") << "/usr/./share" << "/usr/share";
    QTest::newRow("dot dot") << "/usr/share/.." << "/usr";
    QTest::newRow("dot dot at root") << "/.." << "/";
    QTest::newRow("dots in a name") << "/a..b/.c" << "/a..b/.c";
    QTest::newRow("relative") << "x" << QDir::toNativeSeparators(QDir::current().absoluteFilePath("x"));
}

void TestLists::normalizedPaths()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(FolderListModel::normalized(path), expected);
}

void TestLists::folderListShowsSubfolders()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    QDir root(dir.path());
    for (const char *name : {"b", "a10", "a9", ".hidden"})
        QVERIFY(root.mkdir(QString::fromUtf8(name)));
    QVERIFY(TestUtil::writeFile(root.filePath(QStringLiteral("file"))));

    FolderCache cache;
    FolderListModel list(cache, nullptr);
    QSignalSpy changed(&list, &FolderListModel::changed);
    QVERIFY(list.SetPath(dir.path() + u'/'));
    QCOMPARE(list.Path(), QDir::toNativeSeparators(dir.path()));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(list.ListCount(), 4);
    const QString base = list.Path() + QDir::separator();
    QCOMPARE(list.List(0), base + ".hidden");
    QCOMPARE(list.List(1), base + "a9");
    QCOMPARE(list.List(2), base + "a10");
    QCOMPARE(list.List(3), base + "b");
}

void TestLists::folderListRefusesWhatCannotBeOpened_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing") << "missing";
    QTest::newRow("a file") << "file";
    QTest::newRow("dangling link") << "dangling";
    QTest::newRow("empty") << "";
}

void TestLists::folderListRefusesWhatCannotBeOpened()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    QVERIFY(TestUtil::writeFile(dir.filePath(QStringLiteral("file"))));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("nowhere")), dir.filePath(QStringLiteral("dangling"))));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));

    FolderCache cache;
    FolderListModel list(cache, nullptr);
    QVERIFY(list.SetPath(dir.path()));
    QSignalSpy changed(&list, &FolderListModel::changed);
    QVERIFY(!list.SetPath(name.isEmpty() ? QString() : dir.filePath(name)));
    QVERIFY(!list.ErrorString().isEmpty());
    QCOMPARE(list.Path(), QDir::toNativeSeparators(dir.path()));
    QCOMPARE(list.ListCount(), 1);
    QCOMPARE(changed.count(), 0);
}

void TestLists::folderListAtRoot()
{
    FolderCache cache;
    FolderListModel list(cache, nullptr);
    QVERIFY(list.SetPath(QStringLiteral("/")));
    QCOMPARE(list.Path(), QStringLiteral("/"));
    QVERIFY(list.ListCount() > 0);
    QVERIFY(list.List(0).startsWith(u'/'));
    QVERIFY(!list.List(0).startsWith(QStringLiteral("//")));
}

void TestLists::fileListHoldsFilesOnly()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    QDir root(dir.path());
    QVERIFY(root.mkdir(QStringLiteral("folder.txt")));
    for (const char *name : {"b.txt", ".hidden", "A.TXT"})
        QVERIFY(TestUtil::writeFile(root.filePath(QString::fromUtf8(name))));
    QVERIFY(QFile::link(root.filePath(QStringLiteral("b.txt")), root.filePath(QStringLiteral("link.txt"))));
    QVERIFY(QFile::link(root.filePath(QStringLiteral("folder.txt")), root.filePath(QStringLiteral("dirlink"))));

    FolderCache cache;
    FileListModel files(cache, nullptr);
    QVERIFY(files.SetPath(dir.path()));
    QCOMPARE(files.names(), (QStringList{".hidden", "A.TXT", "b.txt", "link.txt"}));
}

void TestLists::fileListPatternAndRefresh()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    QVERIFY(TestUtil::writeFile(dir.filePath(QStringLiteral("one.mp3"))));
    QVERIFY(TestUtil::writeFile(dir.filePath(QStringLiteral("two.wav"))));

    FolderCache cache;
    FileListModel files(cache, nullptr);
    QVERIFY(files.SetPath(dir.path()));
    files.SetPattern(QStringLiteral("*.mp3"));
    QCOMPARE(files.names(), QStringList{"one.mp3"});
    QCOMPARE(files.Pattern(), QStringLiteral("*.mp3"));

    QVERIFY(TestUtil::writeFile(dir.filePath(QStringLiteral("three.mp3"))));
    QVERIFY(files.Refresh());
    QCOMPARE(files.names(), (QStringList{"one.mp3", "three.mp3"}));

    files.SetPattern(QStringLiteral("*.*"));
    QCOMPARE(files.ListCount(), 3);

    QVERIFY(QDir(dir.path()).removeRecursively());
    QVERIFY(!files.Refresh());
    QCOMPARE(files.ListCount(), 0);
}

void TestLists::linksAreMarked()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    QDir root(dir.path());
    QVERIFY(root.mkdir(QStringLiteral("real")));
    QVERIFY(QFile::link(dir.path(), root.filePath(QStringLiteral("up"))));

    FolderCache cache;
    FolderListModel list(cache, nullptr);
    QVERIFY(list.SetPath(dir.path()));
    QCOMPARE(list.ListCount(), 2);
    QVERIFY(!list.ListIsLink(0)); // real
    QVERIFY(list.ListIsLink(1));  // up
    const QByteArray top = list.Identity();
    QVERIFY(list.SetPath(list.List(1)));
    QCOMPARE(list.Identity(), top);
}

void TestLists::oneReadServesBothLists()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    QVERIFY(TestUtil::writeFile(dir.filePath(QStringLiteral("x"))));
    FolderCache cache;
    FolderListModel folders(cache, nullptr);
    FileListModel files(cache, nullptr);
    QVERIFY(folders.SetPath(dir.path()));
    QVERIFY(files.SetPath(folders.Path()));
    QCOMPARE(cache.diskReads(), 1);
    // Outside a walk, asking again reads the disk again.
    QVERIFY(files.Refresh());
    QCOMPARE(cache.diskReads(), 2);
    {
        FolderCache::Hold hold(cache);
        QVERIFY(files.Refresh());
        QVERIFY(folders.SetPath(folders.Path()));
        QCOMPARE(cache.diskReads(), 2);
    }
}

void TestLists::awkwardNames()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QStringList names{"  leading spaces", QStringLiteral("Ünïcödé"), "line\nbreak", "semi;colon", "-dash"};
    for (const QString &name : names)
        QVERIFY(TestUtil::writeFile(dir.filePath(name)));
    FolderCache cache;
    FileListModel files(cache, nullptr);
    QVERIFY(files.SetPath(dir.path()));
    QStringList expected = names;
    NaturalOrder::sort(expected);
    QCOMPARE(files.names(), expected);
}

void TestLists::drives()
{
    const QStringList drives = DriveListModel::availableDrives();
    QVERIFY(!drives.isEmpty());
    QCOMPARE(drives.first(), DriveListModel::fallbackDrive());
    QCOMPARE(drives.count(drives.first()), 1);
    QCOMPARE(DriveListModel::driveOf(QStringLiteral("/usr/share"), {"/", "/usr", "/us"}), QStringLiteral("/usr"));
    QCOMPARE(DriveListModel::driveOf(QStringLiteral("/"), {"/", "/usr"}), QStringLiteral("/"));
}

QTEST_GUILESS_MAIN(TestLists)
#include "tst_lists.moc"
