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
#include "DiskTreeSource.h"
#include "TreeListings.h"

#include <QHash>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

#if defined(Q_OS_UNIX)
#include <climits>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace {

#if defined(Q_OS_UNIX)

// On POSIX systems, builds seeded random trees in scratch folders, lists each one twice and
// compares the bytes. Generator makes the entries, Model reads them back from the disk with system
// calls and writes the expected listing, and listReally() drives the real lists and walk into a
// file that is read back. The expected bytes come from the disk, not from Generator's records, so
// an entry that could not be made does no harm. For restored times the order matters: age the
// tree, wait for the clock, list, change, then list again with the same RealLists so that its
// cache is still there.
QString decoded(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

QByteArray identityOf(const struct stat &st)
{
    // Inode numbers are unique only within one file system, so the device goes with them. The
    // colon keeps 1:23 apart from 12:3.
    return QByteArray::number(quint64(st.st_dev)) + ':' + QByteArray::number(quint64(st.st_ino));
}

bool isSameOrBelow(const QByteArray &path, const QByteArray &folder)
{
    // The added slash stops "/t/ab" from counting as below "/t/a".
    return path == folder || path.startsWith(folder + '/');
}

// One line as the listing file holds it: control characters as "?", UTF-8, CR LF.
QByteArray line(const QString &text)
{
    QString shown = text;
    for (QChar &c : shown) {
        // Covers U+0000 to U+001F and U+007F to U+009F. Surrogate halves lie far above, so
        // characters outside the basic plane pass whole; "line\nbreak" becomes "line?break" and
        // stays one line.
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

    // Returns nothing if the start cannot be opened. The result is gathered in m_out, which is not
    // cleared here, so each listing needs a new Model.
    QByteArray list(const QByteArray &start)
    {
        char real[PATH_MAX];
        const int fd = ::open(start.constData(), O_RDONLY | O_DIRECTORY);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0)
            return {};
        // The start is the first root: a link that leads to it or below it is not walked, as that
        // part is listed in its own place.
        m_roots = {{identityOf(st), ::realpath(start.constData(), real) ? QByteArray(real) : QByteArray()}};
        // The model recurses, as the rules read: on a stack that takes any chain of the tests.
        std::unique_ptr<QThread> thread(QThread::create([&] { walk(fd, start, decoded(start), identityOf(st)); }));
        // 256 MiB shared by some 5,000 nested calls leaves about 53 KB for each.
        thread->setStackSize(256u * 1024u * 1024u);
        thread->start();
        // The thread uses fd, st and this object by reference, so it must end before the
        // descriptor is closed and m_out is returned.
        thread->wait();
        ::close(fd);
        return m_out;
    }

private:
    // A folder whose whole tree is listed: the start, or the target of a link that was walked. The
    // identity recognises it by whatever path it is met; the real path tells whether a link's
    // target lies inside it.
    struct Root
    {
        QByteArray identity;
        QByteArray real;
    };

    // Each folder is opened relative to its parent, so that any depth can be read.
    void walk(int fd, const QByteArray &path, const QString &shown, const QByteArray &identity)
    {
        // The shown name serves for sorting and output, the raw bytes for opening. "bad\xff" and
        // "bad\xfe" decode to the same text, so the text could not lead back to the right folder.
        QList<std::pair<QString, QByteArray>> folders;
        QStringList files;
        // closedir() also closes the descriptor the stream was made from. The copy lets fd live on
        // for the fstatat() and openat() calls below, and for the caller, who closes it.
        const int own = ::dup(fd);
        DIR *dir = own < 0 ? nullptr : ::fdopendir(own);
        if (!dir)
            return;
        while (const dirent *entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name == "." || name == "..")
                continue;
            struct stat st {};
            // Links are followed here, so a link to a folder counts as a folder. A dangling link
            // or a link to itself makes fstatat() fail and is listed as a file, as are pipes and
            // sockets.
            const bool folder = ::fstatat(fd, name.constData(), &st, 0) == 0 && S_ISDIR(st.st_mode);
            (folder ? static_cast<void>(folders.append({decoded(name), name})) : files.append(decoded(name)));
        }
        ::closedir(dir);
        // As shown; two names shown alike (they differ in undecodable bytes) by their bytes.
        std::sort(folders.begin(), folders.end(), [](const auto &a, const auto &b) {
            // Without the comparison of bytes, two names that compare equal would come in whatever
            // order std::sort left them.
            const int order = Reference::compare(a.first, b.first);
            return order != 0 ? order < 0 : a.second < b.second;
        });

        // From here to the removal below, this folder counts as an ancestor. The early return
        // above comes before the insertion, so the two stay paired.
        m_chain.insert(identity);
        // Backwards, and before this folder's own files: with subfolders a and b, the tree of b is
        // written first, then that of a, then this folder's block.
        for (auto it = folders.crbegin(); it != folders.crend(); ++it) {
            const auto &[name, bytes] = *it;
            // This path may grow past what the system accepts. It is used only to resolve links;
            // opening goes by descriptor and a single name.
            const QByteArray child = path + '/' + bytes;
            const int childFd = ::openat(fd, bytes.constData(), O_RDONLY | O_DIRECTORY);
            struct stat st {};
            if (childFd < 0)
                continue;
            ::fstat(childFd, &st);
            // Taken now because st is overwritten below with the data of the link itself, while
            // this must be the identity of the folder it leads to.
            const QByteArray childIdentity = identityOf(st);
            // Stops loops and repeats, for real folders as well as links. A link to the parent of
            // the start is walked, but the start met again inside it is a root and is passed over.
            const bool covered = m_chain.contains(childIdentity)
                || std::any_of(m_roots.begin(), m_roots.end(), [&](const Root &r) { return r.identity == childIdentity; });
            bool walked = !covered;
            if (walked && ::fstatat(fd, bytes.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
                char *real = ::realpath(child.constData(), nullptr); // no buffer on the stack of a deep walk
                const QByteArray target = real ? QByteArray(real) : QByteArray();
                std::free(real);
                // A link is walked only if its target is outside each root so far. After a link to
                // "outside" has been walked, a later one to "outside/sub" is skipped. In the other
                // order both are walked, and the check by identity above then leaves out "sub"
                // when it is met within "outside".
                walked = !target.isEmpty()
                    && std::none_of(m_roots.begin(), m_roots.end(), [&](const Root &r) { return isSameOrBelow(target, r.real); });
                if (walked)
                    m_roots.append({childIdentity, target});
            }
            if (walked)
                walk(childFd, child, shown + u'/' + name, childIdentity);
            ::close(childFd);
        }
        // Only ancestors belong in the chain; a folder left in it would be taken for a loop when
        // met again elsewhere.
        m_chain.remove(identity);

        QStringList listed;
        for (const QString &name : files) {
            if (Reference::matches(m_pattern, name))
                listed.append(name);
        }
        // A folder with no matching file gets no heading either, though blocks from below it may
        // have been written already.
        if (listed.isEmpty())
            return;
        Reference::sort(listed);
        // In names mode only the part after the last slash is the heading: "/t/start/a" gives "
        // a".
        m_out += line(u' ' + (m_paths ? shown : shown.mid(shown.lastIndexOf(u'/') + 1)));
        m_out += line(u' ' + QString(95, u'-'));
        for (qsizetype k = 0; k < listed.size(); ++k) {
            const QString entry = m_paths ? shown + u'/' + listed[k] : listed[k];
            // Numbers start at 1 in each folder. The name is joined on after arg() has run, so a
            // "%1" in a name would not be replaced.
            m_out += line(QStringLiteral(" %1. ").arg(k + 1) + Reference::properCase(entry));
        }
        // The closing pair of lines. With the heading and its rule, a block has four fixed lines
        // and one for each file.
        m_out += line(QStringLiteral(" "));
        m_out += line(u' ' + QString(95, u'-'));
    }

    bool m_paths;
    QString m_pattern;
    QByteArray m_out;
    // Identities of the folders from the start down to the one being read.
    QSet<QByteArray> m_chain;
    // Grows with each link walked and is not cut back on the way up, so a link's target stays
    // covered for the rest of the listing.
    QList<Root> m_roots;
};

// Builds a random tree of awkward entries under `root`: a starting folder and an outside one.
class Generator
{
public:
    Generator(const QByteArray &root, quint32 seed) : m_root(root), m_random(seed) {}

    void build()
    {
        // Both trees are complete before the first oddity is added, so a link can lead to any
        // folder of either. "outside" begins at depth 1 and so has one level fewer than "start".
        makeFolder(m_root + "/start", 0);
        makeFolder(m_root + "/outside", 1);
        const QList<QByteArray> folders = m_folders;
        for (const QByteArray &folder : folders) {
            for (int n = m_random.bounded(3); n > 0; --n)
                addOddity(folder);
        }
    }

    // Gives every folder of the tree an old modification time, as a copy that keeps times does.
    void age()
    {
        const int fd = ::open(m_root.constData(), O_RDONLY | O_DIRECTORY);
        ageBelow(fd, ::time(nullptr) - 3600);
        ::close(fd);
    }

    // Changes some folders (a file added or removed, a folder added or removed) and then puts
    // each one's modification time back, as touch -r, rsync -t, cp -p or tar x do.
    void changeAndRestoreTimes()
    {
        for (const QByteArray &folder : m_folders) {
            // About one folder in three is changed.
            if (m_random.bounded(3) != 0)
                continue;
            struct stat before {};
            // An earlier turn of this loop may have removed this folder from its parent.
            if (::lstat(folder.constData(), &before) != 0 || !S_ISDIR(before.st_mode))
                continue;
            switch (m_random.bounded(4)) {
            case 0:
                ::close(::open((folder + '/' + freshName(folder)).constData(), O_CREAT | O_WRONLY, 0644));
                break;
            case 1:
                removeOne(folder, false);
                break;
            case 2: {
                const QByteArray fresh = folder + '/' + freshName(folder);
                // The new folder gets a file, so that it has something to show in the second
                // listing.
                if (::mkdir(fresh.constData(), 0755) == 0)
                    ::close(::open((fresh + '/' + freshName(fresh)).constData(), O_CREAT | O_WRONLY, 0644));
                break;
            }
            default:
                removeOne(folder, true);
            }
            // The access time is left alone and the modification time goes back to what it was.
            // Setting times moves the change time on, which this call cannot put back.
            const timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
            ::utimensat(AT_FDCWD, folder.constData(), times, AT_SYMLINK_NOFOLLOW);
        }
    }

private:
    // Sets the folder's own time first, then goes down. Changing the times of a child does not
    // touch its parent's modification time, so the order does no harm.
    static void ageBelow(int fd, std::time_t when)
    {
        const timespec times[2] = {{0, UTIME_OMIT}, {when, 0}};
        ::futimens(fd, times);
        const int own = ::dup(fd);
        DIR *dir = own < 0 ? nullptr : ::fdopendir(own);
        if (!dir)
            return;
        while (const dirent *entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            struct stat st {};
            // Links are not followed, so the descent cannot loop or leave the tree.
            if (name == "." || name == ".." || ::fstatat(fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
                continue;
            const int child = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
            if (child >= 0) {
                ageBelow(child, when);
                ::close(child);
            }
        }
        ::closedir(dir);
    }

    // Removes a file, or an empty folder, of the folder, if it has one.
    static void removeOne(const QByteArray &folder, bool emptyFolder)
    {
        DIR *dir = ::opendir(folder.constData());
        if (!dir)
            return;
        QByteArray chosen;
        while (const dirent *entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            struct stat st {};
            if (name == "." || name == ".." || ::lstat((folder + '/' + name).constData(), &st) != 0)
                continue;
            // Where a file system counts subfolders as links, two links mean no subfolders, but
            // files may still be inside. rmdir() then refuses, and the folder stays.
            if (emptyFolder ? S_ISDIR(st.st_mode) && st.st_nlink == 2 : S_ISREG(st.st_mode)) {
                chosen = name;
                break;
            }
        }
        ::closedir(dir);
        if (!chosen.isEmpty())
            emptyFolder ? ::rmdir((folder + '/' + chosen).constData()) : ::unlink((folder + '/' + chosen).constData());
    }

    static QList<QByteArray> pool()
    {
        QList<QByteArray> names;
        // Raw bytes, for names that are not valid UTF-8. Among them are pairs that differ only in
        // case, in the number or in an undecodable byte, and names holding pattern characters or
        // control characters.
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

    // Gives a name not yet handed out for this folder. Names are compared as bytes, so "a" and "A"
    // can both occur, and the name of a removed entry does not come back.
    QByteArray freshName(const QByteArray &folder)
    {
        static const QList<QByteArray> names = pool();
        QSet<QByteArray> &used = m_used[folder];
        for (;;) {
            QByteArray name = names[m_random.bounded(int(names.size()))];
            // One draw in four gets a number from 0 to 99, such as "a" becoming "a42", which also
            // keeps the loop from running out of names.
            if (m_random.bounded(4) == 0)
                name += QByteArray::number(m_random.bounded(100));
            if (!used.contains(name)) {
                used.insert(name);
                return name;
            }
        }
    }

    // Makes up to four files and, above depth 4, up to three subfolders. A folder that cannot be
    // made is not recorded and nothing is tried below it.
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
            // m_root holds both trees, so this link leads above the start; the other choice leads
            // straight back to the folder it is in.
            link(m_random.bounded(2) ? m_root : folder, at);
            break;
        case 3: // dangling, or a loop of its own
            link(m_random.bounded(2) ? m_root + "/nowhere" : at, at);
            break;
        case 4:
            ::mkfifo(at.constData(), 0600);
            break;
        case 5:
            // Strictly less, so that at least one zero byte remains after the copied path. With a
            // longer path no entry is made.
            if (at.size() < qsizetype(sizeof(sockaddr_un::sun_path))) {
                // bind() makes the entry on the disk, and it stays there after the descriptor is
                // closed.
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
    // Folders made by makeFolder(), each parent before its children. The empty ones from
    // addOddity() and those added by later changes are not in it.
    QList<QByteArray> m_folders;
    QHash<QByteArray, QSet<QByteArray>> m_used;
};

// The real lists, coupled as the window couples them.
struct RealLists
{
    // Declared first because both lists are built with a reference to it; members are destroyed in
    // reverse order, so it also outlives them.
    FolderCache cache;
    DiskFolderList dir{cache, nullptr};
    DiskFileList files{cache, nullptr};
    RealLists() { files.follow(&dir); }
};

// The lists walked as the window walks them.
QByteArray listReally(RealLists &lists, const QString &start, bool paths, const QString &pattern, const QString &output)
{
    lists.files.SetPattern(pattern);
    // The error texts returned here and below cannot equal a listing, so a failure shows up in the
    // caller's comparison.
    if (!lists.dir.SetPath(start))
        return "cannot open the start";
    QFile::remove(output);
    ListingFile out;
    if (!out.open(output))
        return "cannot open the output";
    {
        // The inner block ends the hold and the walk before the output is closed and read back.
        FolderCache::Hold hold(lists.cache);
        DiskTreeSource source;
        TreeWalk walk(source, out);
        TreeWalk::Filters filters;
        filters.pattern = FilePattern(lists.files.Pattern());
        walk.setFilters(std::move(filters));
        paths ? walk.ListTreePaths(lists.dir.Path()) : walk.ListTreeNames(lists.dir.Path());
    }
    if (!out.close())
        return "cannot close the output";
    return TestUtil::readAll(output);
}

QByteArray listReally(const QString &start, bool paths, const QString &pattern, const QString &output)
{
    // New lists, and so a new cache, for each call: nothing read for one listing is carried into
    // the next.
    RealLists lists;
    return listReally(lists, start, paths, pattern, output);
}

// Says where two listings first differ.
void tellDifference(const QByteArray &written, const QByteArray &expected, const QString &what)
{
    if (written == expected)
        return;
    const QList<QByteArray> a = written.split('\n'), b = expected.split('\n');
    qsizetype at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    // The line is counted from 0. value() gives an empty array when one listing ends before the
    // other.
    qWarning() << what << "first difference at line" << at << "\n written:" << a.value(at) << "\n expected:" << b.value(at);
}

// Waits until the system's coarse clock, which change times come from, has passed the time.
bool waitPast(const timespec &changed)
{
    // At most 1,000 pauses of a millisecond, so about a second or somewhat more before giving up.
    for (int tries = 0; tries < 1000; ++tries) {
        timespec tick {};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &tick);
        // Must be strictly later: a change made within the same tick would get the same change
        // time and could not be told from the state before.
        if (tick.tv_sec > changed.tv_sec || (tick.tv_sec == changed.tv_sec && tick.tv_nsec > changed.tv_nsec))
            return true;
        const timespec pause {0, 1000000};
        ::nanosleep(&pause, nullptr);
    }
    return false;
}

#endif

} // namespace

class TestRandomTrees : public QObject
{
    Q_OBJECT

private slots:
    void agreeWithTheRules_data();
    void agreeWithTheRules();
    void restoredTimesAreSeen_data();
    void restoredTimesAreSeen();
    void deepChainAgrees();
};

void TestRandomTrees::agreeWithTheRules_data()
{
    QTest::addColumn<quint32>("seed");
    // The seed also picks one of five patterns by its remainder, so each pattern gets eight trees.
    for (quint32 seed = 1; seed <= 40; ++seed)
        QTest::addRow("tree %u", seed) << seed;
}

void TestRandomTrees::agreeWithTheRules()
{
#if defined(Q_OS_UNIX)
    QFETCH(quint32, seed);
    // In a UTF-8 locale the byte 0xFF decodes to the replacement character; in Latin-1, for one,
    // it would be a letter, and names would be shown otherwise than decoded() shows them.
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
        // Before QCOMPARE, which leaves the test function when the two differ.
        tellDifference(written, expected, pattern + (paths ? QStringLiteral(" paths") : QStringLiteral(" names")));
        QCOMPARE(written, expected);
    }
#else
    QSKIP("links, pipes and undecodable names are made with POSIX calls");
#endif
}

void TestRandomTrees::restoredTimesAreSeen_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed = 101; seed <= 116; ++seed)
        QTest::addRow("tree %u", seed) << seed;
}

