// SPDX-License-Identifier: GPL-3.0-or-later
// The folder, file and drive lists over the real file system: order, patterns, failures.
#include "DriveList.h"
#include "DiskFileList.h"
#include "FilePattern.h"
#include "FolderCache.h"
#include "DiskFolderList.h"
#include "FolderReader.h"
#include "MountTable.h"
#include "NameList.h"
#include "NaturalOrder.h"
#include "ReferenceRules.h"
#include "TestUtil.h"

#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#if defined(Q_OS_WIN)
#include <windows.h>
#else
#include <climits>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#if defined(Q_OS_LINUX)
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#endif
#endif

class TestLists : public QObject
{
    Q_OBJECT

private slots:
    void order_data();
    void order();
    void orderIsTotal();
    void sortAgreesWithThePairwiseRule_data();
    void sortAgreesWithThePairwiseRule();
    void asciiOrderIsTheGeneralOrder_data();
    void asciiOrderIsTheGeneralOrder();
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
    void unchangedFoldersAreNotReadAgain();
    void mountTableTakesTheLastMount_data();
    void mountTableTakesTheLastMount();
    void listsFollowTheDisk();
    void listsFollowAnUndecodableFolder();
    void listsFollowAFolderMadeAgain();
    void factsPastTheLongestPath();
    void currentFolderKeepsItsBytes();
    void restoredTimesHideNoChange_data();
    void restoredTimesHideNoChange();
    void awkwardNames();
    void folderNamesKeepEveryCharacter();
    void drives();
#if defined(Q_OS_UNIX)
    void entryKinds_data();
    void entryKinds();
#endif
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
    // Each of these orders only holds when the characters are lowered as the rule says.
    QTest::newRow("non-ascii lowered") << QStringLiteral("äb") << QStringLiteral("Äc");
    QTest::newRow("dotted capital I lowers to i") << QStringLiteral("İa") << QStringLiteral("ib");
    QTest::newRow("supplementary letters lowered") << QStringLiteral("𐐨a") << QStringLiteral("𐐀b");
    QTest::newRow("supplementary after the BMP") << QStringLiteral("ａ") << QStringLiteral("😀");
}

void TestLists::order()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QVERIFY(Reference::compare(first, second) < 0); // the row itself follows the rule
    for (QStringList names : {QStringList{first, second}, QStringList{second, first}}) {
        NaturalOrder::sort(names);
        QCOMPARE(names, QStringList({first, second}));
    }
}

void TestLists::orderIsTotal()
{
    QStringList names{"file10", "File9", "file9", "a", "A", "07", "7", "file 1", "file01", "b2", "B1"};
    NaturalOrder::sort(names);
    const QStringList expected{"7", "07", "A", "a", "B1", "b2", "file 1", "file01", "File9", "file9", "file10"};
    QCOMPARE(names, expected);
}

void TestLists::sortAgreesWithThePairwiseRule_data()
{
    QTest::addColumn<int>("range"); // 0 ASCII, 1 Latin-1, 2 any
    QTest::newRow("ASCII names: keys from their bytes") << 0;
    QTest::newRow("Latin-1 names: one-byte keys") << 1;
    QTest::newRow("any names: wide keys") << 2;
}

// Sorts random names that share long heads, mix cases, digit runs and planes through the
// lists' own sort, and checks the result against the rule applied pair by pair.
void TestLists::sortAgreesWithThePairwiseRule()
{
    QFETCH(int, range);
    const bool wide = range == 2;
    QStringList pieces{"a", "A", "b", "B", "z", " ", ".", "-", "_", "0", "00", "1", "7", "07", "9", "10",
                       "123456789012345678901234567890"};
    if (range > 0)
        pieces += {QStringLiteral("ä"), QStringLiteral("Ä"), QStringLiteral("é"), QStringLiteral("ÿ"), QStringLiteral("ß")};
    if (wide)
        pieces += {QStringLiteral("İ"), QStringLiteral("i"), QStringLiteral("Ÿ"), QStringLiteral("𐐀"),
                   QStringLiteral("𐐨"), QStringLiteral("😀"), QStringLiteral("ａ"), QStringLiteral("Ａ"),
                   QStringLiteral("Ω"), QStringLiteral("ω"), QStringLiteral("\uFFFD"), QStringLiteral("\uFEFF")};
    const QString head = QStringLiteral("a head longer than sixteen bytes ");
    QRandomGenerator random(quint32(range + 1));
    for (int round = 0; round < 200; ++round) {
        QStringList names;
        NameList list;
        for (int n = 0; n < 30; ++n) {
            QString name = random.bounded(2) ? head : QString();
            for (int k = 0, parts = 1 + random.bounded(6); k < parts; ++k)
                name += pieces[random.bounded(int(pieces.size()))];
            names.append(name);
            list.append(NameList::encode(name));
        }
        list.sort();
        QStringList sorted;
        for (qsizetype i = 0; i < list.size(); ++i)
            sorted.append(list.at(i));
        std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return Reference::compare(a, b) < 0; });
        QCOMPARE(sorted, names);
    }
}

