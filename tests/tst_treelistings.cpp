// SPDX-License-Identifier: GPL-3.0-or-later
// The folder-tree listings: order, sections, counter, and hostile trees (loops, vanishing
// folders, refusals, depth, write failures), with fakes and on the real file system.
#include "FakeLists.h"
#include "DiskFileList.h"
#include "FolderCache.h"
#include "DiskFolderList.h"
#include "ListingFile.h"
#include "ListingText.h"
#include "TestUtil.h"
#include "DiskTreeSource.h"
#include "TreeListings.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#if defined(Q_OS_UNIX)
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#if defined(Q_OS_LINUX)
#include <sys/mount.h>
#endif
#include <unistd.h>
#endif

using TestUtil::lines;
using TestUtil::section;

namespace {

// The real lists, coupled as the window couples them.
struct RealLists
{
    // Declared before the two lists because both are built on a reference to it: members are
    // initialised in the order of declaration and destroyed in reverse, so the cache outlives its
    // users.
    FolderCache cache;
    DiskFolderList dir{cache, nullptr};
    DiskFileList files{cache, nullptr};
    // After this the file list goes along with the folder list; realTreeRestoresStart relies on it
    // when it expects both to report the same path after one SetPath.
    RealLists()
    {
        files.follow(&dir);
    }
};

// Everything is held by value because the lists, the walk and the output are locals of walkFake
// and are gone when a test looks at the result. A default-made FakeWalk, with nothing written and
// closed false, also comes back when the start is refused or the target cannot be opened.
struct FakeWalk
{
    // The bytes as they stand in the file, with CR LF line ends. Empty as well when the target is
    // not a regular file, so emptiness alone does not prove that a listing was made.
    QByteArray written;
    QString endPath; // where the folder list stands afterwards
    // Entries the walk came to, whether or not their lines could be written:
    // writeFailuresAreCounted expects 3 here on a device that takes nothing.
    qint64 entries = 0;
    bool abandoned = false;
    bool closed = false;
    // Counted in lines, not entries, so the lines around the entries of a section are in it too.
    qint64 lost = 0;
};

// Walks a fake tree from `start` into `target`, as a command would, and tells what came of it.
FakeWalk walkFake(const FakeTree &tree, const QString &start, bool paths, const QString &target,
                  const QString &pattern = {}, TreeWalk::Hooks hooks = {})
{
    // Made before the folder list, which is built on a reference to it.
    FakeFileList files(tree);
    files.SetPattern(pattern);
    FakeFolderList dir(tree, files);
    ListingFile out;
    // Both steps must succeed before a walk is made. The folder list is asked first, so with a
    // refused start the target is not opened.
    if (!dir.SetPath(start) || !out.open(target))
        return {};
    FakeTreeSource source(tree);
    TreeWalk walk(source, out, std::move(hooks));
    // The walk is handed the source and the output but not the file list, so the pattern set on
    // that list above does not reach it; the walk needs it again as a filter of its own.
    TreeWalk::Filters filters;
    filters.pattern = FilePattern(pattern);
    walk.setFilters(std::move(filters));
    // The walk starts from the path as the folder list tells it, not from the string passed in.
    paths ? walk.ListTreePaths(dir.Path()) : walk.ListTreeNames(dir.Path());
    // Closed before the file is read back, so that the bytes compared are the finished listing.
    // The result is kept because a failed close is what one test looks for.
    const bool closed = out.close();
    // A device such as /dev/full has nothing to read back.
    const QByteArray written = QFileInfo(target).isFile() ? TestUtil::readAll(target) : QByteArray();
    // The lost lines are asked for after close(), when nothing more will be written.
    return {written, dir.Path(), walk.entriesListed(), walk.abandoned(), closed, out.linesLost()};
}

QString native(const QString &path)
{
    return TestUtil::native(path);
}

} // namespace

// Each test builds a tree, walks it into one output file and compares what was written as a whole,
// so a section that is missing, repeated or out of place fails it as surely as a wrong name. Fakes
// use paths such as c:\t on every platform; the tests on disk build their expected paths from the
// scratch folder.
class TestTreeListings : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row, so rows do not
    // see one another's output.
    void init();
    void postOrder_data();
    void postOrder();
    void countsAcrossSections();
    void pathsAreCapitalisedWholeInEverySection();
    void nothingMatchingWritesNothing();
    void driveRootStart_data();
    void driveRootStart();
    void refusedFolderIsSkipped();
    void wayBackToAnAncestorIsNotTaken();
    void abandonedWalkStops();

    void realTreeRestoresStart();
    void linkLoopEnds();
    void folderRemovedWhileYielding();
    void undecodableFolderNamesAreWalked_data();
    void undecodableFolderNamesAreWalked();
    void thousandFoldersDeep();
    void anyDepthIsWalked();
    void linksPastTheLongestPath();
    void fortyThousandFiles_data();
    void fortyThousandFiles();
    void readsStayLinear_data();
    void readsStayLinear();
    void folderLinksAreWalkedOnce_data();
    void folderLinksAreWalkedOnce();
    void bindMountsAreToldByIdentity_data();
    void bindMountsAreToldByIdentity();
    void bindMountedFolderIsListedOnce_data();
    void bindMountedFolderIsListedOnce();
    void fileSystemMountedDuringTheWalk();
    void writeFailuresAreCounted();

