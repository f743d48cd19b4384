// SPDX-License-Identifier: GPL-3.0-or-later
// The one-folder listings: exact sections for names, full paths and subfolders, and failures.
#include "FakeLists.h"
#include "DiskFileList.h"
#include "FolderCache.h"
#include "DiskFolderList.h"
#include "FolderListings.h"
#include "ListingText.h"
#include "TestUtil.h"

#include <QTemporaryDir>
#include <QTest>

using TestUtil::lines;
using TestUtil::section;

class TestFolderListings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void windowsStyle_data();
    void windowsStyle();
    void realFolder();
    void sameModeTwiceGivesTwoSections();
    void fortyThousandFiles_data();
    void fortyThousandFiles();
    void openFailureIsReported();
    void writeFailureIsReported();

private:
    QString output() const { return m_scratch.filePath(QStringLiteral("out.txt")); }
    QTemporaryDir m_scratch;
};

void TestFolderListings::init()
{
    QVERIFY2(m_scratch.isValid(), qPrintable(m_scratch.errorString()));
    QFile::remove(output());
}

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
    QTest::newRow("names at a drive root") << "c:\\" << QStringList{"boot.ini"} << QStringList{} << "names"
                                           << section("", {"  1. Boot.Ini"});
    QTest::newRow("names are trimmed") << "c:\\d" << QStringList{"  lead.txt "} << QStringList{} << "names"
                                       << section("d", {"  1. Lead.Txt"});
    QTest::newRow("paths at a drive root") << "c:\\" << QStringList{"boot.ini"} << QStringList{} << "paths"
                                           << section("c:\\", {"  1. C:\\Boot.Ini"});
    QTest::newRow("paths") << "c:\\data" << QStringList{"report.doc"} << QStringList{} << "paths"
                           << section("c:\\data", {"  1. C:\\Data\\Report.Doc"});
    QTest::newRow("paths keep inner spaces") << "c:\\d" << QStringList{"  lead.txt "} << QStringList{} << "paths"
                                             << section("c:\\d", {"  1. C:\\D\\  Lead.Txt"});
    QTest::newRow("title never capitalised") << "c:\\MiXeD" << QStringList{"x"} << QStringList{} << "paths"
                                             << section("c:\\MiXeD", {"  1. C:\\Mixed\\X"});
    QTest::newRow("folders at a drive root") << "c:\\" << QStringList{"boot.ini"}
                                             << QStringList{"program files", "windows"} << "folders"
                                             << section("c:\\", {"  1. Program Files", "  2. Windows"});
    QTest::newRow("folders, none") << "c:\\leaf" << QStringList{"a.txt"} << QStringList{} << "folders"
                                   << section("c:\\leaf", {});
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
    for (const QString &name : subfolders)
        tree.add(folder.endsWith(u'\\') ? folder + name : folder + u'\\' + name);
    FakeFileList fileList(tree);
    FakeFolderList dirList(tree, fileList);
    QVERIFY(dirList.SetPath(folder));

    ListingResult result;
    if (mode == u"names")
        result = ListFileNames(output(), dirList, fileList);
    else if (mode == u"paths")
        result = ListFilePaths(output(), dirList, fileList);
    else
        result = ListFolderNames(output(), dirList);
    QVERIFY2(result.ok, qPrintable(result.reason));
    QCOMPARE(TestUtil::readAll(output()), lines(expected));
}

