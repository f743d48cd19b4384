// SPDX-License-Identifier: GPL-3.0-or-later
// Random hostile trees, listed by the real lists and walk and by a plain model of the listing
// rules, compared byte for byte: awkward and undecodable names, links into, out of and above
// the tree, loops, dangling links, pipes, sockets and empty folders.
#include "DiskFileList.h"
#include "FolderCache.h"
#include "DiskFolderList.h"
#include "ListingFile.h"
#include "ReferenceRules.h"
#include "TestUtil.h"
#include "TreeListings.h"

#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

#if defined(Q_OS_UNIX)
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace {

#if defined(Q_OS_UNIX)

QString decoded(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

QByteArray identityOf(const QByteArray &path)
{
    struct stat st {};
    if (::stat(path.constData(), &st) != 0)
        return {};
    return QByteArray::number(quint64(st.st_dev)) + ':' + QByteArray::number(quint64(st.st_ino));
}

bool isSameOrBelow(const QByteArray &path, const QByteArray &folder)
{
    return path == folder || path.startsWith(folder + '/');
}

// One line as the listing file holds it: control characters as "?", UTF-8, CR LF.
QByteArray line(const QString &text)
{
    QString shown = text;
    for (QChar &c : shown) {
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F))
            c = u'?';
    }
    return shown.toUtf8() + "\r\n";
}

// The listing rules, applied to the disk with plain system calls.
class Model
{
public:
    Model(bool paths, const QString &pattern) : m_paths(paths), m_pattern(pattern) {}

    QByteArray list(const QByteArray &start)
    {
        char real[PATH_MAX];
        m_roots = {{identityOf(start), ::realpath(start.constData(), real) ? QByteArray(real) : QByteArray()}};
        walk(start, decoded(start));
        return m_out;
    }

private:
    struct Root
    {
        QByteArray identity;
        QByteArray real;
    };

    void walk(const QByteArray &path, const QString &shown)
    {
        QList<std::pair<QString, QByteArray>> folders;
        QStringList files;
        DIR *dir = ::opendir(path.constData());
        if (!dir)
            return;
        while (const dirent *entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name == "." || name == "..")
                continue;
            struct stat st {};
            const bool folder = ::stat((path + '/' + name).constData(), &st) == 0 && S_ISDIR(st.st_mode);
            (folder ? static_cast<void>(folders.append({decoded(name), name})) : files.append(decoded(name)));
        }
        ::closedir(dir);
        // As shown; two names shown alike (they differ in undecodable bytes) by their bytes.
        std::sort(folders.begin(), folders.end(), [](const auto &a, const auto &b) {
            const int order = Reference::compare(a.first, b.first);
            return order != 0 ? order < 0 : a.second < b.second;
        });

        const QByteArray identity = identityOf(path);
        m_chain.insert(identity);
        for (auto it = folders.crbegin(); it != folders.crend(); ++it) {
            const auto &[name, bytes] = *it;
            const QByteArray child = path + '/' + bytes;
            const QByteArray childIdentity = identityOf(child);
            DIR *probe = ::opendir(child.constData());
            if (!probe)
                continue;
            ::closedir(probe);
            const bool covered = m_chain.contains(childIdentity)
                || std::any_of(m_roots.begin(), m_roots.end(), [&](const Root &r) { return r.identity == childIdentity; });
            if (covered)
                continue;
            struct stat st {};
            if (::lstat(child.constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
                char real[PATH_MAX];
                if (!::realpath(child.constData(), real))
                    continue;
                const QByteArray target(real);
                if (std::any_of(m_roots.begin(), m_roots.end(), [&](const Root &r) { return isSameOrBelow(target, r.real); }))
                    continue;
                m_roots.append({childIdentity, target});
            }
            walk(child, shown + u'/' + name);
        }
        m_chain.remove(identity);

        QStringList listed;
        for (const QString &name : files) {
            if (Reference::matches(m_pattern, name))
                listed.append(name);
        }
        if (listed.isEmpty())
            return;
        Reference::sort(listed);
        m_out += line(u' ' + (m_paths ? shown : shown.mid(shown.lastIndexOf(u'/') + 1)));
        m_out += line(u' ' + QString(95, u'-'));
        for (qsizetype k = 0; k < listed.size(); ++k) {
            const QString entry = m_paths ? shown + u'/' + listed[k] : listed[k];
            m_out += line(QStringLiteral(" %1. ").arg(k + 1) + Reference::properCase(entry));
        }
        m_out += line(QStringLiteral(" "));
        m_out += line(u' ' + QString(95, u'-'));
    }

    bool m_paths;
    QString m_pattern;
    QByteArray m_out;
    QSet<QByteArray> m_chain;
    QList<Root> m_roots;
};

// Builds a random tree of awkward entries under `root`: a starting folder and an outside one.
class Generator
{
public:
    Generator(const QByteArray &root, quint32 seed) : m_root(root), m_random(seed) {}