private:
    QString output() const { return m_scratch.filePath(QStringLiteral("out.txt")); }
    // Walks the real lists from where they stand into the output file; returns what it wrote.
    QByteArray walkReal(RealLists &lists, bool paths, TreeWalk::Hooks hooks = {}, int readers = ReaderPool::readers())
    {
        ListingFile out;
        if (!out.open(output()))
            return "cannot open the output file";
        DiskTreeSource source(readers);
        TreeWalk walk(source, out, std::move(hooks));
        paths ? walk.ListTreePaths(lists.dir.Path()) : walk.ListTreeNames(lists.dir.Path());
        return out.close() ? TestUtil::readAll(output()) : QByteArray("cannot close the output file");
    }
    // One folder for the life of the test object. It holds the output file, while the trees on
    // disk go into temporary folders of their own, so the listing does not turn up in a tree being
    // listed.
    QTemporaryDir m_scratch;
};

void TestTreeListings::init()
{
    // A failed check in init() makes Qt Test pass over the test function that would follow.
    QVERIFY2(m_scratch.isValid(), qPrintable(m_scratch.errorString()));
    // The result is ignored on purpose: before the first row there is no file to remove.
    QFile::remove(output());
}

void TestTreeListings::postOrder_data()
{
    QTest::addColumn<bool>("paths");
    QTest::addColumn<QStringList>("expected");
    // Siblings come last first and a folder comes after everything below it: b, then a1, then its
    // parent a, then t. The numbers start again at 1 in each section.
    QTest::newRow("names") << false
        << section("b", {" 1. B.Txt"}) + section("a1", {" 1. A1.Txt"}) + section("a", {" 1. A.Txt", " 2. Two.Txt"})
               + section("t", {" 1. T.Txt"});
    // The same order with whole paths. The heading keeps the path as the tree spells it; the
    // entries below it are capitalised from the drive letter on.
    QTest::newRow("paths") << true
        << section("c:\\t\\b", {" 1. C:\\T\\B\\B.Txt"}) + section("c:\\t\\a\\a1", {" 1. C:\\T\\A\\A1\\A1.Txt"})
               + section("c:\\t\\a", {" 1. C:\\T\\A\\A.Txt", " 2. C:\\T\\A\\Two.Txt"})
               + section("c:\\t", {" 1. C:\\T\\T.Txt"});
}

void TestTreeListings::postOrder()
{
    QFETCH(bool, paths);
    QFETCH(QStringList, expected);
    FakeTree tree;
    tree.add(QStringLiteral("c:\\t"), {QStringLiteral("t.txt")});
    tree.add(QStringLiteral("c:\\t\\a"), {QStringLiteral("a.txt"), QStringLiteral("two.txt")});
    tree.add(QStringLiteral("c:\\t\\a\\a1"), {QStringLiteral("a1.txt")});
    tree.add(QStringLiteral("c:\\t\\b"), {QStringLiteral("b.txt")});
    // Counted in the hook, which must return true for the walk to go on.
    int yields = 0;
    // The braces fill TreeWalk::Hooks by position: the yield hook, the hook told the running
    // count, and a third one left empty here.
    const FakeWalk walk = walkFake(tree, QStringLiteral("c:\\t"), paths, output(), {},
                                   {[&] { ++yields; return true; }, {}, {}});
    QCOMPARE(walk.written, lines(expected));
    QCOMPARE(yields, 4); // once per folder
    QCOMPARE(walk.endPath, QStringLiteral("c:\\t"));
    // One file in t, two in a, one in a1 and one in b.
    QCOMPARE(walk.entries, 5);
}

void TestTreeListings::countsAcrossSections()
{
    FakeTree tree;
    tree.add(QStringLiteral("c:\\r"), {QStringLiteral("1.mp3"), QStringLiteral("2.mp3"), QStringLiteral("x.txt")});
    // No name here matches *.mp3, so the folder must add no section and leave the count alone.
    tree.add(QStringLiteral("c:\\r\\empty"), {QStringLiteral("y.txt")});
    tree.add(QStringLiteral("c:\\r\\three"), {QStringLiteral("a.mp3"), QStringLiteral("b.mp3"), QStringLiteral("c.mp3")});
    QList<qint64> counts;
    const FakeWalk walk = walkFake(tree, QStringLiteral("c:\\r"), false, output(), QStringLiteral("*.mp3"),
                                   {{}, [&](qint64 n) { counts.append(n); }, {}});
    // The running count goes on from section to section while the printed numbers start again:
    // three gives 1, 2, 3, then r gives 4 and 5, though its lines are numbered 1 and 2. Neither
    // x.txt nor y.txt is reported.
    QCOMPARE(counts, (QList<qint64>{1, 2, 3, 4, 5}));
    QCOMPARE(walk.written,
             lines(section("three", {" 1. A.Mp3", " 2. B.Mp3", " 3. C.Mp3"}) + section("r", {" 1. 1.Mp3", " 2. 2.Mp3"})));
}

