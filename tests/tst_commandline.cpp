// SPDX-License-Identifier: GPL-3.0-or-later
// varmeno --list: the program itself run with no display, compared byte for byte with what the
// window writes for the same choices and a close; exit statuses, Ctrl+C, the progress line;
// the arguments checked before any window; the options scripts reach for.
#include "AnsweringSaveDialog.h"
#include "DiskFolderList.h"
#include "Form1.h"
#include "ListingText.h"
#include "TestUtil.h"
#include "Version.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

#if defined(Q_OS_UNIX)
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

struct Run
{
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Beside the tests in the Windows build, in its own folder elsewhere.
QString program()
{
    const QDir tests(QCoreApplication::applicationDirPath());
#if defined(Q_OS_WIN)
    return tests.filePath(QStringLiteral("varmeno.exe"));
#else
    return tests.filePath(QStringLiteral("../app/varmeno"));
#endif
}

// With no display of any kind: a listing from a script must not need one.
QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    return environment;
}

Run varmeno(const QStringList &arguments, const QProcessEnvironment &environment = withoutDisplay())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program(), arguments);
    Run run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.status = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

QByteArray footer()
{
    return TestUtil::lines({Listing::programLine(), Listing::creditLine(), TestUtil::rule()});
}

#if defined(Q_OS_UNIX)
// Enough folders and lines that a walk is still going when its first lines reach a pipe.
void makeBigTree(const QTemporaryDir &big)
{
    QVERIFY(big.isValid());
    for (int f = 0; f < 300; ++f) {
        for (int k = 0; k < 20; ++k)
            QVERIFY(TestUtil::writeFile(big.filePath(QStringLiteral("folder %1/a rather long file name %2.dat").arg(f).arg(k))));
    }
}

// A file named by its bytes, which need not be valid in the locale's encoding.
bool makeRawFile(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    return fd >= 0 && ::close(fd) == 0;
}

// Runs as root drop to an unprivileged user for the command: root reads every folder.
QStringList asUnprivileged(const QStringList &command)
{
    if (::geteuid() != 0)
        return command;
    return QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                       QStringLiteral("--clear-groups")}
        + command;
}

Run runCommand(const QStringList &command)
{
    QProcess process;
    process.setProcessEnvironment(withoutDisplay());
    process.start(command.first(), command.mid(1));
    Run run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.status = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}
#endif

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void sameBytesAsTheWindow_data();
    void sameBytesAsTheWindow();
    void standardOutput();
    void folderArgumentKeepsItsBytes();
    void exitStatus_data();
    void exitStatus();
    void writeFailureOnStandardOutput();
    void interruptKeepsWhatWasListed_data();
    void interruptKeepsWhatWasListed();
    void progressOnlyOnATerminal();
    void unreadableFoldersNamed_data();
    void unreadableFoldersNamed();
    void readerLeaves_data();
    void readerLeaves();
    void beforeAnyWindow_data();
    void beforeAnyWindow();
    void inventoryOptions_data();
    void inventoryOptions();
    void excludedAsIfAbsent();
    void maxDepthOnADeepChain();
    void windowIsAProgramOfItsOwn();
    void noGuiLibraries_data();
    void noGuiLibraries();
    void optionsDocumented();

private:
    QString music() const { return m_tree->filePath(QStringLiteral("music")); }
    QTemporaryDir *m_tree = nullptr;
    QTemporaryDir *m_out = nullptr;
};

void TestCommandLine::init()
{
    m_tree = new QTemporaryDir;
    m_out = new QTemporaryDir;
    QVERIFY2(m_tree->isValid() && m_out->isValid(), "no scratch folders");
    for (const char *name : {"music/Intro.mp3", "music/b SIDE.MP3", "music/cover.jpg", "music/live/one.mp3",
                             "music/live/two.mp3", "music/live/three.mp3", "music/demos/x.txt", "music/old/a,b.mp3",
                             "music/old/b.mp3"})
        QVERIFY(TestUtil::writeFile(m_tree->filePath(QString::fromUtf8(name)), name));
}

void TestCommandLine::cleanup()
{
    delete m_tree;
    delete m_out;
}

void TestCommandLine::sameBytesAsTheWindow_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("tree");
    QTest::addColumn<QString>("pattern"); // empty: the window's first
    QTest::addColumn<QString>("fileName");
    QTest::newRow("names") << "names" << false << "" << "list.txt";
    QTest::newRow("paths, *.mp3") << "paths" << false << " *.mp3" << "list.txt";
    QTest::newRow("folders") << "folders" << false << "" << "list.txt";
    QTest::newRow("names, tree, *.mp3") << "names" << true << " *.mp3" << "list.txt";
    QTest::newRow("paths, tree") << "paths" << true << "" << "list.txt";
    QTest::newRow("paths, tree, csv") << "paths" << true << "" << "list.csv";
    QTest::newRow("names, *.mp3, csv") << "names" << false << " *.mp3" << "List.CSV";
    QTest::newRow("folders, jsonl") << "folders" << false << "" << "list.jsonl";
    QTest::newRow("names, tree, jsonl") << "names" << true << "" << "list.jsonl";
}

