// SPDX-License-Identifier: GPL-3.0-or-later
// The one-folder listings: exact sections for names, full paths and subfolders, and failures.
#include "FakeLists.h"
#include "DiskFileList.h"
#include "FolderCache.h"
#include "DiskFolderList.h"
#include "ListingChoice.h"
#include "ReferenceRules.h"
#include "TestUtil.h"

#include <QTemporaryDir>
#include <QTest>

using Listing::Choice;
using Listing::Format;
using Listing::Mode;
using Listing::writeListing;
using TestUtil::lines;
using TestUtil::section;

namespace {

// Any text other than "names" and "paths" selects Mode::Folders, so a mistyped mode in a data row
// is not rejected here; it shows up as a mismatch in the listing.
Mode modeNamed(const QString &name)
{
    return name == u"names" ? Mode::Names : name == u"paths" ? Mode::Paths : Mode::Folders;
}

} // namespace

// Qt Test runs each private slot as a test, except init() and the _data slots, which supply rows
// to the test of the same name. Most tests build a folder tree, in memory or on disk, point a
// folder list and a file list at it, call writeListing and compare the bytes of the file with the
// expected sections. The two failure tests check the returned ListingResult instead.
class TestFolderListings : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and before each data row, so every row starts
    // without an output file.
    void init();
    void windowsStyle_data();
    void windowsStyle();
    void choiceMakesItsListing_data();
    void choiceMakesItsListing();
    void realFolder();
    void sameModeTwiceGivesTwoSections();
    void fortyThousandFiles_data();
    void fortyThousandFiles();
    void openFailureIsReported();
    void writeFailureIsReported();

private:
    QString output() const { return m_scratch.filePath(QStringLiteral("out.txt")); }
    // One directory serves the whole run and is deleted with the test object. Files left in it
    // would be seen by later tests unless init() removes them.
    QTemporaryDir m_scratch;
};

void TestFolderListings::init()
{
    QVERIFY2(m_scratch.isValid(), qPrintable(m_scratch.errorString()));
    // Listings are appended to an existing file, so leftovers from an earlier row would end up in
    // front of the expected bytes. The result is ignored because the file is often not there, as
    // on the first run.
    QFile::remove(output());
}

// Each row gives a folder, its files and subfolders, a mode, and the exact section expected. The
// title is the folder's last part for names and the full path for paths and folders. Entries are
// capitalised word by word with the other letters lowered, so "b.MP3" becomes "B.Mp3".
void TestFolderListings::windowsStyle_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("subfolders");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("names") << "c:\\my music" << QStringList{"b.MP3", "Track ONE.mp3"} << QStringList{} << "names"
                           << section("my music", {"  1. B.Mp3", "  2. Track One.Mp3"});
    QTest::newRow("names, empty folder") << "c:\\music" << QStringList{} << QStringList{} << "names"
                                         << section("music", {});
    // A drive root has no last part, so the names title is empty, while the paths and folders rows
    // for the same root show "c:\".
    QTest::newRow("names at a drive root") << "c:\\" << QStringList{"boot.ini"} << QStringList{} << "names"
                                           << section("", {"  1. Boot.Ini"});
    QTest::newRow("names are trimmed") << "c:\\d" << QStringList{"  lead.txt "} << QStringList{} << "names"
                                       << section("d", {"  1. Lead.Txt"});
    QTest::newRow("paths at a drive root") << "c:\\" << QStringList{"boot.ini"} << QStringList{} << "paths"
                                           << section("c:\\", {"  1. C:\\Boot.Ini"});
    QTest::newRow("paths") << "c:\\data" << QStringList{"report.doc"} << QStringList{} << "paths"
                           << section("c:\\data", {"  1. C:\\Data\\Report.Doc"});
    // Trimming applies to the whole joined path: the space after "lead.txt" is at the end and
    // goes, but the two before it now stand after "C:\D\" and stay. In names mode the same file
    // loses both.
    QTest::newRow("paths keep inner spaces") << "c:\\d" << QStringList{"  lead.txt "} << QStringList{} << "paths"
                                             << section("c:\\d", {"  1. C:\\D\\  Lead.Txt"});
    // The same folder appears twice with different casing: as typed in the title, and as
    // "C:\Mixed" in the entry.
    QTest::newRow("title never capitalised") << "c:\\MiXeD" << QStringList{"x"} << QStringList{} << "paths"
                                             << section("c:\\MiXeD", {"  1. C:\\Mixed\\X"});
    // The folder also holds boot.ini, which must not appear: folders mode lists subfolders alone.
    QTest::newRow("folders at a drive root") << "c:\\" << QStringList{"boot.ini"}
                                             << QStringList{"program files", "windows"} << "folders"
                                             << section("c:\\", {"  1. Program Files", "  2. Windows"});
    QTest::newRow("folders, none") << "c:\\leaf" << QStringList{"a.txt"} << QStringList{} << "folders"
                                   << section("c:\\leaf", {});
    // Two spaces follow "1." here: one belongs to the numbering and the other is the leading space
    // of " sp".
    QTest::newRow("folders not trimmed") << "c:\\x" << QStringList{} << QStringList{" sp"} << "folders"
                                         << section("c:\\x", {"  1.  Sp"});
}