void TestLists::asciiOrderIsTheGeneralOrder_data()
{
    QTest::addColumn<QStringList>("names");
    QStringList single, pairs;
    for (char c = 0x20; c < 0x7F; ++c) {
        single.append(QString(QChar(c)));
        for (char d = 0x20; d < 0x7F; ++d)
            pairs.append(QString(QChar(c)) + QChar(d));
    }
    QTest::newRow("every printable character") << single;
    QTest::newRow("every pair of them") << pairs;
    QTest::newRow("mixed names") << QStringList{"Zeta.Txt", "Alpha.Txt", "zoo", "Zoo", "ZZ top", "a Z 9", "A z 10",
                                                "file10", "File9", "file 9", "file09", "0", "00", "007", "7",
                                                "~tilde", "_under", "[bracket]", "@at", "`tick", "{brace}",
                                                "a head longer than sixteen bytes Z", "a head longer than sixteen bytes a",
                                                "12345678901234567890123", "12345678901234567890124"};
}

// The bytes of ASCII names sort by a path of their own: it gives the order of the text, and
// both follow the rule.
void TestLists::asciiOrderIsTheGeneralOrder()
{
    QFETCH(QStringList, names);
    QList<QByteArray> bytes;
    for (const QString &name : names)
        bytes.append(name.toLatin1());
    const QList<qsizetype> fast = NaturalOrder::orderAscii(bytes.size(), [&](qsizetype i) { return QByteArrayView(bytes[i]); });
    const QList<qsizetype> general = NaturalOrder::order(names.size(), [&](qsizetype i) { return names[i]; });
    QCOMPARE(fast, general);
    QStringList sorted;
    for (qsizetype i : general)
        sorted.append(names[i]);
    Reference::sort(names);
    QCOMPARE(sorted, names);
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
    QTest::newRow("trailing star meets nothing") << "abc*" << "abc" << true;
    QTest::newRow("brackets are literal") << "[a].txt" << "[a].txt" << true;
    QTest::newRow("brackets are not classes") << "[a].txt" << "a.txt" << false;
    QTest::newRow("non-ascii case, name folded") << QStringLiteral("*.äb") << QStringLiteral("x.ÄB") << true;
    QTest::newRow("non-ascii case, pattern folded") << QStringLiteral("*.ÄB") << QStringLiteral("x.äb") << true;
    QTest::newRow("supplementary literal") << QStringLiteral("𐐀x.txt") << QStringLiteral("𐐀x.txt") << true;
    QTest::newRow("supplementary, other case") << QStringLiteral("𐐀*") << QStringLiteral("𐐨x.txt") << true;
    QTest::newRow("question mark, surrogate pair") << "?.txt" << QStringLiteral("😀.txt") << true;
    QTest::newRow("question mark, one pair only") << "??.txt" << QStringLiteral("😀.txt") << false;
    QTest::newRow("star before a pair") << "*x" << QStringLiteral("😀x") << true;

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
#if defined(Q_OS_WIN)
    const QString drive = TestUtil::native(QDir::currentPath()).left(2);
    QTest::newRow("root") << "c:\\" << "c:\\";
    QTest::newRow("root, upper case") << "C:/" << "c:\\";
    QTest::newRow("plain") << "c:\\windows\\System32" << "c:\\windows\\System32";
    QTest::newRow("forward slashes") << "C:/windows/System32" << "c:\\windows\\System32";
    QTest::newRow("trailing separator") << "c:\\windows\\" << "c:\\windows";
    QTest::newRow("double separator") << "c:\\windows\\\\fonts" << "c:\\windows\\fonts";
    QTest::newRow("dot") << "c:\\windows\\.\\fonts" << "c:\\windows\\fonts";
    QTest::newRow("dot dot") << "c:\\windows\\fonts\\.." << "c:\\windows";
    QTest::newRow("dot dot at root") << "c:\\.." << "c:\\";
    QTest::newRow("no drive: the current one") << "\\windows" << drive + "\\windows";
#else
    QTest::newRow("root") << "/" << "/";
    QTest::newRow("plain") << "/usr/share" << "/usr/share";
    QTest::newRow("trailing separator") << "/usr/share/" << "/usr/share";
    QTest::newRow("double separator") << "/usr//share" << "/usr/share";
    QTest::newRow("dot") << "/usr/./share" << "/usr/share";
    QTest::newRow("dot dot") << "/usr/share/.." << "/usr";
    QTest::newRow("dot dot at root") << "/.." << "/";
    QTest::newRow("dots in a name") << "/a..b/.c" << "/a..b/.c";
    // Qt takes a path beginning with a colon for one of its resources; a folder may be so named.
    QTest::newRow("relative, beginning with a colon") << ":x" << QDir::currentPath() + "/:x";
    QTest::newRow("relative, a colon and a separator") << ":/x" << QDir::currentPath() + "/:/x";
#endif
    QTest::newRow("relative") << "x" << TestUtil::native(QDir::current().absoluteFilePath("x"));
}