// A tree whose folders kept old times is listed, changed here and there with each changed
// folder's time put back, and listed again by the same lists: the second listing shows the
// tree as it is, not as the first reading had it.
void TestRandomTrees::restoredTimesAreSeen()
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
    Generator tree(root, seed);
    tree.build();
    tree.age();
    struct stat last {};
    QVERIFY(::stat(root.constData(), &last) == 0);
    QVERIFY(waitPast(last.st_ctim)); // the root was aged first: the others since, but no later
    // Even seeds list full paths and odd ones names, eight rows of each.
    const bool paths = seed % 2 == 0;
    const QString start = dir.filePath(QStringLiteral("start"));
    const QString out = output.filePath(QStringLiteral("out.txt"));
    // Used for both listings, so the second one starts with whatever the cache kept from the
    // first.
    RealLists lists;
    QByteArray expected = Model(paths, QStringLiteral("*.*")).list(root + "/start");
    QByteArray written = listReally(lists, start, paths, QStringLiteral("*.*"), out);
    tellDifference(written, expected, QStringLiteral("first listing"));
    QCOMPARE(written, expected);
    tree.changeAndRestoreTimes();
    // Read again from the disk by a new Model, which knows nothing of the first listing.
    expected = Model(paths, QStringLiteral("*.*")).list(root + "/start");
    written = listReally(lists, start, paths, QStringLiteral("*.*"), out);
    tellDifference(written, expected, QStringLiteral("after the changes"));
    QCOMPARE(written, expected);