// One listing through the window and a close, against the same from the command line, both
// appended to a file that holds something already.
void TestCommandLine::sameBytesAsTheWindow()
{
    QFETCH(QString, mode);
    QFETCH(bool, tree);
    QFETCH(QString, pattern);
    QFETCH(QString, fileName);
    const QByteArray earlier = "earlier text\r\n";
    const QString byWindow = m_out->filePath(QStringLiteral("window/") + fileName);
    const QString byCommand = m_out->filePath(QStringLiteral("command/") + fileName);
    QVERIFY(TestUtil::writeFile(byWindow, earlier) && TestUtil::writeFile(byCommand, earlier));

    {
        AnsweringSaveDialog dialog(byWindow);
        Form1 form(&dialog);
        form.setWarningSink([](const QString &text) { QFAIL(qPrintable(text)); });
        form.show();
        QVERIFY(form.folderList().SetPath(music()));
        const Form1::Controls &ui = form.controls();
        (mode == u"names" ? ui.Option1 : mode == u"paths" ? ui.Option2 : ui.Option3)->click();
        if (tree)
            ui.Check1->click();
        if (!pattern.isEmpty()) {
            ui.Combo1->setCurrentIndex(ui.Combo1->findText(pattern));
            emit ui.Combo1->textActivated(ui.Combo1->currentText());
        }
        form.Command1_Click();
        form.close();
    }
    QStringList arguments = {QStringLiteral("--list"), mode, QStringLiteral("--output"), byCommand};
    if (tree)
        arguments << QStringLiteral("--tree");
    if (!pattern.isEmpty())
        arguments << QStringLiteral("--pattern") << pattern;
    const Run run = varmeno(arguments << music());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.out, QByteArray());
    const QByteArray written = TestUtil::readAll(byCommand);
    QCOMPARE(written, TestUtil::readAll(byWindow));
    QVERIFY(written.size() > earlier.size() + (fileName.endsWith(u".txt") ? footer().size() : 0));
    QVERIFY(written.startsWith(earlier));
    QCOMPARE(written.endsWith(footer()), fileName.endsWith(u".txt"));
}

// Standard output takes the same bytes as a file; rows there have their header, no mark.
void TestCommandLine::standardOutput()
{
    const QString file = m_out->filePath(QStringLiteral("tree.txt"));
    Run run = varmeno({QStringLiteral("--list=paths"), QStringLiteral("--tree"), QStringLiteral("--output=") + file, music()});
    QCOMPARE(run.status, 0);
    run = varmeno({QStringLiteral("--list"), QStringLiteral("paths"), QStringLiteral("--tree"), music()});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, TestUtil::readAll(file));

    run = varmeno({QStringLiteral("--list"), QStringLiteral("names"), QStringLiteral("--format"), QStringLiteral("csv"), music()});
    QCOMPARE(run.status, 0);
    QVERIFY(run.out.startsWith("folder,number,name,"));
    QCOMPARE(run.out.count("\r\n"), 4); // the header and three files
    // --format wins over the file's name.
    const QString named = m_out->filePath(QStringLiteral("really text.csv"));
    run = varmeno({QStringLiteral("--list"), QStringLiteral("folders"), QStringLiteral("--format"), QStringLiteral("text"),
                   QStringLiteral("--output"), named, music()});
    QCOMPARE(run.status, 0);
    QVERIFY(TestUtil::readAll(named).endsWith(footer()));

    // "-" is standard output, as scripts write it: no file of that name is made.
    QProcess dashed;
    dashed.setProcessEnvironment(withoutDisplay());
    dashed.setWorkingDirectory(m_out->path());
    dashed.start(program(), {QStringLiteral("--list"), QStringLiteral("paths"), QStringLiteral("--tree"),
                             QStringLiteral("--output"), QStringLiteral("-"), music()});
    QVERIFY(dashed.waitForFinished(60000));
    QCOMPARE(dashed.exitCode(), 0);
    QCOMPARE(dashed.readAllStandardOutput(), TestUtil::readAll(file));
    QVERIFY(!QFileInfo::exists(m_out->filePath(QStringLiteral("-"))));
}

// A FOLDER whose name is not valid UTF-8 is opened under its own bytes, shown with U+FFFD.
void TestCommandLine::folderArgumentKeepsItsBytes()
{
#if defined(Q_OS_UNIX)
    const QByteArray folder = QFile::encodeName(m_out->path()) + "/caf\xe9";
    const TestUtil::RemovedAtEnd removed{folder};
    QVERIFY(::mkdir(folder.constData(), 0755) == 0);
    QVERIFY(::close(::open((folder + "/a.txt").constData(), O_CREAT | O_WRONLY, 0644)) == 0);
    // QProcess passes text; the shell makes the byte.
    QProcess process;
    process.setProcessEnvironment(withoutDisplay());
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exec \"$0\" --list names --tree \"$1/caf$(printf '\\351')\""),
                                             program(), m_out->path()});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(process.readAllStandardOutput(), TestUtil::lines(TestUtil::section(QStringLiteral("caf\uFFFD"), {" 1. A.Txt"})) + footer());
#else
    QSKIP("names as bytes are POSIX");
#endif
}