// Folders whose names begin alike, byte for byte, up to inside a name or a character: each
// section's path is capitalised whole, as it would be alone.
void TestTreeListings::pathsAreCapitalisedWholeInEverySection()
{
    // A ListingFile that has not been opened can already tell its encoding, so the row is skipped
    // before any tree is built.
    if (!ListingFile().writesUtf8())
        QSKIP("the listing is written in a code page, which has no capital I with a dot above");
    FakeTree tree;
    tree.add(QStringLiteral("c:\\t"), {QStringLiteral("t.txt")});
    // The names are chosen for where they part. abc goes on from ab inside a name, where ab\cd
    // goes on after a separator. U+00E9 and U+00EA are C3 A9 and C3 AA in UTF-8, so those two
    // paths are alike up to the middle of a character. A capitalised prefix reused from one
    // section to the next would have to stop short of such places.
    for (const QString &sub : {QStringLiteral("ab"), QStringLiteral("ab\\cd"), QStringLiteral("abc"), QStringLiteral("\u00e9a"),
                               QStringLiteral("\u00eaa"), QStringLiteral("\u00c9T\u00c9 dir"), QStringLiteral("\u00c9T\u00c9 dir\\\u0130x")})
        tree.add(QStringLiteral("c:\\t\\") + sub, {QStringLiteral("f.txt")});
    const FakeWalk walk = walkFake(tree, QStringLiteral("c:\\t"), true, output());
    QCOMPARE(walk.written, lines(section("c:\\t\\\u00c9T\u00c9 dir\\\u0130x", {" 1. C:\\T\\\u00e9T\u00e9 Dir\\I\u0307X\\F.Txt"})
                                 + section("c:\\t\\\u00c9T\u00c9 dir", {" 1. C:\\T\\\u00e9T\u00e9 Dir\\F.Txt"})
                                 + section("c:\\t\\\u00eaa", {" 1. C:\\T\\\u00eaA\\F.Txt"})
                                 + section("c:\\t\\\u00e9a", {" 1. C:\\T\\\u00e9A\\F.Txt"})
                                 + section("c:\\t\\abc", {" 1. C:\\T\\Abc\\F.Txt"})
                                 + section("c:\\t\\ab\\cd", {" 1. C:\\T\\Ab\\Cd\\F.Txt"})
                                 + section("c:\\t\\ab", {" 1. C:\\T\\Ab\\F.Txt"})
                                 + section("c:\\t", {" 1. C:\\T\\T.Txt"})));
}

void TestTreeListings::nothingMatchingWritesNothing()
{
    FakeTree tree;
    tree.add(QStringLiteral("c:\\only"), {QStringLiteral("a.txt")});
    const FakeWalk walk = walkFake(tree, QStringLiteral("c:\\only"), true, output(), QStringLiteral("*.mp3"));
    // Needed beside the next check: walkFake also returns empty bytes when it could not start or
    // open the file. The file must be there and hold not even a heading.
    QVERIFY(QFileInfo::exists(output()));
    QVERIFY(walk.written.isEmpty());
}

void TestTreeListings::driveRootStart_data()
{
    QTest::addColumn<bool>("paths");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("names") << false << section("", {" 1. Autoexec.Bat"});
    // The root already ends in a separator, so the entry must be C:\Autoexec.Bat with one
    // backslash, not two.
    QTest::newRow("paths") << true << section("c:\\", {" 1. C:\\Autoexec.Bat"});
}

void TestTreeListings::driveRootStart()
{
    QFETCH(bool, paths);
    QFETCH(QStringList, expected);
    FakeTree tree;
    tree.add(QStringLiteral("c:\\"), {QStringLiteral("autoexec.bat")});
    QCOMPARE(walkFake(tree, QStringLiteral("c:\\"), paths, output()).written, lines(expected));
}

void TestTreeListings::refusedFolderIsSkipped()
{
    FakeTree tree;
    tree.add(QStringLiteral("c:\\r"), {QStringLiteral("r.txt")});
    tree.add(QStringLiteral("c:\\r\\locked"), {QStringLiteral("secret.txt")});
    // Not refused itself, but reachable only through locked: refusing a folder leaves out all that
    // is below it.
    tree.add(QStringLiteral("c:\\r\\locked\\inner"), {QStringLiteral("deep.txt")});
    tree.add(QStringLiteral("c:\\r\\open"), {QStringLiteral("o.txt")});
    // The walk meets open first, then locked, then writes r. That r.txt still appears under r
    // shows that the refusal neither ended the walk nor moved it.
    tree.refused.insert(QStringLiteral("c:\\r\\locked"));
    // The refused folder is neither listed nor taken for the folder the walk is in.
    QCOMPARE(walkFake(tree, QStringLiteral("c:\\r"), false, output()).written,
             lines(section("open", {" 1. O.Txt"}) + section("r", {" 1. R.Txt"})));
}

void TestTreeListings::wayBackToAnAncestorIsNotTaken()
{
    FakeTree tree;
    tree.add(QStringLiteral("c:\\r"), {QStringLiteral("r.txt")});
    tree.add(QStringLiteral("c:\\r\\a"), {QStringLiteral("a.txt")});
    tree.add(QStringLiteral("c:\\r\\a\\mount"), {QStringLiteral("r.txt")});
    // The path differs from c:\r but the folder is the same. A walk that compared paths alone
    // would add a section for mount with r.txt in it, and here the start is an ancestor still
    // being walked.
    tree.sameFolderAs[QStringLiteral("c:\\r\\a\\mount")] = QStringLiteral("c:\\r");
    const FakeWalk walk = walkFake(tree, QStringLiteral("c:\\r"), false, output());
    QCOMPARE(walk.written, lines(section("a", {" 1. A.Txt"}) + section("r", {" 1. R.Txt"})));
    QCOMPARE(walk.endPath, QStringLiteral("c:\\r"));
}

void TestTreeListings::abandonedWalkStops()
{
    FakeTree tree;
    tree.add(QStringLiteral("c:\\r"), {QStringLiteral("r.txt")});
    tree.add(QStringLiteral("c:\\r\\a"), {QStringLiteral("a.txt")});
    tree.add(QStringLiteral("c:\\r\\b"), {QStringLiteral("b.txt")});
    int yields = 0;
    // The first two calls return true and the third false. The walk yields on coming to a folder,
    // before going below it: r is the first call, b the second, a the third. So b is finished and
    // written, a is never listed, and r, whose section would come last, is not written either.
    const FakeWalk walk = walkFake(tree, QStringLiteral("c:\\r"), false, output(), {},
                                   {[&] { return ++yields < 3; }, {}, {}});
    QVERIFY(walk.abandoned);
    QCOMPARE(walk.written, lines(section("b", {" 1. B.Txt"})));
}