#else
    QSKIP("folder times set with POSIX calls");
#endif
}

// A chain of 5,000 folders, some of them with names that are not valid UTF-8 and files here
// and there, far past the 4,096 bytes of a path the system takes whole.
void TestRandomTrees::deepChainAgrees()
{
#if defined(Q_OS_UNIX)
    if (QString::fromLocal8Bit("\xff") != QString(QChar::ReplacementCharacter))
        QSKIP("needs a UTF-8 locale");
    TestUtil::DeepTemporaryDir dir;
    QTemporaryDir output;
    QVERIFY2(dir.isValid() && output.isValid(), "no scratch folders");
    // A fixed seed, so each run makes the same chain.
    QRandomGenerator random(5000);
    // Even "d" takes two bytes with its slash, so 5,000 levels come to at least 10,000 bytes of
    // path. None of the names is "side", which would clash with the folder made beside the chain.
    const QList<QByteArray> names{"d", "caf\xe9", "x\xff", "\xc3\xa4", "Zz"};
    int fd = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY);
    QVERIFY(fd >= 0);
    QVERIFY(::mkdirat(fd, "start", 0755) == 0);
    int at = ::openat(fd, "start", O_RDONLY | O_DIRECTORY);
    ::close(fd);
    for (int level = 0; level < 5000 && at >= 0; ++level) {
        if (random.bounded(8) == 0)
            ::close(::openat(at, (names[random.bounded(int(names.size()))] + ".txt").constData(), O_CREAT | O_WRONLY, 0644));
        if (random.bounded(16) == 0)
            ::mkdirat(at, "side", 0755); // an empty folder beside the chain
        const QByteArray next = names[random.bounded(int(names.size()))];
        QVERIFY(::mkdirat(at, next.constData(), 0755) == 0);
        // Each level is made and opened through its parent's descriptor, as the whole path would
        // be refused. The parent is closed right after, so building needs no more than two of
        // these at a time.
        const int below = ::openat(at, next.constData(), O_RDONLY | O_DIRECTORY);
        ::close(at);
        at = below;
    }
    // Catches a level that could not be opened, which ends the loop early.
    QVERIFY(at >= 0);
    QVERIFY(::close(::openat(at, "bottom.txt", O_CREAT | O_WRONLY, 0644)) == 0);
    ::close(at);
    const QByteArray expected = Model(false, QStringLiteral("*.*")).list(QFile::encodeName(dir.path()) + "/start");
    // Shows that the model itself got far down, since two short listings could agree too. About
    // one level in eight has a file, so some 625 blocks of five lines, or 3,125 lines, are
    // expected against the 2,000 asked for.
    QVERIFY(expected.count("\r\n") > 4 * 500);
    const QByteArray written = listReally(dir.filePath(QStringLiteral("start")), false, QStringLiteral("*.*"),
                                          output.filePath(QStringLiteral("out.txt")));
    tellDifference(written, expected, QStringLiteral("deep chain"));
    QCOMPARE(written, expected);
#else
    QSKIP("a chain made relative to its folders with POSIX calls");
#endif
}

QTEST_GUILESS_MAIN(TestRandomTrees)
#include "tst_randomtrees.moc"
