// SPDX-License-Identifier: GPL-3.0-or-later
// Random trees made with Win32 calls, listed by the real lists and walk and by a plain model of
// the listing rules that reads the disk with FindFirstFileW, compared byte for byte: names that
// differ only in case, hidden, system and read-only entries, paths far past 260 characters,
// names in many scripts, some of which the ANSI code page cannot hold. No links: Wine makes
// none.
#include "DiskFileList.h"
#include "DiskTreeSource.h"
#include "DiskFolderList.h"
#include "FolderCache.h"
#include "ListingFile.h"
#include "ReferenceRules.h"
#include "TestUtil.h"
#include "TreeListings.h"

#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#if defined(Q_OS_WIN)
#include <string>
#include <windows.h>
#endif

namespace {

#if defined(Q_OS_WIN)

// The form of a path that lifts the 260-character limit.
std::wstring longForm(const QString &path)
{
    return L"\\\\?\\" + QDir::toNativeSeparators(path).toStdWString();
}

// A name as the system gives it, an initial U+FEFF included (QString::fromWCharArray would take
// it for a byte-order mark and drop it).
QString nameOf(const WIN32_FIND_DATAW &found)
{
    return QString(reinterpret_cast<const QChar *>(found.cFileName), qsizetype(wcslen(found.cFileName)));
}

// One line as the listing file holds it: in the ANSI code page as Windows itself converts,
// CR LF. Windows' names hold no control characters.
QByteArray line(const QString &text)
{
    const auto *wide = reinterpret_cast<const wchar_t *>(text.utf16());
    const int size = WideCharToMultiByte(CP_ACP, 0, wide, int(text.size()), nullptr, 0, nullptr, nullptr);
    QByteArray bytes(size, Qt::Uninitialized);
    WideCharToMultiByte(CP_ACP, 0, wide, int(text.size()), bytes.data(), size, nullptr, nullptr);
    return bytes + "\r\n";
}

// The listing rules, applied to the disk as FindFirstFileW shows it.
class Model
{
public:
    Model(bool paths, const QString &pattern) : m_paths(paths), m_pattern(pattern) {}

    QByteArray list(const QString &start)
    {
        walk(start);
        return m_out;
    }

private:
    void walk(const QString &shown)
    {
        QStringList folders, files;
        WIN32_FIND_DATAW found{};
        const HANDLE search = FindFirstFileW((longForm(shown) + L"\\*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            return;
        do {
            const QString name = nameOf(found);
            if (name == u"." || name == u"..")
                continue;
            ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? folders : files).append(name);
        } while (FindNextFileW(search, &found));
        FindClose(search);

        // Last subfolder first, each folder after everything below it.
        Reference::sort(folders);
        for (auto it = folders.crbegin(); it != folders.crend(); ++it)
            walk(shown + u'\\' + *it);

        QStringList listed;
        for (const QString &name : files) {
            if (Reference::matches(m_pattern, name))
                listed.append(name);
        }
        if (listed.isEmpty())
            return;
        Reference::sort(listed);
        m_out += line(u' ' + (m_paths ? shown : shown.mid(shown.lastIndexOf(u'\\') + 1)));
        m_out += line(u' ' + QString(95, u'-'));
        for (qsizetype k = 0; k < listed.size(); ++k) {
            const QString entry = m_paths ? shown + u'\\' + listed[k] : listed[k];
            m_out += line(QStringLiteral(" %1. ").arg(k + 1) + Reference::properCase(entry));
        }
        m_out += line(QStringLiteral(" "));
        m_out += line(u' ' + QString(95, u'-'));
    }

    bool m_paths;
    QString m_pattern;
    QByteArray m_out;
};

// Builds a random tree of awkward entries with Win32 calls, every path in its long form.
class Generator
{
public:
    Generator(const QString &start, quint32 seed) : m_start(start), m_random(seed) {}

    void build()
    {
        makeFolder(m_start, 0);
        // A chain far past 260 characters, with files along it.
        QString deep = m_folders[m_random.bounded(int(m_folders.size()))];
        const QString part = QStringLiteral("a folder name of sixty characters or so, to go deep fast ");
        for (int depth = 0; depth < 6; ++depth) {
            deep += u'\\' + part + QString::number(depth);
            if (!CreateDirectoryW(longForm(deep).c_str(), nullptr))
                break;
            makeFile(deep + u'\\' + freshName());
        }
    }

private:
    static QStringList pool()
    {
        return {QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("b.txt"), QStringLiteral("B.TXT"),
                QStringLiteral("Track 2.mp3"), QStringLiteral("Track 10.mp3"), QStringLiteral("07"), QStringLiteral("7"),
                QStringLiteral("  lead"), QStringLiteral("x;y"), QStringLiteral("q$ #1"), QStringLiteral(".hidden"),
                QStringLiteral("a head longer than sixteen bytes 9"), QStringLiteral("a head longer than sixteen bytes 10"),
                QStringLiteral("ÄRGER.txt"), QStringLiteral("ärger"), QStringLiteral("İstanbul"), QStringLiteral("istanbul2"),
                QStringLiteral("ı.txt"), QStringLiteral("\uFEFFbom"), QStringLiteral("bom"), QStringLiteral("𐐀x.txt"),
                QStringLiteral("𐐨y"), QStringLiteral("😀.txt"), QStringLiteral("ａ"), QStringLiteral("ß"), QStringLiteral("SS"),
                QStringLiteral("Ω"), QStringLiteral("ω"), QStringLiteral("日本.txt"), QStringLiteral("Ελληνικά.TXT"),
                QStringLiteral("ǅemal"), QStringLiteral("ǆ"), QStringLiteral("ﬃ.txt"), QStringLiteral("€uro"),
                QStringLiteral("Œuvre.DAT"), QStringLiteral("naïve"), QStringLiteral("Ñ"), QStringLiteral("кириллица.mp3"),
                QStringLiteral("שלום"), QStringLiteral("مرحبا.txt"), QStringLiteral("한국어"), QStringLiteral("ไทย.txt")};
    }