void TestTreeListings::realTreeRestoresStart()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    QVERIFY(TestUtil::writeFile(dir.filePath(QStringLiteral("x/y/deep.txt"))));
    QVERIFY(TestUtil::writeFile(dir.filePath(QStringLiteral("x/mid.txt"))));
    // Two folders without files, one in the other, which must leave no heading in the listing.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("empty/also empty")));
    RealLists lists;
    QVERIFY(lists.dir.SetPath(dir.path()));
    // Taken from the list and not from dir.path(), since the list may spell the same folder in
    // another way, with native separators for one.
    const QString start = lists.dir.Path();
    const QByteArray written = walkReal(lists, true);
    QCOMPARE(lists.dir.Path(), start);
    // The coupled file list must not have been moved by the walk either.
    QCOMPARE(lists.files.Path(), start);
    const QString y = native(dir.filePath(QStringLiteral("x/y")));
    const QString x = native(dir.filePath(QStringLiteral("x")));
    // y comes before x, which holds it. The temporary folder has no file directly in it, so the
    // start has no section.
    QCOMPARE(written,
             lines(section(y, {" 1. " + Listing::ProperCase(y + QDir::separator() + "deep.txt")})
                   + section(x, {" 1. " + Listing::ProperCase(x + QDir::separator() + "mid.txt")})));
}

void TestTreeListings::linkLoopEnds()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    QVERIFY(TestUtil::writeFile(dir.filePath(QStringLiteral("a/b/file.txt"))));
    QVERIFY(TestUtil::writeFile(dir.filePath(QStringLiteral("a/top.txt"))));
    // makeLink takes the target first and the link second. The first link leads from a/b back up
    // to a, the start; the second stands in a and leads to its own subfolder b. Following either
    // would list b twice or go round without end.
    if (!TestUtil::makeLink(dir.filePath(QStringLiteral("a")), dir.filePath(QStringLiteral("a/b/back")))
        || !TestUtil::makeLink(dir.filePath(QStringLiteral("a/b")), dir.filePath(QStringLiteral("a/sideways"))))
        QSKIP("this system makes no links to folders (Wine 8 does not)");
    RealLists lists;
    QVERIFY(lists.dir.SetPath(dir.filePath(QStringLiteral("a"))));
    QCOMPARE(walkReal(lists, false),
             lines(section("b", {" 1. File.Txt"}) + section("a", {" 1. Top.Txt"})));
}

void TestTreeListings::folderRemovedWhileYielding()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    for (const char *name : {"1/one.txt", "2/two.txt", "3/three.txt", "root.txt"})
        QVERIFY(TestUtil::writeFile(dir.filePath(QString::fromUtf8(name))));
    RealLists lists;
    QVERIFY(lists.dir.SetPath(dir.path()));
    // The hook runs inside the walk, so this count tells it where the walk stands.
    int yields = 0;
    // Subfolders are walked last first: "1" goes while the walk is in "3".
    const TreeWalk::Hooks removeOne{[&] {
        // The first call is for the starting folder, the second for 3, so 1 is removed after the
        // start was read and its subfolders are known, but before the walk gets to it. It must
        // then be passed over without a section, and 2 and the start still listed.
        if (++yields == 2)
            QDir(dir.filePath(QStringLiteral("1"))).removeRecursively();
        return true;
    }, {}, {}};
    // Read when the walk comes to it, by a walk that reads alone.
    QCOMPARE(walkReal(lists, false, removeOne, 1),
             lines(section("3", {" 1. Three.Txt"}) + section("2", {" 1. Two.Txt"})
                   + section(QFileInfo(dir.path()).fileName(), {" 1. Root.Txt"})));
    // A folder that vanished on the way must not change where the list stands.
    QCOMPARE(lists.dir.Path(), native(dir.path()));
}

void TestTreeListings::undecodableFolderNamesAreWalked_data()
{
    QTest::addColumn<bool>("paths");
    QTest::newRow("names") << false;
    QTest::newRow("paths") << true;
}