void TestCommandLine::exitStatus_data()
{
    QTest::addColumn<QStringList>("arguments"); // "TREE" and "OUT/..." stand for the scratch folders
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("told");
    const QString help = QStringLiteral("Try 'varmeno --help'");
    QTest::newRow("no --list") << QStringList{"--tree", "TREE"} << 2 << help;
    QTest::newRow("unknown mode") << QStringList{"--list", "files", "TREE"} << 2 << "--list takes names, paths or folders";
    QTest::newRow("unknown option") << QStringList{"--list", "names", "--recursive", "TREE"} << 2 << "unknown option '--recursive'";
    QTest::newRow("no value") << QStringList{"TREE", "--list", "names", "--output"} << 2 << "--output needs a value";
    QTest::newRow("unknown format") << QStringList{"--list", "names", "--format", "xml", "TREE"} << 2 << "--format takes";
    QTest::newRow("folders, tree") << QStringList{"--list", "folders", "--tree", "TREE"} << 2 << "--tree";
    QTest::newRow("folders, pattern") << QStringList{"--list", "folders", "--pattern", "*.mp3", "TREE"} << 2 << "--pattern";
    QTest::newRow("no folder") << QStringList{"--list", "names", "--output", "OUT/l.txt"} << 2 << "a FOLDER";
    QTest::newRow("two folders") << QStringList{"--list", "names", "TREE", "TREE"} << 2 << "one FOLDER";
    QTest::newRow("--max-depth without --tree") << QStringList{"--list", "paths", "--max-depth", "1", "TREE"} << 2
                                                << "--max-depth limits --tree";
    QTest::newRow("--max-depth below 0") << QStringList{"--list", "paths", "--tree", "--max-depth=-1", "TREE"} << 2
                                         << "--max-depth takes a number";
    QTest::newRow("--max-depth not a number") << QStringList{"--list", "paths", "--tree", "--max-depth", "all", "TREE"}
                                              << 2 << "not 'all'";
    QTest::newRow("--exclude empty") << QStringList{"--list", "paths", "--exclude", " ; ", "TREE"} << 2
                                     << "--exclude needs a pattern";
    QTest::newRow("-0 with csv") << QStringList{"--list", "paths", "-0", "--format", "csv", "TREE"} << 2 << "-0";
    QTest::newRow("two formats") << QStringList{"--list", "paths", "--format", "lines", "--format=jsonl", "TREE"} << 2
                                 << "one --format only";
    QTest::newRow("unknown option, --list") << QStringList{"--list", "names", "-x", "TREE"} << 2 << "unknown option '-x'";
    QTest::newRow("folder gone") << QStringList{"--list", "names", "--output", "OUT/l.txt", "TREE/none"} << 1
                                 << "cannot open folder";
    QTest::newRow("a file for a folder") << QStringList{"--list", "names", "--output", "OUT/l.txt", "TREE/Intro.mp3"} << 1
                                         << "cannot open folder";
    QTest::newRow("output cannot be made") << QStringList{"--list", "names", "--output", "OUT/no/l.txt", "TREE"} << 1
                                           << "cannot write file OUT/no/l.txt: ";
    QTest::newRow("written") << QStringList{"--list", "names", "--output", "OUT/l.txt", "--", "TREE"} << 0 << "";
}

// A usage error is one line and a pointer to --help; a failure names what failed and why.
void TestCommandLine::exitStatus()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, told);
    const QString out = QDir::toNativeSeparators(m_out->path());
    for (QString &argument : arguments)
        argument.replace(QStringLiteral("TREE"), music()).replace(QStringLiteral("OUT/"), m_out->path() + u'/');
    told.replace(QStringLiteral("OUT/"), out + QDir::separator());
#if defined(Q_OS_WIN)
    told.replace(u'/', u'\\');
#endif
    const Run run = varmeno(arguments);
    QCOMPARE(run.status, status);
    QCOMPARE(run.out, QByteArray());
    const QString err = QString::fromLocal8Bit(run.err);
    QVERIFY2(err.contains(told), qPrintable(err));
    if (status == 2)
        QCOMPARE(err.count(u'\n'), 2);
    else if (status == 1)
        QVERIFY2(err.startsWith(u"varmeno: ") && err.count(u'\n') == 1, qPrintable(err));
    QCOMPARE(QFileInfo::exists(m_out->filePath(QStringLiteral("l.txt"))), status == 0);
}

void TestCommandLine::writeFailureOnStandardOutput()
{
#if defined(Q_OS_UNIX)
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full");
    QProcess process;
    process.setProcessEnvironment(withoutDisplay());
    process.setStandardOutputFile(QStringLiteral("/dev/full"));
    process.start(program(), {QStringLiteral("--list"), QStringLiteral("paths"), QStringLiteral("--tree"), music()});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 1);
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    QVERIFY2(err.contains(u"could not be written to standard output: No space left on device."), qPrintable(err));
#else
    QSKIP("/dev/full is POSIX");
#endif
}

void TestCommandLine::interruptKeepsWhatWasListed_data()
{
    QTest::addColumn<int>("deliveries");
    QTest::addColumn<int>("apartMs");
    QTest::addColumn<bool>("endsAtOnce");
    QTest::newRow("once") << 1 << 0 << false;
    // timeout -s INT and some shells deliver one request to the process and to its group. Apart
    // by a little, so that the system does not merge the two into one.
    QTest::newRow("twice at once") << 2 << 50 << false;
    QTest::newRow("again a while later") << 2 << 1300 << true;
}