void TestLists::normalizedPaths()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(DiskFolderList::normalized(path), expected);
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
    DiskFolderList list(cache, nullptr);
    QSignalSpy changed(&list, &DiskFolderList::changed);
    QVERIFY(list.SetPath(dir.path() + u'/'));
    QCOMPARE(list.Path(), TestUtil::native(dir.path()));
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
    TestUtil::makeLink(dir.filePath(QStringLiteral("nowhere")), dir.filePath(QStringLiteral("dangling")));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));

    FolderCache cache;
    DiskFolderList list(cache, nullptr);
    QVERIFY(list.SetPath(dir.path()));
    QSignalSpy changed(&list, &DiskFolderList::changed);
    QVERIFY(!list.SetPath(name.isEmpty() ? QString() : dir.filePath(name)));
    QVERIFY(!list.ErrorString().isEmpty());
    QCOMPARE(list.Path(), TestUtil::native(dir.path()));
    QCOMPARE(list.ListCount(), 1);
    QCOMPARE(changed.count(), 0);
}

void TestLists::folderListAtRoot()
{
    const QString root = TestUtil::native(QDir::rootPath());
    FolderCache cache;
    DiskFolderList list(cache, nullptr);
    QVERIFY(list.SetPath(root));
    QCOMPARE(list.Path(), root);
    QVERIFY(list.ListCount() > 0);
    QVERIFY(list.List(0).startsWith(root));
    QVERIFY(!list.List(0).startsWith(root + QDir::separator()));
}

void TestLists::fileListHoldsFilesOnly()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    QDir root(dir.path());
    QVERIFY(root.mkdir(QStringLiteral("folder.txt")));
    for (const char *name : {"b.txt", ".hidden", "A.TXT"})
        QVERIFY(TestUtil::writeFile(root.filePath(QString::fromUtf8(name))));
#if defined(Q_OS_WIN)
    // Hidden and system files are listed with the others.
    QVERIFY(SetFileAttributesW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(root.filePath(QStringLiteral("A.TXT"))).utf16()),
                               FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
#endif
    // Where the system makes links: a link to a file is a file, a link to a folder a folder.
    const bool links = TestUtil::makeLink(root.filePath(QStringLiteral("b.txt")), root.filePath(QStringLiteral("link.txt")))
        && TestUtil::makeLink(root.filePath(QStringLiteral("folder.txt")), root.filePath(QStringLiteral("dirlink")));
#if !defined(Q_OS_WIN)
    QVERIFY(links);
#endif

    FolderCache cache;
    DiskFileList files(cache, nullptr);
    QVERIFY(files.SetPath(dir.path()));
    QStringList expected{".hidden", "A.TXT", "b.txt"};
    if (links)
        expected.append("link.txt");
    QCOMPARE(files.names(), expected);
}