// Folders whose names are not valid UTF-8 (Latin-1 names from old disks) are walked under their
// own bytes, shown with U+FFFD for each undecodable byte, and sorted as they are shown; two
// names shown alike keep the order of their bytes. The walk can start in one, too.
void TestTreeListings::undecodableFolderNamesAreWalked()
{
#if defined(Q_OS_UNIX)
    QFETCH(bool, paths);
    // A lone FF byte is not valid UTF-8. If the locale decodes it to something other than U+FFFD,
    // the names expected below would be different ones.
    if (QString::fromLocal8Bit("\xff") != QString(QChar::ReplacementCharacter))
        QSKIP("needs a UTF-8 locale");
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QByteArray root = QFile::encodeName(dir.path());
    // Declared after dir and so destroyed before it.
    const TestUtil::RemovedAtEnd removed{root};
    const QByteArray start = root + "/caf\xe9";
    // Parents stand before their children in this list because mkdir makes one level at a time.
    // The POSIX calls take the names as bytes; a QString decoded in the usual way would have lost
    // them.
    for (const QByteArray &folder : {start, start + "/ok", start + "/bad\xff", start + "/bad\xfe", start + "/bad\xff/deeper \xe8\xe9"})
        QVERIFY(::mkdir(folder.constData(), 0755) == 0);
    // If open() fails it gives -1, and close(-1) fails in turn, so one check covers both calls.
    for (const QByteArray &file : {start + "/ok/inside.txt", start + "/bad\xff/lost.txt", start + "/bad\xfe/also.txt",
                                   start + "/bad\xff/deeper \xe8\xe9/x.txt", start + "/file\xfe.txt"})
        QVERIFY(::close(::open(file.constData(), O_CREAT | O_WRONLY, 0644)) == 0);
    const QString r(QChar::ReplacementCharacter);
    RealLists lists;
    // Decoded the usual way, the byte E9 would become U+FFFD and the folder could not be found
    // again. This form of the path leads SetPath back to the real bytes, and it must come back
    // unchanged after the walk.
    const QString startPath = DiskFolderList::fromBytes(start);
    QVERIFY(lists.dir.SetPath(startPath));
    // bad FE, bad FF and ok; the folder called deeper is one level further down.
    QCOMPARE(lists.dir.ListCount(), 3);
    // Both names are shown as bad with U+FFFD, so the order on screen cannot decide between them:
    // FE comes before FF.
    QCOMPARE(lists.dir.RawName(0), QByteArray("bad\xfe"));
    QCOMPARE(lists.dir.RawName(1), QByteArray("bad\xff"));
    const QString top = native(dir.path()) + QStringLiteral("/caf") + r;
    const auto title = [&](const QString &below) { return paths ? top + below : (below.isEmpty() ? "caf" + r : below.mid(below.lastIndexOf(u'/') + 1)); };
    // The name is passed in already capitalised; with paths, the folder part is run through
    // ProperCase and put before it.
    const auto item = [&](int n, const QString &below, const QString &name) {
        return QStringLiteral(" %1. ").arg(n) + (paths ? Listing::ProperCase(top + below + u'/') : QString()) + name;
    };
    // Last first: ok, then the FF folder with its subfolder ahead of it, then the FE folder, then
    // the start. The two bad sections have the same heading and are told apart by Lost.Txt and
    // Also.Txt.
    QCOMPARE(walkReal(lists, paths),
             lines(section(title("/ok"), {item(1, "/ok", "Inside.Txt")})
                   + section(title("/bad" + r + "/deeper " + r + r), {item(1, "/bad" + r + "/deeper " + r + r, "X.Txt")})
                   + section(title("/bad" + r), {item(1, "/bad" + r, "Lost.Txt")})
                   + section(title("/bad" + r), {item(1, "/bad" + r, "Also.Txt")})
                   + section(title(QString()), {item(1, QString(), "File" + r + ".Txt")})));
    QCOMPARE(lists.dir.Path(), startPath);
#else
    QSKIP("POSIX names only");
#endif
}

// Far past the 260 characters of a classic Windows path, too.
void TestTreeListings::thousandFoldersDeep()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    QString path = dir.path();
    // Wine resolves every name of a path case-insensitively, so a deep chain costs it the
    // square of its depth to make: fewer levels there, still well past 260 characters.
    const int depth = TestUtil::isWine() ? 200 : 1000;
    for (int level = 0; level < depth; ++level)
        path += QStringLiteral("/d");
    QVERIFY(QDir().mkpath(path));
    QVERIFY(TestUtil::writeFile(path + QStringLiteral("/bottom.txt")));
    QVERIFY(TestUtil::writeFile(dir.filePath(QStringLiteral("top.txt"))));
    RealLists lists;
    QVERIFY(lists.dir.SetPath(dir.path()));
    // The folders between the top and the bottom hold no files and so write nothing: two sections
    // stand for the whole chain.
    QCOMPARE(walkReal(lists, false),
             lines(section("d", {" 1. Bottom.Txt"}) + section(QFileInfo(dir.path()).fileName(), {" 1. Top.Txt"})));
    QCOMPARE(lists.dir.Path(), native(dir.path()));
}

// A chain of 5,000 folders, its paths far past the 4,096 bytes a system call takes: every
// folder has its section, as the window walks it.
void TestTreeListings::anyDepthIsWalked()
{
#if defined(Q_OS_LINUX)
    TestUtil::DeepTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    constexpr int Depth = 5000;
    // The chain is built from open folders and not from paths: at 5,000 levels the path below the
    // start alone is 10,000 bytes, more than mkdir or open would take.
    int fd = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY);
    QVERIFY(fd >= 0);
    QVERIFY(::close(::openat(fd, "top.txt", O_CREAT | O_WRONLY, 0644)) == 0);
    for (int level = 0; level < Depth && fd >= 0; ++level) {
        QVERIFY(::mkdirat(fd, "d", 0755) == 0);
        // The next folder is opened relative to the current one before that is closed, so no more
        // than two descriptors are in use at any depth.
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
        QVERIFY(fd >= 0);
        QVERIFY(::close(::openat(fd, "f.txt", O_CREAT | O_WRONLY, 0644)) == 0);
    }
    ::close(fd);
    QStringList expected;
    // All the chain's sections look alike, so what is checked is their number and that the start
    // comes after them.
    for (int level = 0; level < Depth; ++level)
        expected += section("d", {" 1. F.Txt"});
    expected += section(QFileInfo(dir.path()).fileName(), {" 1. Top.Txt"});
    RealLists lists;
    QVERIFY(lists.dir.SetPath(dir.path()));
    // Declared after the lists, so that it is released while their cache still exists.
    FolderCache::Hold hold(lists.cache);
    const QByteArray written = walkReal(lists, false);
    // Compared ahead of the whole text, so that a wrong number of sections shows as two numbers.
    QCOMPARE(written.count(" 1. F.Txt\r\n"), Depth);
    QCOMPARE(written, lines(expected));
    QCOMPARE(lists.dir.Path(), native(dir.path()));
#else
    QSKIP("a chain made relative to its folders with POSIX calls");
#endif
}