// Ctrl+C ends a walk as the close box does: the sections written so far, then the footer. The
// same request twice is one request; asked again a while later, the program ends at once.
void TestCommandLine::interruptKeepsWhatWasListed()
{
#if defined(Q_OS_UNIX)
    QFETCH(int, deliveries);
    QFETCH(int, apartMs);
    QFETCH(bool, endsAtOnce);
    // Enough folders that the walk is still going when the first lines arrive through a pipe
    // that the test reads only after the signal.
    QTemporaryDir big;
    makeBigTree(big);
    const QString full = m_out->filePath(QStringLiteral("full.txt"));
    QCOMPARE(varmeno({QStringLiteral("--list"), QStringLiteral("paths"), QStringLiteral("--tree"), QStringLiteral("--output"), full,
                      big.path()}).status, 0);
    const QByteArray whole = TestUtil::readAll(full);
    const QByteArray listing = whole.chopped(footer().size());

    const QByteArray fifo = QFile::encodeName(m_out->filePath(QStringLiteral("pipe")));
    QVERIFY(::mkfifo(fifo.constData(), 0600) == 0);
    const int reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(reader >= 0);
    QProcess process;
    process.setProcessEnvironment(withoutDisplay());
    process.start(program(), {QStringLiteral("--list"), QStringLiteral("paths"), QStringLiteral("--tree"), QStringLiteral("--output"),
                              QFile::decodeName(fifo), big.path()});
    QVERIFY(process.waitForStarted());
    // The first lines are in the pipe; with nobody reading, it fills and the walk waits.
    pollfd ready{reader, POLLIN, 0};
    QCOMPARE(::poll(&ready, 1, 20000), 1);
    QTest::qWait(300);
    ::kill(pid_t(process.processId()), SIGINT);
    if (deliveries == 2) {
        QTest::qWait(apartMs);
        ::kill(pid_t(process.processId()), SIGINT);
    }
    ::fcntl(reader, F_SETFL, 0);
    QByteArray got;
    char buffer[65536];
    for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;)
        got.append(buffer, size_t(n));
    ::close(reader);
    QVERIFY(process.waitForFinished(60000));
    if (endsAtOnce) {
        QCOMPARE(process.exitStatus(), QProcess::CrashExit); // ended by the signal itself
        QVERIFY(!got.endsWith(footer()));
        return;
    }
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 130);
    QVERIFY(got.endsWith(footer()));
    const QByteArray sections = got.chopped(footer().size());
    QVERIFY2(sections.size() < listing.size(), "the walk was not ended early");
    QVERIFY(listing.startsWith(sections));
    // Whole sections only: the last one ends in its rule.
    QVERIFY(sections.endsWith(TestUtil::lines({QStringLiteral(" "), u' ' + TestUtil::rule()})));
#else
    QSKIP("signals are POSIX");
#endif
}

// Entries and folders so far on a terminal; nothing at all when standard error is a file.
void TestCommandLine::progressOnlyOnATerminal()
{
#if defined(Q_OS_UNIX)
    const QString file = m_out->filePath(QStringLiteral("l.txt"));
    const QStringList arguments = {QStringLiteral("--list"), QStringLiteral("names"), QStringLiteral("--tree"),
                                   QStringLiteral("--output"), file, music()};
    Run run = varmeno(arguments);
    QCOMPARE(run.status, 0);
    QCOMPARE(run.err, QByteArray());

    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    QVERIFY(master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0);
    QProcess process;
    process.setProcessEnvironment(withoutDisplay());
    process.setStandardErrorFile(QString::fromLocal8Bit(::ptsname(master)));
    process.start(program(), arguments);
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
    QByteArray shown;
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    char buffer[4096];
    for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
        shown.append(buffer, size_t(n));
    ::close(master);
    QVERIFY2(shown.contains(" entries, ") && shown.contains(" folder"), shown.constData());
    // The first folder is counted in the singular.
    QVERIFY2(shown.contains("\r0 entries, 1 folder") && !shown.contains("1 folders"), shown.constData());
    // The line is wiped at the end, so the prompt comes back on a clean line.
    QVERIFY2(shown.endsWith("\r"), shown.constData());
#else
    QSKIP("terminals are POSIX here");
#endif
}

void TestCommandLine::unreadableFoldersNamed_data()
{
    QTest::addColumn<QStringList>("format");
    QTest::newRow("text") << QStringList{};
    QTest::newRow("csv") << QStringList{"--format", "csv"};
    QTest::newRow("lines") << QStringList{"--format", "lines"};
}