void TestLists::fileListPatternAndRefresh()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    QVERIFY(TestUtil::writeFile(dir.filePath(QStringLiteral("one.mp3"))));
    QVERIFY(TestUtil::writeFile(dir.filePath(QStringLiteral("two.wav"))));

    FolderCache cache;
    DiskFileList files(cache, nullptr);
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
    if (!TestUtil::makeLink(dir.path(), root.filePath(QStringLiteral("up"))))
        QSKIP("this system makes no links to folders (Wine 8 does not)");

    FolderCache cache;
    DiskFolderList list(cache, nullptr);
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
    DiskFolderList folders(cache, nullptr);
    DiskFileList files(cache, nullptr);
    QVERIFY(folders.SetPath(dir.path()));
    QVERIFY(files.SetPath(folders.Path()));
    QCOMPARE(cache.diskReads(), 1);
    // Outside a walk, asking again reads the disk again.
    QVERIFY(files.Refresh());
    QCOMPARE(cache.diskReads(), 2);
    // In a walk, the first visit reads the disk as it is then; later ones reuse that reading.
    QVERIFY(TestUtil::writeFile(dir.filePath(QStringLiteral("y"))));
    {
        FolderCache::Hold hold(cache);
        QVERIFY(files.Refresh());
        QCOMPARE(cache.diskReads(), 3);
        QCOMPARE(files.names(), (QStringList{"x", "y"}));
        QVERIFY(folders.SetPath(folders.Path()));
        QVERIFY(files.Refresh());
        QCOMPARE(cache.diskReads(), 3);
    }
}

// A folder left alone for a while is shown to be unchanged by its time, identity and that it
// holds no links, instead of being read again; any change to its entries reads it again.
void TestLists::unchangedFoldersAreNotReadAgain()
{
#if defined(Q_OS_LINUX)
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QString folder = dir.filePath(QStringLiteral("f"));
    QVERIFY(TestUtil::writeFile(folder + QStringLiteral("/x")));
    const auto age = [](const QString &path, int minutes = 1) {
        const timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 60 * minutes, 0}};
        return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0
            && TestUtil::waitPastChangeTime(path);
    };
    QVERIFY(age(folder));
    FolderCache cache;
    DiskFolderList folders(cache, nullptr);
    DiskFileList files(cache, nullptr);
    files.follow(&folders);
    QVERIFY(folders.SetPath(folder));
    const FolderCache::Contents first = folders.contents();
    struct statfs fs {};
    QVERIFY(::statfs(QFile::encodeName(folder).constData(), &fs) == 0);
    const auto type = static_cast<unsigned long>(fs.f_type);
    if (type != 0xEF53 && type != 0x58465342 && type != 0x01021994 && type != 0x9123683E)
        QSKIP("the scratch folder's file system is not one known to keep exact folder times");
    QVERIFY(FolderReader::unchanged(folder, *first));
    QVERIFY(folders.Refresh());
    QCOMPARE(cache.diskReads(), 1);
    QCOMPARE(folders.contents(), first);
    {
        FolderCache::Hold hold(cache); // a walk's first visit
        QVERIFY(folders.SetPath(folder));
        QCOMPARE(cache.diskReads(), 1);
    }
    // A new entry changes the folder's time.
    QVERIFY(TestUtil::writeFile(folder + QStringLiteral("/y")));
    QVERIFY(folders.Refresh());
    QCOMPARE(cache.diskReads(), 2);
    QCOMPARE(files.names(), (QStringList{"x", "y"}));
    // Another folder in its place, with the same time.
    QVERIFY(age(folder));
    QVERIFY(folders.Refresh());
    QVERIFY(QDir().rename(folder, dir.filePath(QStringLiteral("old"))));
    QVERIFY(TestUtil::writeFile(folder + QStringLiteral("/z")));
    struct stat old {};
    QVERIFY(::stat(QFile::encodeName(dir.filePath(QStringLiteral("old"))).constData(), &old) == 0);
    const timespec same[2] = {{0, UTIME_OMIT}, old.st_mtim};
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), same, 0) == 0);
    const qint64 reads = cache.diskReads();
    QVERIFY(folders.Refresh());
    QCOMPARE(cache.diskReads(), reads + 1);
    QCOMPARE(files.names(), QStringList{"z"});
    // A folder holding a link is read every time: what the link is depends on its target.
    QVERIFY(TestUtil::makeLink(dir.filePath(QStringLiteral("old")), folder + QStringLiteral("/link")));
    QVERIFY(age(folder, 2));
    QVERIFY(folders.Refresh());
    QVERIFY(folders.Refresh());
    QCOMPARE(cache.diskReads(), reads + 3);
#else
    QSKIP("folder times as Linux keeps them");
#endif
}