// A link deeper than the longest path the system resolves is judged by where it leads like
// any other: one to a folder outside the tree is walked, one back into the tree is not.
void TestTreeListings::linksPastTheLongestPath()
{
#if defined(Q_OS_LINUX)
    TestUtil::DeepTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    QVERIFY(TestUtil::writeFile(dir.filePath(QStringLiteral("outside/o.txt"))));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("t"))));
    // Four bytes a level, /ddd, make 4,400 bytes for 1,100 levels, past the 4,096 of PATH_MAX; the
    // check below makes sure of it. The chain gives the listing a single ddd section.
    const QByteArray bottom = TestUtil::makeChain(QFile::encodeName(dir.filePath(QStringLiteral("t"))), 1100, "ddd", {1000});
    QVERIFY(bottom.size() > PATH_MAX);
    const int fd = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY);
    int at = ::openat(fd, "t", O_RDONLY | O_DIRECTORY);
    ::close(fd);
    // Goes down one name at a time, since no single path to the bottom could be opened. If an open
    // fails, at becomes -1, the loop ends and the check after it fails.
    for (int level = 0; level < 1100 && at >= 0; ++level) {
        const int next = ::openat(at, "ddd", O_RDONLY | O_DIRECTORY);
        ::close(at);
        at = next;
    }
    QVERIFY(at >= 0);
    // The target is an absolute path short enough to resolve; it is the place of the link itself
    // that is too deep to be named by path, hence symlinkat.
    QVERIFY(::symlinkat(QFile::encodeName(dir.filePath(QStringLiteral("outside"))).constData(), at, "out") == 0);
    // A relative target counts from the folder the link stands in: from level 1,100, four steps up
    // lead to level 1,096 of the same chain, which is inside the tree and must not be walked
    // again.
    QVERIFY(::symlinkat("../../../..", at, "up") == 0);
    ::close(at);

    RealLists lists;
    QVERIFY(lists.dir.SetPath(dir.filePath(QStringLiteral("t"))));
    FolderCache::Hold hold(lists.cache);
    // The section for out comes first because the link stands at the bottom of the chain, below
    // the folder that holds f.txt.
    QCOMPARE(walkReal(lists, false), lines(section("out", {" 1. O.Txt"}) + section("ddd", {" 1. F.Txt"})));
#else
    QSKIP("a chain made relative to its folders with POSIX calls");
#endif
}

void TestTreeListings::fortyThousandFiles_data()
{
    QTest::addColumn<bool>("onDisk");
    QTest::newRow("in memory") << false;
    QTest::newRow("on disk") << true;
}

void TestTreeListings::fortyThousandFiles()
{
    QFETCH(bool, onDisk);
    // More than 32,767, the largest number a signed 16-bit counter can hold.
    constexpr int Count = 40000;
    QStringList names;
    for (int i = 1; i <= Count; ++i)
        names.append(QStringLiteral("f%1").arg(i));
    QList<QByteArray> written;
    if (!onDisk) {
        FakeTree tree;
        // The walk starts one level up, in c:\r, which has no files of its own, so big has the one
        // section of the listing.
        tree.add(QStringLiteral("c:\\r\\big"), names);
        written = walkFake(tree, QStringLiteral("c:\\r"), false, output()).written.split('\n');
    } else {
        if (TestUtil::isWine())
            QSKIP("Wine makes files in a large folder in quadratic time: the in-memory row stands in");
        QTemporaryDir dir;
        QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
        QDir(dir.path()).mkdir(QStringLiteral("big"));
        for (const QString &name : names)
            QVERIFY(TestUtil::writeFile(dir.filePath(QStringLiteral("big/") + name)));
        RealLists lists;
        QVERIFY(lists.dir.SetPath(dir.path()));
        written = walkReal(lists, false).split('\n');
    }
    // Each section has four lines besides its entries, and splitting after the last line end
    // leaves one empty piece more.
    QCOMPARE(written.size(), Count + 4 + 1);
    // Two lines come before the first entry, so entry n is at index n + 1: 32,768 is at 2 +
    // 32,767. On disk this also needs the names in numeric order, since compared character by
    // character f10 would come before f2.
    QCOMPARE(written.at(2 + 32767), QByteArray(" 32768. F32768\r"));
    QCOMPARE(written.at(1 + Count), QByteArray(" 40000. F40000\r"));
}

void TestTreeListings::readsStayLinear_data()
{
    QTest::addColumn<int>("folders");
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("paths");
    // The three shapes make 600, 300 and 400 folders below the start, so 601, 301 and 401 readings
    // are expected. Reading parents again on the way back up would show most in the deep chain,
    // reading siblings again in the wide one.
    QTest::newRow("fan-out") << 300 << 2 << true;
    // Deeper than the few folders the cache keeps besides the ones above the newest.
    QTest::newRow("a chain below each of many") << 50 << 6 << false;
    QTest::newRow("one deep chain") << 1 << 400 << true;
}

// Each folder is read once a walk, the top one afresh, though it was read before the walk.
void TestTreeListings::readsStayLinear()
{
    QFETCH(int, folders);
    QFETCH(int, depth);
    QFETCH(bool, paths);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    // The depth counts the s folder itself: depth 2 gives s0/d/f.txt, and each chain has its one
    // file at the bottom.
    const QString below = QStringLiteral("/d").repeated(depth - 1) + QStringLiteral("/f.txt");
    for (int i = 0; i < folders; ++i)
        QVERIFY(TestUtil::writeFile(dir.filePath(QStringLiteral("s%1").arg(i) + below)));
    RealLists lists;
    QVERIFY(lists.dir.SetPath(dir.path()));
    // Taken after SetPath, which reads the starting folder through the cache, so that reading is
    // not held against the walk.
    const qint64 before = lists.cache.diskReads();
    ListingFile out;
    QVERIFY(out.open(output()));
    {
        // The inner block ends the hold and the walk before the output, which the walk writes to,
        // is closed.
        FolderCache::Hold hold(lists.cache);
        DiskTreeSource source;
        TreeWalk walk(source, out);
        paths ? walk.ListTreePaths(lists.dir.Path()) : walk.ListTreeNames(lists.dir.Path());
        // One file at the bottom of each chain, however deep.
        QCOMPARE(walk.entriesListed(), folders);
        // The start once, and each folder of each chain once.
        QCOMPARE(walk.readings(), 1 + folders * depth);
    }
    QVERIFY(out.close());
    QCOMPARE(lists.cache.diskReads(), before); // the walk reads through no list
}