    void build()
    {
        makeFolder(m_root + "/start", 0);
        makeFolder(m_root + "/outside", 1);
        const QList<QByteArray> folders = m_folders;
        for (const QByteArray &folder : folders) {
            for (int n = m_random.bounded(3); n > 0; --n)
                addOddity(folder);
        }
    }

private:
    static QList<QByteArray> pool()
    {
        QList<QByteArray> names;
        for (const char *name : {"a", "A", "b.txt", "B.TXT", "Track 2.mp3", "Track 10.mp3", "07", "7", "  lead",
                                 "trail  ", "x;y", "star*", "q?", ".hidden", "tab\tin", "line\nbreak",
                                 "a head longer than sixteen bytes 9", "a head longer than sixteen bytes 10",
                                 "bad\xff", "bad\xfe", "caf\xe9", "\xe9t\xe9 \xc3", "file\xfe.txt"})
            names.append(name);
        for (const QString &name : {QStringLiteral("ÄRGER.txt"), QStringLiteral("ärger"), QStringLiteral("İstanbul"),
                                    QStringLiteral("istanbul2"), QStringLiteral("\uFEFFbom"), QStringLiteral("bom"),
                                    QStringLiteral("𐐀x.txt"), QStringLiteral("𐐨y"), QStringLiteral("😀.txt"),
                                    QStringLiteral("ａ"), QStringLiteral("ß"), QStringLiteral("Ω"), QStringLiteral("ω")})
            names.append(name.toUtf8());
        return names;
    }

    QByteArray freshName(const QByteArray &folder)
    {
        static const QList<QByteArray> names = pool();
        QSet<QByteArray> &used = m_used[folder];
        for (;;) {
            QByteArray name = names[m_random.bounded(int(names.size()))];
            if (m_random.bounded(4) == 0)
                name += QByteArray::number(m_random.bounded(100));
            if (!used.contains(name)) {
                used.insert(name);
                return name;
            }
        }
    }

    void makeFolder(const QByteArray &path, int depth)
    {
        if (::mkdir(path.constData(), 0755) != 0)
            return;
        m_folders.append(path);
        for (int n = m_random.bounded(5); n > 0; --n)
            ::close(::open((path + '/' + freshName(path)).constData(), O_CREAT | O_WRONLY, 0644));
        if (depth < 4) {
            for (int n = m_random.bounded(4); n > 0; --n)
                makeFolder(path + '/' + freshName(path), depth + 1);
        }
    }

    // An oddity the system will not make is simply not there: the model reads what is.
    static void link(const QByteArray &target, const QByteArray &at)
    {
        if (::symlink(target.constData(), at.constData()) != 0)
            qInfo("no link at %s", at.constData());
    }

    void addOddity(const QByteArray &folder)
    {
        const QByteArray at = folder + '/' + freshName(folder);
        switch (m_random.bounded(7)) {
        case 0: // a link to any folder: inside, outside, above or the folder itself
        case 1:
            link(m_folders[m_random.bounded(int(m_folders.size()))], at);
            break;
        case 2:
            link(m_random.bounded(2) ? m_root : folder, at);
            break;
        case 3: // dangling, or a loop of its own
            link(m_random.bounded(2) ? m_root + "/nowhere" : at, at);
            break;
        case 4:
            ::mkfifo(at.constData(), 0600);
            break;
        case 5:
            if (at.size() < qsizetype(sizeof(sockaddr_un::sun_path))) {
                const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                sockaddr_un address {};
                address.sun_family = AF_UNIX;
                std::memcpy(address.sun_path, at.constData(), at.size());
                ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
                ::close(fd);
            }
            break;
        default:
            ::mkdir(at.constData(), 0755); // empty
        }
    }

    QByteArray m_root;
    QRandomGenerator m_random;
    QList<QByteArray> m_folders;
    QHash<QByteArray, QSet<QByteArray>> m_used;
};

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
        FolderCache::Hold hold(cache);
        TreeWalk walk(dir, files, out);
        paths ? walk.ListTreePaths(dir.Path(), QString()) : walk.ListTreeNames(dir.Path(), QString());
    }
    if (!out.close())
        return "cannot close the output";
    return TestUtil::readAll(output);
}

#endif

} // namespace

class TestRandomTrees : public QObject
{
    Q_OBJECT

private slots:
    void agreeWithTheRules_data();
    void agreeWithTheRules();
};

void TestRandomTrees::agreeWithTheRules_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed = 1; seed <= 40; ++seed)
        QTest::addRow("tree %u", seed) << seed;
}

void TestRandomTrees::agreeWithTheRules()
{
#if defined(Q_OS_UNIX)
    QFETCH(quint32, seed);
    if (QString::fromLocal8Bit("\xff") != QString(QChar::ReplacementCharacter))
        QSKIP("needs a UTF-8 locale");
    QTemporaryDir dir;
    QTemporaryDir output;
    QVERIFY2(dir.isValid() && output.isValid(), "no scratch folders");
    const QByteArray root = QFile::encodeName(dir.path());
    const TestUtil::RemovedAtEnd removed{root};
    Generator(root, seed).build();

    const QStringList patterns{"*.*", "*.TXT;?", "*a*;*1?", QStringLiteral("𐐀*;ä*"), " b* ; *7 "};
    const QString pattern = patterns[seed % patterns.size()];
    for (bool paths : {false, true}) {
        const QByteArray expected = Model(paths, pattern).list(root + "/start");
        const QByteArray written = listReally(dir.filePath(QStringLiteral("start")), paths, pattern,
                                              output.filePath(QStringLiteral("out.txt")));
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
    QSKIP("links, pipes and undecodable names are made with POSIX calls");
#endif
}

QTEST_GUILESS_MAIN(TestRandomTrees)
#include "tst_randomtrees.moc"