void TestLists::mountTableTakesTheLastMount_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::newRow("ext4 over tmpfs") << QByteArray("tmpfs") << QByteArray("ext4");
    QTest::newRow("tmpfs over ext4") << QByteArray("ext4") << QByteArray("tmpfs");
    QTest::newRow("overlay over xfs") << QByteArray("xfs") << QByteArray("overlay");
}

// Two file systems mounted on one point: the later hides the earlier, and the table lists
// mounts in the order they were made. Bind mounts show one device more than once.
void TestLists::mountTableTakesTheLastMount()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    const QByteArray text = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                            "30 22 0:40 / /mnt/stack rw,relatime shared:5 - " + first + " a rw\n"
                            "31 30 0:41 / /mnt/stack rw - " + second + " b rw\n"
                            "32 22 8:1 /home /srv/home rw - ext4 /dev/sda1 rw\n"
                            "33 22 0:42 / /mnt/sp\\040ace\\134 rw - xfs /dev/sdc rw\n"
                            // A part of a file system bound where its own root is not shown (a chroot's view).
                            "34 22 0:50 /srv/sub /mnt/part rw - ext4 /dev/sdd rw\n"
                            "a line that is no mount\n";
    const MountTable table = MountTable::parse(text);
    const MountTable::Mount *stacked = table.at(QStringLiteral("/mnt/stack"));
    QVERIFY(stacked);
    QCOMPARE(stacked->type, second);
    QCOMPARE(table.at(QStringLiteral("/"))->type, QByteArray("ext4"));
    QVERIFY(table.at(QStringLiteral("/mnt/sp ace\\")));
    QCOMPARE(table.at(QStringLiteral("/mnt/sp ace\\"))->type, QByteArray("xfs"));
    QVERIFY(!table.at(QStringLiteral("/mnt")));
    QVERIFY(!table.at(QStringLiteral("/srv")));
#if defined(Q_OS_LINUX)
    QCOMPARE(stacked->device, quint64(makedev(0, 41)));
    QVERIFY(table.mountedMoreThanOnce(makedev(8, 1)));
    QVERIFY(!table.mountedMoreThanOnce(makedev(0, 40)));
    QVERIFY(!table.mountedMoreThanOnce(makedev(0, 41)));
    QVERIFY(table.mountedMoreThanOnce(makedev(0, 50)));
#endif
}

// Watching the disk, the lists follow it as a file manager's do: a new file shows, a folder
// that has gone gives way to the nearest one above it that is there.
void TestLists::listsFollowTheDisk()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    QVERIFY(TestUtil::writeFile(dir.filePath(QStringLiteral("x"))));
    FolderCache cache;
    DiskFolderList folders(cache, nullptr);
    DiskFileList files(cache, nullptr);
    files.follow(&folders);
    folders.watchDisk(true);
    QVERIFY(folders.SetPath(dir.path()));
    QCOMPARE(files.names(), QStringList{"x"});
    QVERIFY(TestUtil::writeFile(dir.filePath(QStringLiteral("y"))));
    QTRY_COMPARE(files.names(), (QStringList{"x", "y"}));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("sub/deeper"))));
    QTRY_COMPARE(folders.ListCount(), 1);
    QVERIFY(folders.SetPath(folders.List(0)));
    QVERIFY(folders.SetPath(folders.List(0)));
    QVERIFY(QDir(dir.filePath(QStringLiteral("sub"))).removeRecursively());
    QTRY_COMPARE(folders.Path(), TestUtil::native(dir.path()));
    QCOMPARE(folders.ListCount(), 0);
    QCOMPARE(files.names(), (QStringList{"x", "y"}));
}

// A folder whose name is not valid UTF-8 is followed as well, by its own bytes.
void TestLists::listsFollowAnUndecodableFolder()
{
#if defined(Q_OS_LINUX)
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QByteArray folder = QFile::encodeName(dir.path()) + "/caf\xe9";
    const TestUtil::RemovedAtEnd removed{folder};
    QVERIFY(::mkdir(folder.constData(), 0755) == 0);
    FolderCache cache;
    DiskFolderList folders(cache, nullptr);
    DiskFileList files(cache, nullptr);
    files.follow(&folders);
    folders.watchDisk(true);
    QVERIFY(folders.SetPath(NameList::decode(folder)));
    QCOMPARE(files.ListCount(), 0);
    QVERIFY(::close(::open((folder + "/new.txt").constData(), O_CREAT | O_WRONLY, 0644)) == 0);
    QTRY_COMPARE(files.names(), QStringList{"new.txt"});
#else
    QSKIP("names as bytes are POSIX, watched as Linux does");
#endif
}