void TestTreeListings::folderLinksAreWalkedOnce_data()
{
    QTest::addColumn<bool>("held");
    // Both rows expect the same listing: holding the cache may change how folders are read but not
    // which are walked.
    QTest::newRow("each folder read afresh") << false;
    QTest::newRow("as the window walks") << true;
}

// Links to folders are walked like subfolders unless what they lead to is covered already:
// inside the starting folder, under a link walked before, or the folder being walked.
void TestTreeListings::folderLinksAreWalkedOnce()
{
    QFETCH(bool, held);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const auto at = [&](const char *name) { return dir.filePath(QString::fromUtf8(name)); };
    for (const char *name : {"top.txt", "start/s.txt", "start/a/a.txt", "outside/o.txt", "outside/deep/d.txt"})
        QVERIFY(TestUtil::writeFile(at(name)));
    QVERIFY(QDir().mkpath(at("start/b")));
    // Each pair is the target, then the link. The last two links stand in outside, so the walk
    // meets them only after it has left the starting folder by another link.
    const QList<std::pair<const char *, const char *>> links{
        {"start/a", "start/a/inside"},   // the folder it stands in
        {"", "start/b/up"},              // above the start
        {"outside", "start/c"},          // outside, and a second way there
        {"outside", "start/d"},
        {"start/a", "start/e"},          // inside the start
        {"outside", "outside/deep/again"},
        {"start", "outside/home"},
    };
    for (const auto &[target, link] : links) {
        // An empty target stands for the scratch folder itself, the parent of the start.
        if (!TestUtil::makeLink(*target ? at(target) : dir.path(), at(link)))
            QSKIP("this system makes no links to folders (Wine 8 does not)");
    }

    RealLists lists;
    QVERIFY(lists.dir.SetPath(at("start")));
    const QString start = lists.dir.Path();
    ListingFile out;
    QVERIFY(out.open(output()));
    {
        // An optional, because a Hold lasts as long as the object does: the row decides whether
        // there is one, and the end of the block releases it before the output is read.
        std::optional<FolderCache::Hold> hold;
        if (held)
            hold.emplace(lists.cache);
        DiskTreeSource source;
        TreeWalk walk(source, out);
        walk.ListTreePaths(start);
    }
    QVERIFY(out.close());
    // Numbers the names from 1 in the order given and builds their full paths as the listing
    // writes them.
    const auto sectionOf = [&](const QString &folder, const QStringList &names) {
        QStringList items;
        for (const QString &name : names)
            items.append(QStringLiteral(" %1. ").arg(items.size() + 1) + Listing::ProperCase(folder + QDir::separator() + name));
        return section(folder, items);
    };
    // Subfolders last first: e (inside), d (walked), c (covered by d), b/up (above), a.
    const auto below = [&](const char *path) { return start + QDir::separator() + native(QString::fromUtf8(path)); };
    // Through b/up the walk sees the parent of the start and lists top.txt, but does not go down
    // into start or outside again, both being covered. In d/deep the link again leads to the
    // folder being walked, and home in d leads to the start.
    QCOMPARE(TestUtil::readAll(output()),
             lines(sectionOf(below("d/deep"), {"d.txt"}) + sectionOf(below("d"), {"o.txt"})
                   + sectionOf(below("b/up"), {"top.txt"}) + sectionOf(below("a"), {"a.txt"})
                   + sectionOf(start, {"s.txt"})));
    QCOMPARE(lists.dir.Path(), start);
}

void TestTreeListings::bindMountsAreToldByIdentity_data()
{
    folderLinksAreWalkedOnce_data();
}

// A folder mounted a second time inside the tree is found by its identity, not its path: the
// start mounted below itself is not walked again; another folder mounted there is walked.
void TestTreeListings::bindMountsAreToldByIdentity()
{
#if defined(Q_OS_LINUX)
    QFETCH(bool, held);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const auto at = [&](const char *name) { return dir.filePath(QString::fromUtf8(name)); };
    for (const char *name : {"start/s.txt", "start/a/b/f.txt", "other/x/in.txt"})
        QVERIFY(TestUtil::writeFile(at(name)));
    QVERIFY(QDir().mkpath(at("start/a/b/again")) && QDir().mkpath(at("start/a/other")));
    // Without MS_REC a bind mount brings in one file system and not the mounts below it, so what
    // shows under again is the plain start folder.
    const QList<std::pair<const char *, const char *>> mounts{{"start", "start/a/b/again"}, {"other", "start/a/other"}};
    QStringList mounted;
    // Set up before the first mount, so that a skip after one of two mounts still undoes it.
    // Declared after dir, it runs before the temporary folder is removed; otherwise the removal
    // would go through the mounts into the folders they show. MNT_DETACH lets go of a mount even
    // while something in it is open.
    const auto unmount = qScopeGuard([&] {
        for (const QString &point : mounted)
            ::umount2(QFile::encodeName(point).constData(), MNT_DETACH);
    });
    for (const auto &[source, point] : mounts) {
        if (::mount(QFile::encodeName(at(source)).constData(), QFile::encodeName(at(point)).constData(), nullptr, MS_BIND,
                    nullptr) != 0)
            QSKIP("bind mounts need the right to mount");
        // Put in front, so that the last one mounted is the first unmounted.
        mounted.prepend(at(point));
    }

    RealLists lists;
    QVERIFY(lists.dir.SetPath(at("start")));
    std::optional<FolderCache::Hold> hold;
    if (held)
        hold.emplace(lists.cache);
    // No section may come from below again. The folders other and a have no files directly in
    // them, so of the second mount just x appears.
    QCOMPARE(walkReal(lists, false),
             lines(section("x", {" 1. In.Txt"}) + section("b", {" 1. F.Txt"}) + section("start", {" 1. S.Txt"})));
#else
    QSKIP("bind mounts as Linux makes them");
#endif
}