// A folder that cannot be read is named on standard error, one line each, and the exit status
// says so at the end; the listing's bytes are those of the tree without it.
void TestCommandLine::unreadableFoldersNamed()
{
#if defined(Q_OS_UNIX)
    QFETCH(QStringList, format);
    if (::geteuid() == 0 && QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        QSKIP("root reads every folder, and setpriv is not there to run as another user");
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString top = scratch.filePath(QStringLiteral("top"));
    for (const char *name : {"top/a.txt", "top/locked/b.txt", "top/open/c.txt", "top/open/deeper/d.txt", "top/zz/e.txt"})
        QVERIFY(TestUtil::writeFile(scratch.filePath(QString::fromUtf8(name))));
    QVERIFY(QFile::setPermissions(scratch.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                      | QFileDevice::ReadOther | QFileDevice::ExeOther));
    const QStringList command = QStringList{program(), QStringLiteral("--list"), QStringLiteral("paths"),
                                            QStringLiteral("--tree")}
        + format + QStringList{top};
    if (runCommand(asUnprivileged({program(), QStringLiteral("--version")})).status != 0)
        QSKIP("an unprivileged user cannot run the program from this build folder");
    const Run whole = runCommand(asUnprivileged(command));
    QCOMPARE(whole.status, 0);

    const QStringList locked = {scratch.filePath(QStringLiteral("top/open/deeper")), scratch.filePath(QStringLiteral("top/locked"))};
    for (const QString &folder : locked)
        QVERIFY(QFile::setPermissions(folder, {}));
    const Run gaps = runCommand(asUnprivileged(command));
    for (const QString &folder : locked)
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QCOMPARE(gaps.status, 1);
    // In the walk's order: the last subfolder's tree first.
    const QByteArray told = "varmeno: cannot open folder " + QFile::encodeName(locked[0]) + ": Permission denied.\n"
                            "varmeno: cannot open folder " + QFile::encodeName(locked[1]) + ": Permission denied.\n";
    QCOMPARE(gaps.err, told);

    // The same bytes as a listing of the tree without those folders.
    QVERIFY(QDir(locked[0]).removeRecursively() && QDir(locked[1]).removeRecursively());
    const Run without = runCommand(asUnprivileged(command));
    QCOMPARE(without.status, 0);
    QCOMPARE(gaps.out, without.out);
    QVERIFY(gaps.out != whole.out);
#else
    QSKIP("folder rights are POSIX here");
#endif
}

void TestCommandLine::readerLeaves_data()
{
    QTest::addColumn<QStringList>("arguments"); // BIG stands for the big tree, ONE for a folder of it
    QTest::newRow("text, tree") << QStringList{"--list", "paths", "--tree", "BIG"};
    QTest::newRow("csv, tree") << QStringList{"--list", "names", "--tree", "--format", "csv", "BIG"};
    QTest::newRow("lines, tree") << QStringList{"--list", "paths", "--tree", "-0", "BIG"};
    QTest::newRow("text, one folder") << QStringList{"--list", "paths", "ONE"};
}

// varmeno ... | head: at the first write that fails because the reader has gone, the program
// ends quietly, as SIGPIPE ends find and ls (status 141 in the shell).
void TestCommandLine::readerLeaves()
{
#if defined(Q_OS_UNIX)
    QFETCH(QStringList, arguments);
    QTemporaryDir big;
    makeBigTree(big);
    const QString one = big.filePath(QStringLiteral("wide"));
    for (int k = 0; k < 3000; ++k)
        QVERIFY(TestUtil::writeFile(one + QStringLiteral("/a rather long file name, to fill the pipe %1.dat").arg(k)));
    for (QString &argument : arguments) {
        if (argument == u"BIG")
            argument = big.path();
        else if (argument == u"ONE")
            argument = one;
    }
    const QString err = m_out->filePath(QStringLiteral("err"));
    const QString script = QStringLiteral("\"$0\" \"$@\" 2>\"$VARMENO_ERR\" | head -c 100 >/dev/null; echo \"${PIPESTATUS[0]}\"");
    QProcessEnvironment environment = withoutDisplay();
    environment.insert(QStringLiteral("VARMENO_ERR"), err);
    QProcess shell;
    shell.setProcessEnvironment(environment);
    shell.start(QStringLiteral("bash"), QStringList{QStringLiteral("-c"), script, program()} + arguments);
    QVERIFY(shell.waitForFinished(60000));
    QCOMPARE(shell.readAllStandardOutput(), QByteArray("141\n"));
    QCOMPARE(TestUtil::readAll(err), QByteArray());
#else
    QSKIP("SIGPIPE is POSIX");
#endif
}

void TestCommandLine::beforeAnyWindow_data()
{
    QTest::addColumn<QStringList>("arguments"); // TREE stands for the music folder
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out"); // what standard output begins with
    QTest::addColumn<QString>("err");    // what standard error holds
    const QByteArray usage = "Usage: varmeno [FOLDER]\n";
    const QByteArray version = "Varmeno " VARMENO_VERSION "\n";
    const QString display = QStringLiteral("varmeno: the window needs a display, and none could be opened (DISPLAY is not "
                                           "set); varmeno --list works without one.\n");
    const QString help = QStringLiteral("\nTry 'varmeno --help' for more information.\n");
    QTest::newRow("unknown long option") << QStringList{"--lsit", "names", "TREE"} << 2 << QByteArray()
                                         << "varmeno: unknown option '--lsit'" + help;
    QTest::newRow("unknown short option") << QStringList{"-x"} << 2 << QByteArray() << "varmeno: unknown option '-x'" + help;
    QTest::newRow("two folders") << QStringList{"TREE", "TREE"} << 2 << QByteArray() << "varmeno: one FOLDER only" + help;
    QTest::newRow("toolkit option without its value") << QStringList{"TREE", "-style"} << 2 << QByteArray()
                                                      << "varmeno: option -style needs a value" + help;
    QTest::newRow("--help last") << QStringList{"--list", "names", "TREE", "--help"} << 0 << usage << "";
    QTest::newRow("-h after a wrong option") << QStringList{"--lsit", "-h"} << 0 << usage << "";
    QTest::newRow("-h with a folder") << QStringList{"TREE", "-h"} << 0 << usage << "";
    QTest::newRow("--version among listing options") << QStringList{"--list", "names", "--version", "--tree"} << 0 << version
                                                     << "";
    QTest::newRow("--help as a value") << QStringList{"--list", "names", "--pattern", "--help", "TREE"} << 0
                                       << QByteArray(" music") << "";
    // The window's requests reach the window, which says in one line that it has no display.
    QTest::newRow("no arguments") << QStringList{} << 1 << QByteArray() << display;
    QTest::newRow("a folder") << QStringList{"TREE"} << 1 << QByteArray() << display;
    QTest::newRow("a folder after --") << QStringList{"--", "--help"} << 1 << QByteArray() << display;
    QTest::newRow("the toolkit's options") << QStringList{"-style=fusion", "-session", "s1", "--reverse", "TREE"} << 1
                                           << QByteArray() << display;
}

// Every argument is checked before any window: wrong ones are a usage error, --help and
// --version answer wherever they stand, and with no display the window says so in one line.
void TestCommandLine::beforeAnyWindow()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    QFETCH(QString, err);
#if defined(Q_OS_WIN)
    if (status == 1)
        QSKIP("Windows always has a display: the window would open");
#endif
    for (QString &argument : arguments)
        argument.replace(QStringLiteral("TREE"), music());
    QProcessEnvironment environment = withoutDisplay();
    Run run = varmeno(arguments, environment);
#if defined(Q_OS_WIN)
    // Messages and the help text go through text streams, which end lines as Windows does.
    run.out.replace("\r\n", "\n");
    run.err.replace("\r\n", "\n");
#endif
    QCOMPARE(run.status, status);
    QVERIFY2(run.out.startsWith(out), run.out.left(200).constData());
    QCOMPARE(out.isEmpty(), run.out.isEmpty());
    QCOMPARE(QString::fromLocal8Bit(run.err), err);
}