// The open folder removed and made again under its name: the new one is followed.
void TestLists::listsFollowAFolderMadeAgain()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QString folder = dir.filePath(QStringLiteral("again"));
    QVERIFY(QDir().mkpath(folder));
    FolderCache cache;
    DiskFolderList folders(cache, nullptr);
    DiskFileList files(cache, nullptr);
    files.follow(&folders);
    folders.watchDisk(true);
    QVERIFY(folders.SetPath(folder));
    QVERIFY(QDir(folder).removeRecursively());
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(TestUtil::writeFile(folder + QStringLiteral("/first.txt")));
    QTRY_COMPARE(files.names(), QStringList{"first.txt"});
    QVERIFY(TestUtil::writeFile(folder + QStringLiteral("/second.txt")));
    QTRY_COMPARE(files.names(), (QStringList{"first.txt", "second.txt"}));
    QCOMPARE(folders.Path(), TestUtil::native(folder));
}

// Rows ask each entry's size and time relative to its folder where the folder's path is too
// long for one call: in a one-folder listing, and in a walk that has let go of the folders
// halfway up its chain (it holds a bounded number open).
void TestLists::factsPastTheLongestPath()
{
#if defined(Q_OS_LINUX)
    TestUtil::DeepTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QByteArray bottom = TestUtil::makeChain(QFile::encodeName(dir.path()), 1500, "ddd", {1200, 1500});
    QVERIFY(!bottom.isEmpty());
    const QByteArray middle = bottom.chopped(300 * 4);
    QVERIFY(middle.size() > PATH_MAX);

    FolderCache cache;
    DiskFolderList folders(cache, nullptr);
    DiskFileList files(cache, nullptr);
    files.follow(&folders);
    QVERIFY(folders.SetPath(NameList::decode(middle)));
    QCOMPARE(files.ListCount(), 1);
    QCOMPARE(files.Facts(0).size, 1200);
    QVERIFY(folders.Facts(0).known);
    QCOMPARE(folders.Facts(0).size, -1);

    FolderCache::Hold hold(cache);
    for (QByteArray path = middle; path.size() <= bottom.size(); path += "/ddd")
        QVERIFY(folders.SetPath(NameList::decode(path)));
    QCOMPARE(files.Facts(0).size, 1500);
    QVERIFY(folders.SetPath(NameList::decode(middle)));
    QCOMPARE(files.ListCount(), 1);
    QCOMPARE(files.Facts(0).size, 1200);
    QVERIFY(folders.Facts(0).known);
#else
    QSKIP("a chain made relative to its folders with POSIX calls");
#endif
}

// The window starts in the folder it runs in, and a relative FOLDER is taken from there: both
// keep their bytes when the name is not valid UTF-8.
void TestLists::currentFolderKeepsItsBytes()
{
#if defined(Q_OS_UNIX)
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QByteArray root = QFile::encodeName(QFileInfo(dir.path()).canonicalFilePath());
    const TestUtil::RemovedAtEnd removed{root};
    const QByteArray folder = root + "/caf\xe9";
    QVERIFY(::mkdir(folder.constData(), 0755) == 0);
    QVERIFY(::mkdir((folder + "/in \xff").constData(), 0755) == 0);
    const QString before = QDir::currentPath();
    QVERIFY(::chdir(folder.constData()) == 0);
    const auto back = qScopeGuard([&] { QDir::setCurrent(before); });
    QCOMPARE(NameList::encode(DiskFolderList::currentPath()), folder);
    FolderCache cache;
    DiskFolderList folders(cache, nullptr);
    QVERIFY(folders.SetPath(DiskFolderList::currentPath()));
    QCOMPARE(folders.ListCount(), 1);
    QVERIFY(folders.SetPath(DiskFolderList::fromBytes("in \xff")));
    QCOMPARE(NameList::encode(folders.Path()), folder + "/in \xff");
    QCOMPARE(NameList::encode(folders.RealPath()), folder + "/in \xff");
    // A file stands for its folder; a file manager's URL keeps the bytes it percent-encodes.
    QVERIFY(::close(::open((folder + "/f.txt").constData(), O_CREAT | O_WRONLY, 0644)) == 0);
    QCOMPARE(NameList::encode(DiskFolderList::folderFor(DiskFolderList::fromBytes(folder + "/f.txt"))), folder);
    QCOMPARE(NameList::encode(DiskFolderList::folderFor(DiskFolderList::fromBytes("f.txt"))), folder);
    const QUrl url(QStringLiteral("file://") + QString::fromLatin1(root.toPercentEncoding("/")) + QStringLiteral("/caf%E9/in%20%FF"));
    QCOMPARE(NameList::encode(DiskFolderList::fromLocalUrl(url)), folder + "/in \xff");
#else
    QSKIP("names as bytes are POSIX");
#endif
}