    QString freshName()
    {
        static const QStringList names = pool();
        QString name = names[m_random.bounded(int(names.size()))];
        if (m_random.bounded(4) == 0)
            name += QString::number(m_random.bounded(100));
        return name;
    }

    // Hidden, system or read-only, now and then: the lists show them all.
    void markRandomly(const QString &path)
    {
        static const DWORD marks[] = {FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM,
                                      FILE_ATTRIBUTE_READONLY};
        if (m_random.bounded(3) == 0) {
            const DWORD now = GetFileAttributesW(longForm(path).c_str());
            SetFileAttributesW(longForm(path).c_str(), (now & ~FILE_ATTRIBUTE_NORMAL) | marks[m_random.bounded(4)]);
        }
    }

    // A name taken already, in any case, is simply not made again: the model reads what is.
    void makeFile(const QString &path)
    {
        const HANDLE file = CreateFileW(longForm(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return;
        CloseHandle(file);
        markRandomly(path);
    }

    void makeFolder(const QString &path, int depth)
    {
        if (!CreateDirectoryW(longForm(path).c_str(), nullptr))
            return;
        m_folders.append(path);
        for (int n = m_random.bounded(6); n > 0; --n)
            makeFile(path + u'\\' + freshName());
        if (depth < 4) {
            for (int n = m_random.bounded(4); n > 0; --n)
                makeFolder(path + u'\\' + freshName(), depth + 1);
        }
        if (depth > 0)
            markRandomly(path);
    }

    QString m_start;
    QRandomGenerator m_random;
    QStringList m_folders;
};

// Read-only entries cannot be removed until they are writable again.
void removeTree(const QString &path)
{
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((longForm(path) + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const QString name = nameOf(found);
            if (name == u"." || name == u"..")
                continue;
            const QString child = path + u'\\' + name;
            SetFileAttributesW(longForm(child).c_str(), FILE_ATTRIBUTE_NORMAL);
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                removeTree(child);
            else
                DeleteFileW(longForm(child).c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    SetFileAttributesW(longForm(path).c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryW(longForm(path).c_str());
}

// The real lists, coupled as the window couples them, walked as the window walks.
QByteArray listReally(const QString &start, bool paths, const QString &pattern, const QString &output)
{
    FolderCache cache;
    DiskFolderList dir(cache, nullptr);
    DiskFileList files(cache, nullptr);
    files.follow(&dir);
    files.SetPattern(pattern);
    if (!dir.SetPath(start))
        return "cannot open the start";
    QFile::remove(output);
    ListingFile out;
    if (!out.open(output))
        return "cannot open the output";
    {
        DiskTreeSource source;
        TreeWalk walk(source, out);
        TreeWalk::Filters filters;
        filters.pattern = FilePattern(files.Pattern());
        walk.setFilters(std::move(filters));
        paths ? walk.ListTreePaths(dir.Path()) : walk.ListTreeNames(dir.Path());
    }
    if (!out.close())
        return "cannot close the output";
    return TestUtil::readAll(output);
}

#endif

} // namespace

class TestRandomTreesWindows : public QObject
{
    Q_OBJECT

private slots:
    void agreeWithTheRules_data();
    void agreeWithTheRules();
};

void TestRandomTreesWindows::agreeWithTheRules_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed = 1; seed <= 40; ++seed)
        QTest::addRow("tree %u", seed) << seed;
}

void TestRandomTreesWindows::agreeWithTheRules()
{
#if defined(Q_OS_WIN)
    QFETCH(quint32, seed);
    QTemporaryDir dir;
    QTemporaryDir output;
    QVERIFY2(dir.isValid() && output.isValid(), "no scratch folders");
    const QString start = TestUtil::native(dir.filePath(QStringLiteral("start")));
    const auto removed = qScopeGuard([&] { removeTree(start); });
    Generator(start, seed).build();

    const QStringList patterns{"*.*", "*.TXT;?", "*a*;*1?", QStringLiteral("𐐀*;ä*"), " b* ; *7 ", QStringLiteral("*.txt;ω*;ß")};
    const QString pattern = patterns[seed % patterns.size()];
    for (bool paths : {false, true}) {
        const QByteArray expected = Model(paths, pattern).list(start);
        const QByteArray written = listReally(start, paths, pattern, output.filePath(QStringLiteral("out.txt")));
        if (written != expected) {
            const QList<QByteArray> a = written.split('\n'), b = expected.split('\n');
            qsizetype at = 0;
            while (at < a.size() && at < b.size() && a[at] == b[at])
                ++at;
            qWarning() << "pattern" << pattern << (paths ? "paths" : "names") << "first difference at line" << at
                       << "\n written:" << a.value(at) << "\n expected:" << b.value(at);
        }
        QCOMPARE(written, expected);
    }
#else
    QSKIP("the trees are made with Win32 calls; tst_randomtrees makes them elsewhere");
#endif
}

QTEST_GUILESS_MAIN(TestRandomTreesWindows)
#include "tst_randomtrees_windows.moc"