void TestCommandLine::inventoryOptions_data()
{
    QTest::addColumn<QStringList>("arguments"); // the folder comes last
    QTest::addColumn<QStringList>("expected");  // paths below the folder, in order; \xe9 a byte
    QTest::addColumn<char>("end");
    const QStringList all = {"Übung/Straße.TXT", "old\\xe9/z.txt", "live/2019/x.mp3", "live/one.mp3", "live/skip.tmp",
                             "a.txt", "B.txt", "caf\\xe9.txt", "new\nline.txt", "skip.tmp"};
    QTest::newRow("lines, tree") << QStringList{"--list", "paths", "--tree", "--format", "lines"} << all << '\n';
    QTest::newRow("names, tree, -0") << QStringList{"--list", "names", "--tree", "-0"} << all << '\0';
    QTest::newRow("--null, *.txt") << QStringList{"--list", "paths", "--tree", "--null", "--pattern", "*.txt"}
                                   << QStringList{"Übung/Straße.TXT", "old\\xe9/z.txt", "a.txt", "B.txt", "caf\\xe9.txt",
                                                  "new\nline.txt"}
                                   << '\0';
    QTest::newRow("one folder") << QStringList{"--list", "names", "--format=lines"}
                                << QStringList{"a.txt", "B.txt", "caf\\xe9.txt", "new\nline.txt", "skip.tmp"} << '\n';
    QTest::newRow("folders") << QStringList{"--list", "folders", "--format", "lines"}
                             << QStringList{"live", "old\\xe9", "Übung"} << '\n';
    QTest::newRow("folders, excluded") << QStringList{"--list", "folders", "--format", "lines", "--exclude", "ÜBUNG"}
                                       << QStringList{"live", "old\\xe9"} << '\n';
    // Matched as the window matches file types: wildcards, any case, ';' between patterns,
    // names as the lists show them (an undecodable byte is one character).
    QTest::newRow("excluded") << QStringList{"--list", "paths", "--tree", "--format", "lines", "--exclude", "*.TMP",
                                             "--exclude", "LIVE"}
                              << QStringList{"Übung/Straße.TXT", "old\\xe9/z.txt", "a.txt", "B.txt", "caf\\xe9.txt",
                                             "new\nline.txt"}
                              << '\n';
    QTest::newRow("excluded, two in one") << QStringList{"--list", "paths", "--tree", "--format", "lines", "--exclude=20??;caf?.txt"}
                                          << QStringList{"Übung/Straße.TXT", "old\\xe9/z.txt", "live/one.mp3", "live/skip.tmp",
                                                         "a.txt", "B.txt", "new\nline.txt", "skip.tmp"}
                                          << '\n';
    QTest::newRow("excluded, undecodable folder") << QStringList{"--list", "paths", "--tree", "-0", "--exclude", "OLD?"}
                                                  << QStringList{"Übung/Straße.TXT", "live/2019/x.mp3", "live/one.mp3",
                                                                 "live/skip.tmp", "a.txt", "B.txt", "caf\\xe9.txt",
                                                                 "new\nline.txt", "skip.tmp"}
                                                  << '\0';
    QTest::newRow("depth 1") << QStringList{"--list", "paths", "--tree", "--format", "lines", "--max-depth", "1"}
                             << QStringList{"Übung/Straße.TXT", "old\\xe9/z.txt", "live/one.mp3", "live/skip.tmp", "a.txt",
                                            "B.txt", "caf\\xe9.txt", "new\nline.txt", "skip.tmp"}
                             << '\n';
    QTest::newRow("depth 0") << QStringList{"--list", "paths", "--tree", "--format", "lines", "--max-depth=0"}
                             << QStringList{"a.txt", "B.txt", "caf\\xe9.txt", "new\nline.txt", "skip.tmp"} << '\n';
    QTest::newRow("depth 9, excluded") << QStringList{"--list", "paths", "--tree", "--format", "lines", "--max-depth", "9",
                                                      "--exclude", "*.txt"}
                                       << QStringList{"live/2019/x.mp3", "live/one.mp3", "live/skip.tmp", "skip.tmp"} << '\n';
}

