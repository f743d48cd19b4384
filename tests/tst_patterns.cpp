// SPDX-License-Identifier: GPL-3.0-or-later
// Patterns over real names that are not valid UTF-8: --pattern and --exclude, given as bytes on
// the command line, match each such byte as any other character matches itself.
#include "DiskFileList.h"
#include "DiskFolderList.h"
#include "FilePattern.h"
#include "FolderCache.h"
#include "ListingChoice.h"
#include "ListingFilters.h"
#include "TestUtil.h"

#include <QTest>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

using Names = QList<QByteArray>;

// The names of a folder, as the system stores them: "caf\xE9" and "caf\xE8" are Latin-1,
// "d\xC3\xA9" is the same word in UTF-8.
const Names Files = {"d\xE9j\xE0.mp3", "d\xC3\xA9j\xC3\xA0.mp3", "caf\xE9.txt", "caf\xE8.txt", "CAF\xE9.TXT", "plain.txt"};
const Names Folders = {"caf\xE9", "caf\xE8", "d\xC3\xA9j\xC3\xA0"};

struct DiskLists
{
    FolderCache cache;
    DiskFolderList dir{cache, nullptr};
    DiskFileList files{cache, nullptr};
    DiskLists() { files.follow(&dir); }
};

// The system's names of a list's entries, sorted.
template<typename List>
Names rawNames(const List &list)
{
    Names names;
    for (qsizetype i = 0; i < list.ListCount(); ++i)
        names.append(list.RawName(i));
    std::sort(names.begin(), names.end());
    return names;
}

Names rawNames(const ListedEntries &entries)
{
    Names names;
    for (qsizetype k = 0; k < entries.count(); ++k)
        names.append(entries.bytes(k).toByteArray());
    std::sort(names.begin(), names.end());
    return names;
}

QString argument(const QByteArray &bytes)
{
    return DiskFolderList::fromBytes(bytes); // as the command line takes its arguments
}

} // namespace

class TestPatterns : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void patternOfBytes_data();
    void patternOfBytes();
    void excludedByBytes_data();
    void excludedByBytes();
    void treePatternOfBytes_data() { patternOfBytes_data(); }
    void treePatternOfBytes();
    void treeExcludedByBytes_data() { excludedByBytes_data(); }
    void treeExcludedByBytes();

private:
    Names treePaths(const QString &pattern, const ListingFilters &filters);

    QTemporaryDir m_dir;
    QByteArray m_root;
};

void TestPatterns::initTestCase()
{
#if defined(Q_OS_UNIX)
    QVERIFY2(m_dir.isValid(), qPrintable(m_dir.errorString()));
    m_root = QFile::encodeName(m_dir.path()) + "/t";
    QVERIFY(::mkdir(m_root.constData(), 0755) == 0);
    for (const QByteArray &name : Files)
        QVERIFY2(::close(::open((m_root + '/' + name).constData(), O_CREAT | O_WRONLY, 0644)) == 0, name.constData());
    for (const QByteArray &name : Folders) {
        QVERIFY2(::mkdir((m_root + '/' + name).constData(), 0755) == 0, name.constData());
        QVERIFY(::close(::open((m_root + '/' + name + "/in.txt").constData(), O_CREAT | O_WRONLY, 0644)) == 0);
    }
#else
    QSKIP("names that are not valid UTF-8 are POSIX names");
#endif
}

// QTemporaryDir cannot remove names that are not valid in the locale's encoding.
void TestPatterns::cleanupTestCase()
{
#if defined(Q_OS_UNIX)
    TestUtil::removeTree(m_root);
#endif
}

void TestPatterns::patternOfBytes_data()
{
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<Names>("matched");
    QTest::newRow("a byte, then a star") << QByteArray("d\xE9*") << Names{"d\xE9j\xE0.mp3"};
    QTest::newRow("the whole name, any case") << QByteArray("caf\xE9.txt") << Names{"caf\xE9.txt", "CAF\xE9.TXT"};
    QTest::newRow("a byte within stars") << QByteArray("*\xE0*") << Names{"d\xE9j\xE0.mp3"};
    QTest::newRow("a byte is one character") << QByteArray("caf?.txt") << Names{"caf\xE8.txt", "caf\xE9.txt", "CAF\xE9.TXT"};
    QTest::newRow("UTF-8 is not the byte") << QByteArray("d\xC3\xA9*") << Names{"d\xC3\xA9j\xC3\xA0.mp3"};
    // What the window shows for such a byte, copied into a pattern, matches what it shows.
    QTest::newRow("U+FFFD, as shown") << QByteArray("caf\xEF\xBF\xBD.txt") << Names{"caf\xE8.txt", "caf\xE9.txt", "CAF\xE9.TXT"};
    QTest::newRow("several parts") << QByteArray("d\xE9*;plain.*") << Names{"d\xE9j\xE0.mp3", "plain.txt"};
}