void TestTreeListings::bindMountedFolderIsListedOnce_data()
{
    folderLinksAreWalkedOnce_data();
}

// A folder of the tree mounted a second time inside it is listed once, under the path met
// first, and a link to it is not walked again either.
void TestTreeListings::bindMountedFolderIsListedOnce()
{
#if defined(Q_OS_LINUX)
    QFETCH(bool, held);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const auto at = [&](const char *name) { return dir.filePath(QString::fromUtf8(name)); };
    for (const char *name : {"start/s.txt", "start/a/f.txt", "start/a/in/g.txt"})
        QVERIFY(TestUtil::writeFile(at(name)));
    QVERIFY(QDir().mkpath(at("start/b")));
    // The target does not exist yet: b is empty until a is mounted over it, and then b/in is the
    // folder in of a. A symbolic link may be made before its target.
    QVERIFY(TestUtil::makeLink(at("start/b/in"), at("start/c")));
    if (::mount(QFile::encodeName(at("start/a")).constData(), QFile::encodeName(at("start/b")).constData(), nullptr, MS_BIND,
                nullptr) != 0)
        QSKIP("bind mounts need the right to mount");
    // Made once the mount has succeeded, there being nothing to undo before. It runs ahead of the
    // removal of dir, which must not reach into a by way of b.
    const auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(at("start/b")).constData(), MNT_DETACH); });
    RealLists lists;
    QVERIFY(lists.dir.SetPath(at("start")));
    std::optional<FolderCache::Hold> hold;
    if (held)
        hold.emplace(lists.cache);
    // c leads to b/in, listed already: not walked; then b (the same folder as a), then a.
    QCOMPARE(walkReal(lists, false),
             lines(section("in", {" 1. G.Txt"}) + section("b", {" 1. F.Txt"}) + section("start", {" 1. S.Txt"})));
#else
    QSKIP("bind mounts as Linux makes them");
#endif
}

// A file system mounted while the walk runs is walked, though the walk's mount table does not
// show it and its root looks like a folder walked already: every tmpfs root is inode 1, and
// so is the start here.
void TestTreeListings::fileSystemMountedDuringTheWalk()
{
#if defined(Q_OS_LINUX)
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QByteArray start = QFile::encodeName(dir.filePath(QStringLiteral("start")));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("start"))));
    if (::mount("varmeno-test", start.constData(), "tmpfs", 0, nullptr) != 0)
        QSKIP("mounting a tmpfs needs the right to mount");
    // Holds the start from the beginning; the hook puts its own mount in front, so the inner file
    // system is unmounted before the one it stands in.
    QStringList mounted{dir.filePath(QStringLiteral("start"))};
    const auto unmount = qScopeGuard([&] {
        for (const QString &point : mounted)
            ::umount2(QFile::encodeName(point).constData(), MNT_DETACH);
    });
    // Written after the mount: files put there earlier would be hidden beneath the new file
    // system.
    QVERIFY(TestUtil::writeFile(dir.filePath(QStringLiteral("start/s.txt"))));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("start/a/m"))));
    const QByteArray point = start + "/a/m";
    RealLists lists;
    QVERIFY(lists.dir.SetPath(dir.filePath(QStringLiteral("start"))));
    FolderCache::Hold hold(lists.cache);
    bool first = true;
    TreeWalk::Hooks hooks;
    // The hook captures the flag and the list by reference, so the copy handed to the walk still
    // changes the ones in this function.
    hooks.yield = [&] {
        // Once the walk has begun (its mount table read, its first folder read): a new tmpfs.
        if (first && ::mount("varmeno-test", point.constData(), "tmpfs", 0, nullptr) == 0) {
            mounted.prepend(QFile::decodeName(point));
            TestUtil::writeFile(QFile::decodeName(point + "/in.txt"));
        }
        // Cleared on the first call whatever came of the mount, so it is tried once. If it failed,
        // the size check after the walk tells so.
        first = false;
        return true;
    };
    const QByteArray written = walkReal(lists, false, hooks);
    // Checked ahead of the listing, so that a mount that failed is not mistaken for a walk that
    // missed the folder.
    QCOMPARE(mounted.size(), 2);
    // The folder a has no files and writes nothing. Had m been taken for the start because of its
    // inode number, its section would be missing.
    QCOMPARE(written, lines(section("m", {" 1. In.Txt"}) + section("start", {" 1. S.Txt"})));
#else
    QSKIP("mounts as Linux makes them");
#endif
}

void TestTreeListings::writeFailuresAreCounted()
{
    // A Linux device that can be opened like a file but fails each write as if the disk were full.
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full here");
    FakeTree tree;
    tree.add(QStringLiteral("c:\\r"), {QStringLiteral("a"), QStringLiteral("b")});
    tree.add(QStringLiteral("c:\\r\\s"), {QStringLiteral("c")});
    const FakeWalk walk = walkFake(tree, QStringLiteral("c:\\r"), false, QStringLiteral("/dev/full"));
    // The walk goes on to the end though nothing can be written: two entries in r and one in s.
    QCOMPARE(walk.entries, 3);
    QVERIFY(!walk.closed);
    // Three entry lines, and four more lines for each of the two sections: 11 in all.
    QCOMPARE(walk.lost, 3 + 2 * 4);
    QCOMPARE(walk.endPath, QStringLiteral("c:\\r"));
}

// Runs with a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestTreeListings)
#include "tst_treelistings.moc"