// --format lines writes each entry's full path exactly as on disk (its bytes, not capitalised,
// a line break in a name kept), one a line, no footer; --exclude and --max-depth trim the walk.
void TestCommandLine::inventoryOptions()
{
#if defined(Q_OS_UNIX)
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, expected);
    QFETCH(char, end);
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QByteArray top = QFile::encodeName(scratch.filePath(QStringLiteral("inventory")));
    TestUtil::RemovedAtEnd removed{top};
    for (const char *name : {"Übung/Straße.TXT", "live/2019/x.mp3", "live/one.mp3", "live/skip.tmp", "a.txt", "B.txt",
                             "new\nline.txt", "skip.tmp"})
        QVERIFY(TestUtil::writeFile(QFile::decodeName(top + '/' + name)));
    // Latin-1, not valid UTF-8.
    QVERIFY(makeRawFile(top + "/caf\xe9.txt"));
    QVERIFY(::mkdir((top + "/old\xe9").constData(), 0755) == 0 && makeRawFile(top + "/old\xe9/z.txt"));
    QByteArray wanted;
    for (const QString &path : expected) {
        QByteArray bytes = path.toUtf8();
        bytes.replace("\\xe9", "\xe9");
        wanted += top + '/' + bytes + end;
    }
    const Run run = varmeno(arguments << QFile::decodeName(top));
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, wanted);
#else
    QSKIP("names by their bytes are POSIX here");
#endif
}

// What --exclude leaves out is listed as if it were not there, in every format.
void TestCommandLine::excludedAsIfAbsent()
{
    QTemporaryDir pruned;
    QVERIFY(pruned.isValid());
    for (const char *name : {"music/Intro.mp3", "music/b SIDE.MP3", "music/old/a,b.mp3", "music/old/b.mp3"})
        QVERIFY(TestUtil::writeFile(pruned.filePath(QString::fromUtf8(name)), name));
    for (const QString &format : {QStringLiteral("text"), QStringLiteral("jsonl")}) {
        const Run excluded = varmeno({QStringLiteral("--list"), QStringLiteral("names"), QStringLiteral("--tree"),
                                      QStringLiteral("--format"), format, QStringLiteral("--exclude"), QStringLiteral("LIVE;*.jpg"),
                                      QStringLiteral("--exclude"), QStringLiteral("demos"), music()});
        const Run absent = varmeno({QStringLiteral("--list"), QStringLiteral("names"), QStringLiteral("--tree"),
                                    QStringLiteral("--format"), format, pruned.filePath(QStringLiteral("music"))});
        QCOMPARE(excluded.status, 0);
        QCOMPARE(absent.status, 0);
        // The same bytes but for the folder's path, as rows write it (in JSON with its
        // backslashes doubled, on Windows).
        const QString from = TestUtil::native(pruned.path());
        const QString to = TestUtil::native(m_tree->path());
        QByteArray expected = absent.out;
        expected.replace(QString(from).replace(u'\\', QStringLiteral("\\\\")).toUtf8(),
                         QString(to).replace(u'\\', QStringLiteral("\\\\")).toUtf8());
        expected.replace(from.toUtf8(), to.toUtf8());
        QCOMPARE(excluded.out, expected);
    }
}

// Depth is counted in folders whatever the length of their paths: a chain of 300, each holding
// one file, paths of some 3,000 characters at the bottom (shorter on Windows, whose paths are
// limited unless a program asks for long ones).
void TestCommandLine::maxDepthOnADeepChain()
{
#if defined(Q_OS_WIN)
    const int length = 20;
#else
    const int length = 300;
#endif
    const int limit = length * 5 / 6;
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    QString folder = scratch.filePath(QStringLiteral("chain"));
    QVERIFY(QDir().mkpath(folder));
    const QString top = folder;
    for (int level = 0; level < length; ++level) {
        QVERIFY(TestUtil::writeFile(folder + QStringLiteral("/f.txt")));
        folder += QStringLiteral("/level %1").arg(level, 3, 10, QChar(u'0'));
        QVERIFY2(QDir().mkdir(folder), qPrintable(folder));
    }
    const QStringList lines = {QStringLiteral("--list"), QStringLiteral("paths"), QStringLiteral("--tree"), QStringLiteral("-0")};
    const Run all = varmeno(lines + QStringList{top});
    QCOMPARE(all.status, 0);
    QCOMPARE(all.out.count('\0'), length);
    const Run some = varmeno(lines + QStringList{QStringLiteral("--max-depth"), QString::number(limit), top});
    QCOMPARE(some.status, 0);
    QCOMPARE(some.out.count('\0'), limit + 1);
    // The deepest first: the walk writes a folder after the folders below it.
    QVERIFY(some.out.startsWith(TestUtil::native(top).toUtf8() + QDir::separator().toLatin1() + "level 000"));
    QVERIFY(all.out.endsWith(some.out));
}