void TestFolderListings::realFolder()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    for (const char *name : {"Track 10.mp3", "track 2.MP3", ".hidden.mp3", "notes.txt"})
        QVERIFY(TestUtil::writeFile(dir.filePath(QString::fromUtf8(name))));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub.mp3")));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Alpha")));

    FolderCache cache;
    DiskFolderList dirList(cache, nullptr);
    DiskFileList fileList(cache, nullptr);
    QVERIFY(dirList.SetPath(dir.path()));
    QVERIFY(fileList.SetPath(dirList.Path()));
    fileList.SetPattern(QStringLiteral("*.mp3"));

    const QString folder = TestUtil::native(dir.path());
    const QString leaf = QFileInfo(dir.path()).fileName();
    const QString cased = Listing::ProperCase(folder);
    QVERIFY(ListFileNames(output(), dirList, fileList).ok);
    QVERIFY(ListFilePaths(output(), dirList, fileList).ok);
    QVERIFY(ListFolderNames(output(), dirList).ok);
    const QStringList expected = section(leaf, {"  1. .Hidden.Mp3", "  2. Track 2.Mp3", "  3. Track 10.Mp3"})
        + section(folder, {"  1. " + cased + QDir::separator() + ".Hidden.Mp3", "  2. " + cased + QDir::separator() + "Track 2.Mp3",
                           "  3. " + cased + QDir::separator() + "Track 10.Mp3"})
        + section(folder, {"  1. Alpha", "  2. Sub.Mp3"});
    QCOMPARE(TestUtil::readAll(output()), lines(expected));
}

void TestFolderListings::sameModeTwiceGivesTwoSections()
{
    FakeTree tree;
    tree.add(QStringLiteral("c:\\a"), {QStringLiteral("x.txt")});
    FakeFileList fileList(tree);
    FakeFolderList dirList(tree, fileList);
    QVERIFY(dirList.SetPath(QStringLiteral("c:\\a")));
    QVERIFY(ListFileNames(output(), dirList, fileList).ok);
    const QByteArray once = TestUtil::readAll(output());
    QVERIFY(ListFileNames(output(), dirList, fileList).ok);
    QCOMPARE(TestUtil::readAll(output()), once + once);
}

void TestFolderListings::fortyThousandFiles_data()
{
    QTest::addColumn<bool>("onDisk");
    QTest::newRow("in memory") << false;
    QTest::newRow("on disk") << true;
}

void TestFolderListings::fortyThousandFiles()
{
    QFETCH(bool, onDisk);
    constexpr int Count = 40000;
    QStringList names;
    for (int i = 1; i <= Count; ++i)
        names.append(QStringLiteral("f%1").arg(i));
    if (!onDisk) {
        FakeTree tree;
        tree.add(QStringLiteral("c:\\big"), names);
        FakeFileList fakeFiles(tree);
        FakeFolderList fakeDir(tree, fakeFiles);
        QVERIFY(fakeDir.SetPath(QStringLiteral("c:\\big")));
        QVERIFY(ListFileNames(output(), fakeDir, fakeFiles).ok);
    } else {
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
        QCOMPARE(fileList.ListCount(), Count);
        QVERIFY(ListFileNames(output(), dirList, fileList).ok);
    }

    const QList<QByteArray> written = TestUtil::readAll(output()).split('\n');
    QCOMPARE(written.size(), Count + 4 + 1); // the split leaves an empty tail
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
    for (const QString &target : {m_scratch.path(), missing}) {
        const ListingResult result = ListFilePaths(target, dirList, fileList);
        QVERIFY(!result.ok);
        QCOMPARE(result.path, target);
        QVERIFY(!result.reason.isEmpty());
    }
    QVERIFY(!QFileInfo::exists(missing));
}

void TestFolderListings::writeFailureIsReported()
{
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full here");
    FakeTree tree;
    tree.add(QStringLiteral("c:\\a"), {QStringLiteral("x.txt")});
    FakeFileList fileList(tree);
    FakeFolderList dirList(tree, fileList);
    QVERIFY(dirList.SetPath(QStringLiteral("c:\\a")));
    const ListingResult result = ListFolderNames(QStringLiteral("/dev/full"), dirList);
    QVERIFY(!result.ok);
    QVERIFY2(result.reason.contains(QStringLiteral("space"), Qt::CaseInsensitive), qPrintable(result.reason));
}

QTEST_GUILESS_MAIN(TestFolderListings)
#include "tst_folderlistings.moc"