void TestPatterns::patternOfBytes()
{
    QFETCH(QByteArray, pattern);
    QFETCH(Names, matched);
    DiskLists lists;
    lists.files.SetPattern(argument(pattern));
    QVERIFY(lists.dir.SetPath(argument(m_root)));
    std::sort(matched.begin(), matched.end());
    QCOMPARE(rawNames(lists.files), matched);
}

void TestPatterns::excludedByBytes_data()
{
    QTest::addColumn<QByteArray>("excluded");
    QTest::addColumn<Names>("files");
    QTest::addColumn<Names>("folders");
    QTest::newRow("a folder and the files of its name") << QByteArray("caf\xE9*") << Names{"caf\xE8.txt", "d\xC3\xA9j\xC3\xA0.mp3", "d\xE9j\xE0.mp3", "plain.txt"}
                                                       << Names{"caf\xE8", "d\xC3\xA9j\xC3\xA0"};
    QTest::newRow("UTF-8 leaves the byte") << QByteArray("d\xC3\xA9*") << Names{"CAF\xE9.TXT", "caf\xE8.txt", "caf\xE9.txt", "d\xE9j\xE0.mp3", "plain.txt"}
                                           << Names{"caf\xE8", "caf\xE9"};
}

void TestPatterns::excludedByBytes()
{
    QFETCH(QByteArray, excluded);
    QFETCH(Names, files);
    QFETCH(Names, folders);
    DiskLists lists;
    ListingFilters filters;
    filters.excluded = FilePattern(argument(excluded));
    filters.excluding = true;
    QVERIFY(lists.dir.SetPath(argument(m_root)));
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    QCOMPARE(rawNames(*filters.withoutExcluded(lists.files.Entries())), files);
    QCOMPARE(rawNames(*filters.withoutExcluded(lists.dir.Entries())), folders);
}

// The paths a tree listing of the folder gives, below the folder, as the system stores them.
Names TestPatterns::treePaths(const QString &pattern, const ListingFilters &filters)
{
    const QString output = m_dir.filePath(QStringLiteral("lines"));
    QFile::remove(output);
    DiskLists lists;
    lists.files.SetPattern(pattern);
    if (!lists.dir.SetPath(argument(m_root)))
        return {};
    Listing::Choice choice{Listing::Mode::Paths, true, Listing::Format::Lines};
    choice.filters = filters;
    if (!Listing::writeListing(output, choice, lists.dir, lists.files).ok)
        return {};
    Names paths = TestUtil::readAll(output).split('\n');
    paths.removeAll(QByteArray());
    for (QByteArray &path : paths)
        path.remove(0, m_root.size() + 1);
    std::sort(paths.begin(), paths.end());
    return paths;
}

// A tree listing takes the same files as the file list, by the same pattern.
void TestPatterns::treePatternOfBytes()
{
    QFETCH(QByteArray, pattern);
    QFETCH(Names, matched);
    std::sort(matched.begin(), matched.end());
    QCOMPARE(treePaths(argument(pattern), {}), matched);
}

// And it leaves out the same files and folders, with what is in them.
void TestPatterns::treeExcludedByBytes()
{
    QFETCH(QByteArray, excluded);
    QFETCH(Names, files);
    QFETCH(Names, folders);
    ListingFilters filters;
    filters.excluded = FilePattern(argument(excluded));
    filters.excluding = true;
    Names expected = files;
    for (const QByteArray &folder : folders)
        expected.append(folder + "/in.txt");
    std::sort(expected.begin(), expected.end());
    QCOMPARE(treePaths(QStringLiteral("*.*"), filters), expected);
}

QTEST_GUILESS_MAIN(TestPatterns)
#include "tst_patterns.moc"