void TestLists::restoredTimesHideNoChange_data()
{
    QTest::addColumn<QString>("change");
    for (const char *change : {"file added", "file removed", "folder added", "folder removed", "made unreadable"})
        QTest::newRow(change) << QString::fromLatin1(change);
}

// Tools that put a folder's time back after changing it (touch -r, rsync -t, cp -p, tar x),
// and chmod, which leaves it alone, cannot hide a change: the change time moves with each.
void TestLists::restoredTimesHideNoChange()
{
#if defined(Q_OS_LINUX)
    QFETCH(QString, change);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QString folder = dir.filePath(QStringLiteral("f"));
    QVERIFY(TestUtil::writeFile(folder + QStringLiteral("/x")));
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/sub")));
    const QByteArray bytes = QFile::encodeName(folder);
    const timespec aged[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 60, 0}};
    QVERIFY(::utimensat(AT_FDCWD, bytes.constData(), aged, 0) == 0);
    QVERIFY(TestUtil::waitPastChangeTime(folder));
    struct stat before {};
    QVERIFY(::stat(bytes.constData(), &before) == 0);
    FolderCache cache;
    DiskFolderList folders(cache, nullptr);
    DiskFileList files(cache, nullptr);
    files.follow(&folders);
    QVERIFY(folders.SetPath(folder));
    if (!FolderReader::unchanged(folder, *folders.contents()))
        QSKIP("the scratch folder's file system is not one known to keep exact folder times");
    QStringList names{"x"};
    qsizetype subfolders = 1;
    if (change == u"file added") {
        QVERIFY(TestUtil::writeFile(folder + QStringLiteral("/y")));
        names.append(QStringLiteral("y"));
    } else if (change == u"file removed") {
        QVERIFY(QFile::remove(folder + QStringLiteral("/x")));
        names.clear();
    } else if (change == u"folder added") {
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/new")));
        subfolders = 2;
    } else if (change == u"folder removed") {
        QVERIFY(QDir().rmdir(folder + QStringLiteral("/sub")));
        subfolders = 0;
    } else {
        QVERIFY(::chmod(bytes.constData(), 0) == 0);
    }
    const timespec restored[2] = {{0, UTIME_OMIT}, before.st_mtim};
    QVERIFY(::utimensat(AT_FDCWD, bytes.constData(), restored, 0) == 0);
    struct stat after {};
    QVERIFY(::stat(bytes.constData(), &after) == 0);
    QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    QVERIFY(!FolderReader::unchanged(folder, *folders.contents()));
    QVERIFY(folders.Refresh());
    QCOMPARE(cache.diskReads(), 2);
    QCOMPARE(files.names(), names);
    QCOMPARE(folders.ListCount(), subfolders);
    ::chmod(bytes.constData(), 0755);
#else
    QSKIP("folder times as Linux keeps them");
#endif
}

void TestLists::awkwardNames()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    QStringList names{"  leading spaces", QStringLiteral("Ünïcödé"), "semi;colon", "-dash",
                      QStringLiteral("\uFEFFstarts with U+FEFF"), QStringLiteral("𐐀 plane one")};
#if !defined(Q_OS_WIN)
    names.append("line\nbreak"); // Windows allows no control characters in names
#endif
    for (const QString &name : names)
        QVERIFY(TestUtil::writeFile(dir.filePath(name)));
    FolderCache cache;
    DiskFileList files(cache, nullptr);
    QVERIFY(files.SetPath(dir.path()));
    QStringList expected = names;
    NaturalOrder::sort(expected);
    QCOMPARE(files.names(), expected);
}