void TestFolderListings::windowsStyle()
{
    QFETCH(QString, folder);
    QFETCH(QStringList, files);
    QFETCH(QStringList, subfolders);
    QFETCH(QString, mode);
    QFETCH(QStringList, expected);

    FakeTree tree;
    tree.add(folder, files);
    // A drive root already ends in a backslash, so "c:\" plus "windows" needs no separator, while
    // "c:\x" does. Adding one in both cases would register "c:\\windows" with a doubled backslash.
    for (const QString &name : subfolders)
        tree.add(folder.endsWith(u'\\') ? folder + name : folder + u'\\' + name);
    FakeFileList fileList(tree);
    FakeFolderList dirList(tree, fileList);
    // The path is set on the folder list alone. The file list was handed to its constructor and is
    // not set separately, unlike the disk lists in realFolder().
    QVERIFY(dirList.SetPath(folder));

    // Naming just the mode leaves tree and format at their defaults, which the rows expect to mean
    // one folder as text.
    const ListingResult result = writeListing(output(), {modeNamed(mode)}, dirList, fileList);
    QVERIFY2(result.ok, qPrintable(result.reason));
    QCOMPARE(TestUtil::readAll(output()), lines(expected));
}

void TestFolderListings::choiceMakesItsListing_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("tree");
    QTest::addColumn<int>("format");
    QTest::addColumn<QByteArray>("expected");

    // Joins the sections into one list before converting, so a tree listing is compared as a
    // single run of bytes.
    const auto text = [](const QList<QStringList> &sections) {
        QStringList all;
        for (const QStringList &section : sections)
            all += section;
        return lines(all);
    };
    // The byte order mark is a separate literal on purpose. A hex escape takes in every hex digit
    // that follows, so "\xBF" written directly before "folder" would swallow the "f".
    const QByteArray csv = "\xEF\xBB\xBF" "folder,number,name,full path,kind,size,last modified,name bytes,path bytes\r\n";
    // Rows keep the name as stored, without the capitals of the text format. The four empty fields
    // at the end are size, last modified, name bytes and path bytes, which the in-memory tree
    // leaves unknown.
    const QByteArray topFile = "c:\\top,1,a.txt,c:\\top\\a.txt,file,,,,\r\n";
    const QByteArray subFile = "c:\\top\\sub,1,b.txt,c:\\top\\sub\\b.txt,file,,,,\r\n";
    // The format column holds a plain int; the test casts it back to Format.
    const int Text = int(Format::Text), Csv = int(Format::Csv), Jsonl = int(Format::Jsonl);

    QTest::newRow("names") << "names" << false << Text << text({section("top", {"  1. A.Txt"})});
    QTest::newRow("paths") << "paths" << false << Text << text({section("c:\\top", {"  1. C:\\Top\\A.Txt"})});
    QTest::newRow("folders") << "folders" << false << Text << text({section("c:\\top", {"  1. Sub"})});
    // In a tree listing the subfolder comes before its parent, numbering restarts at 1 in each
    // section, and the number is preceded by one space instead of two.
    QTest::newRow("names, tree") << "names" << true << Text
                                 << text({section("sub", {" 1. B.Txt"}), section("top", {" 1. A.Txt"})});
    QTest::newRow("paths, tree") << "paths" << true << Text
                                 << text({section("c:\\top\\sub", {" 1. C:\\Top\\Sub\\B.Txt"}),
                                          section("c:\\top", {" 1. C:\\Top\\A.Txt"})});
    // The tree flag makes no difference in folders mode: the result equals the "folders" row, with
    // two spaces before the number and no section for c:\top\sub.
    QTest::newRow("folders, tree: one folder") << "folders" << true << Text
                                               << text({section("c:\\top", {"  1. Sub"})});
    // Names and paths give identical rows, since each row carries both the name and the full path.
    QTest::newRow("names, rows") << "names" << false << Csv << csv + topFile;
    QTest::newRow("paths, rows: the same") << "paths" << false << Csv << csv + topFile;
    QTest::newRow("folders, rows") << "folders" << false << Csv
                                   << csv + "c:\\top,1,sub,c:\\top\\sub,folder,,,,\r\n";
    QTest::newRow("names, tree, rows") << "names" << true << Csv << csv + subFile + topFile;
    QTest::newRow("paths, tree, rows: the same") << "paths" << true << Csv << csv + subFile + topFile;
    // Inside the raw literals each double backslash stays as two characters, which is how JSON
    // escapes one. The closing "\n" is an ordinary literal because a raw one would write a
    // backslash and an n. Unknown values are null here, where CSV leaves the field empty, and
    // there is no byte order mark or carriage return.
    QTest::newRow("paths, jsonl")
        << "paths" << false << Jsonl
        << QByteArray(R"({"folder":"c:\\top","number":1,"name":"a.txt","full_path":"c:\\top\\a.txt",)"
                      R"("kind":"file","size":null,"last_modified":null,"name_bytes":null,"path_bytes":null})" "\n");
}