// The window runs in the program's place as a program of its own, with the toolkit's options
// and the folder after "--", so that the toolkit takes no folder for one of its options.
void TestCommandLine::windowIsAProgramOfItsOwn()
{
#if defined(Q_OS_LINUX)
    const QString dashed = m_tree->filePath(QStringLiteral("-platform"));
    QVERIFY(QDir().mkpath(dashed));
    QProcessEnvironment environment = withoutDisplay();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program(), {QStringLiteral("-style"), QStringLiteral("fusion"), QStringLiteral("--"), dashed});
    QVERIFY(process.waitForStarted());
    const QString proc = QStringLiteral("/proc/%1/").arg(process.processId());
    QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(QFileInfo(proc + QStringLiteral("exe")).symLinkTarget()).fileName(),
                              QStringLiteral("varmeno-window"), 20000);
    const QByteArray arguments = TestUtil::readAll(proc + QStringLiteral("cmdline"));
    QCOMPARE(arguments, QFile::encodeName(program()) + "\0-style\0fusion\0--\0"_qba + QFile::encodeName(dashed) + '\0');
    QCOMPARE(process.state(), QProcess::Running);
    process.terminate();
    QVERIFY(process.waitForFinished(20000));
#else
    QSKIP("one program on Windows; the window's process is told by /proc");
#endif
}

void TestCommandLine::noGuiLibraries_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("--list") << QStringList{"--list", "paths", "--tree", "TREE"};
    QTest::newRow("--help") << QStringList{"--help"};
    QTest::newRow("--version") << QStringList{"--version"};
    QTest::newRow("usage error") << QStringList{"--lsit"};
}

// Listings, --help and --version load QtCore alone: no GUI library, however quick to load.
void TestCommandLine::noGuiLibraries()
{
#if defined(Q_OS_LINUX) && defined(__GLIBC__)
    QFETCH(QStringList, arguments);
    for (QString &argument : arguments)
        argument.replace(QStringLiteral("TREE"), music());
    QProcessEnvironment environment = withoutDisplay();
    environment.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("libs"));
    const Run run = varmeno(arguments, environment);
    QVERIFY(run.status == 0 || run.status == 2);
    QVERIFY2(run.err.contains("libQt6Core.so"), "the loader did not say what it loads");
    for (const char *library : {"libQt6Gui.so", "libQt6Widgets.so", "libQt6DBus.so", "libxcb.so", "libGL"})
        QVERIFY2(!run.err.contains(library), library);
#else
    QSKIP("told by glibc's loader");
#endif
}

// Every option --help names is in the manual page and in each shell's completions.
void TestCommandLine::optionsDocumented()
{
#if defined(Q_OS_WIN)
    QSKIP("the manual page and the completions are installed on Linux");
#endif
    const Run help = varmeno({QStringLiteral("--help")});
    QCOMPARE(help.status, 0);
    QStringList options;
    static const QRegularExpression option(QStringLiteral("(?<![\\w-])(--[a-z][a-z-]*|-[0h])(?![\\w-])"));
    for (auto match = option.globalMatch(QString::fromUtf8(help.out)); match.hasNext();)
        options.append(match.next().captured(1));
    options.removeDuplicates();
    QVERIFY2(options.size() >= 12, qPrintable(options.join(u' ')));
    const QDir source(QStringLiteral(VARMENO_SOURCE_DIR));
    const QString manual = QString::fromUtf8(TestUtil::readAll(source.filePath(QStringLiteral("packaging/varmeno.1"))));
    QVERIFY(!manual.isEmpty());
    for (const QString &name : options) {
        if (name == u"--")
            continue;
        QString escaped = name;
        QVERIFY2(manual.contains(escaped.replace(u'-', QStringLiteral("\\-"))), qPrintable(name + QStringLiteral(" in the manual")));
    }
    QVERIFY2(manual.contains(QStringLiteral("\\-\\-")) && manual.contains(QStringLiteral("TZ")), "-- and TZ in the manual");
    for (const char *file : {"varmeno.bash", "_varmeno", "varmeno.fish"}) {
        const QString completions = QString::fromUtf8(TestUtil::readAll(source.filePath(QStringLiteral("packaging/completions/") + QString::fromLatin1(file))));
        QVERIFY2(!completions.isEmpty(), file);
        for (const QString &name : options) {
            if (name == u"--")
                continue;
            // fish names options without their dashes.
            const QString bare = QString(name).remove(0, name.startsWith(u"--") ? 2 : 1);
            const bool found = std::strcmp(file, "varmeno.fish") == 0
                ? completions.contains(QRegularExpression(QStringLiteral("-[ls] ") + QRegularExpression::escape(bare) + QStringLiteral("\\b")))
                : completions.contains(name);
            QVERIFY2(found, qPrintable(name + QStringLiteral(" in ") + QString::fromLatin1(file)));
        }
    }
}

QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