// U+FEFF at the start of a name is a character like any other: two folders that differ only
// by it are two folders, each opened under its own name.
void TestLists::folderNamesKeepEveryCharacter()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QString marked = QStringLiteral("\uFEFFsub");
    QVERIFY(TestUtil::writeFile(dir.filePath(QStringLiteral("sub/plain.txt"))));
    QVERIFY(TestUtil::writeFile(dir.filePath(marked + QStringLiteral("/marked.txt"))));

    FolderCache cache;
    DiskFolderList list(cache, nullptr);
    DiskFileList files(cache, nullptr);
    QVERIFY(list.SetPath(dir.path()));
    QCOMPARE(list.ListCount(), 2);
    const QString base = list.Path() + QDir::separator();
    QCOMPARE(list.List(0), base + QStringLiteral("sub"));
    QCOMPARE(list.List(1), base + marked);
    QVERIFY(list.SetPath(list.List(1)));
    QCOMPARE(list.Path(), base + marked);
    QVERIFY(files.SetPath(list.Path()));
    QCOMPARE(files.names(), QStringList{"marked.txt"});
}

void TestLists::drives()
{
    const QStringList drives = DriveList::availableDrives();
    QVERIFY(!drives.isEmpty());
    for (const QString &drive : drives)
        QCOMPARE(drives.count(drive), 1);
#if defined(Q_OS_WIN)
    for (const QString &drive : drives)
        QVERIFY2(drive.size() == 3 && drive[0].isLower() && drive.endsWith(u":\\"), qPrintable(drive));
    QCOMPARE(DriveList::driveOf(QStringLiteral("c:\\data"), {"c:\\", "d:\\"}), QStringLiteral("c:\\"));
    QCOMPARE(DriveList::driveOf(QStringLiteral("D:\\"), {"c:\\", "d:\\"}), QStringLiteral("d:\\"));
#else
    QCOMPARE(drives.first(), DriveList::fallbackDrive());
    QCOMPARE(DriveList::driveOf(QStringLiteral("/usr/share"), {"/", "/usr", "/us"}), QStringLiteral("/usr"));
    QCOMPARE(DriveList::driveOf(QStringLiteral("/"), {"/", "/usr"}), QStringLiteral("/"));
#endif
}

#if defined(Q_OS_UNIX)
void TestLists::entryKinds_data()
{
    // The type the folder gives, the entry's own mode, the mode through a link (0: no such).
    QTest::addColumn<int>("type");
    QTest::addColumn<uint>("own");
    QTest::addColumn<uint>("through");
    QTest::addColumn<int>("kind");
    const int folder = FolderEntry::Folder, link = FolderEntry::FolderLink, file = FolderEntry::File;
    QTest::newRow("folder") << int(DT_DIR) << 0u << 0u << folder;
    QTest::newRow("file") << int(DT_REG) << 0u << 0u << file;
    QTest::newRow("pipe") << int(DT_FIFO) << 0u << 0u << file;
    QTest::newRow("socket") << int(DT_SOCK) << 0u << 0u << file;
    QTest::newRow("device") << int(DT_CHR) << 0u << 0u << file;
    QTest::newRow("link to a folder") << int(DT_LNK) << 0u << uint(S_IFDIR) << link;
    QTest::newRow("link to a file") << int(DT_LNK) << 0u << uint(S_IFREG) << file;
    QTest::newRow("dangling link") << int(DT_LNK) << 0u << 0u << file;
    QTest::newRow("unknown: folder") << int(DT_UNKNOWN) << uint(S_IFDIR) << 0u << folder;
    QTest::newRow("unknown: file") << int(DT_UNKNOWN) << uint(S_IFREG) << 0u << file;
    QTest::newRow("unknown: link to a folder") << int(DT_UNKNOWN) << uint(S_IFLNK) << uint(S_IFDIR) << link;
    QTest::newRow("unknown: dangling link") << int(DT_UNKNOWN) << uint(S_IFLNK) << 0u << file;
    QTest::newRow("unknown: gone") << int(DT_UNKNOWN) << 0u << 0u << file;
}

void TestLists::entryKinds()
{
    QFETCH(int, type);
    QFETCH(uint, own);
    QFETCH(uint, through);
    QFETCH(int, kind);
    const auto modeOf = [&](bool follow) -> std::optional<mode_t> {
        const uint mode = follow ? through : own;
        return mode ? std::optional<mode_t>(mode_t(mode)) : std::nullopt;
    };
    QCOMPARE(int(FolderEntry::classify((unsigned char)type, modeOf)), kind);
}
#endif

QTEST_GUILESS_MAIN(TestLists)
#include "tst_lists.moc"