// Mode, tree and format together name one listing, the same for the window and the command
// line.
void TestFolderListings::choiceMakesItsListing()
{
    QFETCH(QString, mode);
    QFETCH(bool, tree);
    QFETCH(int, format);
    QFETCH(QByteArray, expected);

    FakeTree fakeTree;
    fakeTree.add(QStringLiteral("c:\\top"), {QStringLiteral("a.txt")});
    fakeTree.add(QStringLiteral("c:\\top\\sub"), {QStringLiteral("b.txt")});
    FakeFileList fileList(fakeTree);
    FakeFolderList dirList(fakeTree, fileList);
    QVERIFY(dirList.SetPath(QStringLiteral("c:\\top")));

    // Walking keeps a pointer to this local, so source has to outlive the writeListing call. It is
    // passed for every row, including those with tree off.
    FakeTreeSource source(fakeTree);
    Listing::Walking walking;
    walking.source = &source;
    const ListingResult result = writeListing(output(), Choice{modeNamed(mode), tree, Format(format)}, dirList, fileList,
                                              walking);
    QVERIFY2(result.ok, qPrintable(result.reason));
    QCOMPARE(TestUtil::readAll(output()), expected);
}

void TestFolderListings::realFolder()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    // The names exercise the file list's rules: "*.mp3" must match "track 2.MP3" despite its case,
    // 2 must sort before 10, the dot file must be listed, and notes.txt must be filtered out.
    for (const char *name : {"Track 10.mp3", "track 2.MP3", ".hidden.mp3", "notes.txt"})
        QVERIFY(TestUtil::writeFile(dir.filePath(QString::fromUtf8(name))));
    // A directory whose name fits the pattern must stay out of the file sections. "Alpha" does not
    // fit it and must still be listed as a folder, so the pattern affects files alone.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub.mp3")));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Alpha")));

    FolderCache cache;
    DiskFolderList dirList(cache, nullptr);
    DiskFileList fileList(cache, nullptr);
    QVERIFY(dirList.SetPath(dir.path()));
    // Both lists share the cache but not the path, so the file list has to be given the folder
    // explicitly.
    QVERIFY(fileList.SetPath(dirList.Path()));
    fileList.SetPattern(QStringLiteral("*.mp3"));

    const QString folder = TestUtil::native(dir.path());
    const QString leaf = QFileInfo(dir.path()).fileName();
    // The temporary path differs on each run, so its capitalised form has to be computed. Titles
    // use the plain path and entries the capitalised one.
    const QString cased = Reference::properCase(folder);
    // The three calls append to the same file, so their order has to match the order of the
    // sections in expected.
    QVERIFY(writeListing(output(), {Mode::Names}, dirList, fileList).ok);
    QVERIFY(writeListing(output(), {Mode::Paths}, dirList, fileList).ok);
    QVERIFY(writeListing(output(), {Mode::Folders}, dirList, fileList).ok);
    const QStringList expected = section(leaf, {"  1. .Hidden.Mp3", "  2. Track 2.Mp3", "  3. Track 10.Mp3"})
        + section(folder, {"  1. " + cased + QDir::separator() + ".Hidden.Mp3", "  2. " + cased + QDir::separator() + "Track 2.Mp3",
                           "  3. " + cased + QDir::separator() + "Track 10.Mp3"})
        + section(folder, {"  1. Alpha", "  2. Sub.Mp3"});
    QCOMPARE(TestUtil::readAll(output()), lines(expected));
}

// Writing the same listing again must add a second full section, neither replacing the first nor
// merging with it. Comparing with the bytes of the first write keeps the check independent of the
// section's layout.
void TestFolderListings::sameModeTwiceGivesTwoSections()
{
    FakeTree tree;
    tree.add(QStringLiteral("c:\\a"), {QStringLiteral("x.txt")});
    FakeFileList fileList(tree);
    FakeFolderList dirList(tree, fileList);
    QVERIFY(dirList.SetPath(QStringLiteral("c:\\a")));
    QVERIFY(writeListing(output(), {Mode::Names}, dirList, fileList).ok);
    const QByteArray once = TestUtil::readAll(output());
    QVERIFY(writeListing(output(), {Mode::Names}, dirList, fileList).ok);
    QCOMPARE(TestUtil::readAll(output()), once + once);
}

void TestFolderListings::fortyThousandFiles_data()
{
    QTest::addColumn<bool>("onDisk");
    QTest::newRow("in memory") << false;
    QTest::newRow("on disk") << true;
}

// Checks that numbering and line count hold beyond 32767, the largest signed 16-bit value, with
// both the in-memory and the disk lists.
void TestFolderListings::fortyThousandFiles()
{
    QFETCH(bool, onDisk);
    constexpr int Count = 40000;
    QStringList names;
    // Names carry their own position, f1 to f40000, so entry n must read "Fn". On disk this also
    // needs numeric order: plain text order would put f10 before f2.
    for (int i = 1; i <= Count; ++i)
        names.append(QStringLiteral("f%1").arg(i));
    if (!onDisk) {
        FakeTree tree;
        tree.add(QStringLiteral("c:\\big"), names);
        FakeFileList fakeFiles(tree);
        FakeFolderList fakeDir(tree, fakeFiles);
        QVERIFY(fakeDir.SetPath(QStringLiteral("c:\\big")));
        QVERIFY(writeListing(output(), {Mode::Names}, fakeDir, fakeFiles).ok);
    } else {
        // The skip ends this data row alone; the in-memory row still runs.
        if (TestUtil::isWine())
            QSKIP("Wine makes files in a large folder in quadratic time: the in-memory row stands in");
        QTemporaryDir dir;
        QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
        for (const QString &name : names)
            QVERIFY(TestUtil::writeFile(dir.filePath(name)));
        FolderCache cache;
        DiskFolderList dirList(cache, nullptr);
        DiskFileList fileList(cache, nullptr);
        QVERIFY(dirList.SetPath(dir.path()));
        QVERIFY(fileList.SetPath(dirList.Path()));
        // Confirms that the list sees every file before writing, so a short listing can be told
        // apart from a short scan.
        QCOMPARE(fileList.ListCount(), Count);
        QVERIFY(writeListing(output(), {Mode::Names}, dirList, fileList).ok);
    }

    const QList<QByteArray> written = TestUtil::readAll(output()).split('\n');
    // Two lines precede the entries and two follow them, which makes 40004, and the text after the
    // last newline adds an empty piece: 40005.
    QCOMPARE(written.size(), Count + 4 + 1); // the split leaves an empty tail
    // Entry n is at index n + 1: entry 1 at 2, entry 32768 at 32769, entry 40000 at 40001. The
    // split is on "\n", so each line keeps its "\r".
    QCOMPARE(written.at(2), QByteArray("  1. F1\r"));
    QCOMPARE(written.at(2 + 32767), QByteArray("  32768. F32768\r"));
    QCOMPARE(written.at(1 + Count), QByteArray("  40000. F40000\r"));
}

void TestFolderListings::openFailureIsReported()
{
    FakeTree tree;
    tree.add(QStringLiteral("c:\\a"), {QStringLiteral("x.txt")});
    FakeFileList fileList(tree);
    FakeFolderList dirList(tree, fileList);
    QVERIFY(dirList.SetPath(QStringLiteral("c:\\a")));

    const QString missing = m_scratch.filePath(QStringLiteral("missing/out.txt"));
    // Two targets that cannot be opened for writing: an existing directory, and a file whose
    // parent folder does not exist. The result must name the target exactly as passed and give a
    // reason.
    for (const QString &target : {m_scratch.path(), missing}) {
        const ListingResult result = writeListing(target, {Mode::Paths}, dirList, fileList);
        QVERIFY(!result.ok);
        QCOMPARE(result.path, target);
        QVERIFY(!result.reason.isEmpty());
    }
    // The failed attempt must not have created the missing folder and file.
    QVERIFY(!QFileInfo::exists(missing));
}

void TestFolderListings::writeFailureIsReported()
{
    // /dev/full is a Linux device that opens normally but fails every write with a "no space"
    // error, so this test gets past the open step that openFailureIsReported() covers. Systems
    // without it skip the test.
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full here");
    FakeTree tree;
    tree.add(QStringLiteral("c:\\a"), {QStringLiteral("x.txt")});
    FakeFileList fileList(tree);
    FakeFolderList dirList(tree, fileList);
    QVERIFY(dirList.SetPath(QStringLiteral("c:\\a")));
    const ListingResult result = writeListing(QStringLiteral("/dev/full"), {Mode::Folders}, dirList, fileList);
    // A listing this short can sit in a buffer until flush or close, so success may be reported
    // only once the data has really gone out.
    QVERIFY(!result.ok);
    QVERIFY2(result.reason.contains(QStringLiteral("space"), Qt::CaseInsensitive), qPrintable(result.reason));
}

// The guiless main creates a QCoreApplication, so the tests run without a display. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestFolderListings)
#include "tst_folderlistings.moc"
