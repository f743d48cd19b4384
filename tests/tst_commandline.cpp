// SPDX-License-Identifier: GPL-3.0-or-later
// varmeno --list: the program itself run with no display, compared byte for byte with what the
// window writes for the same choices and a close; exit statuses, Ctrl+C, the progress line.
#include "AnsweringSaveDialog.h"
#include "DiskFolderList.h"
#include "Form1.h"
#include "ListingText.h"
#include "TestUtil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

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

Run varmeno(const QStringList &arguments)
{
    QProcess process;
    process.setProcessEnvironment(withoutDisplay());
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
    void interruptKeepsWhatWasListed();
    void progressOnlyOnATerminal();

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

// Ctrl+C ends a walk as the close box does: the sections written so far, then the footer.
void TestCommandLine::interruptKeepsWhatWasListed()
{
#if defined(Q_OS_UNIX)
    // Enough folders that the walk is still going when the first lines arrive through a pipe
    // that the test reads only after the signal.
    QTemporaryDir big;
    QVERIFY(big.isValid());
    for (int f = 0; f < 300; ++f) {
        for (int k = 0; k < 20; ++k)
            QVERIFY(TestUtil::writeFile(big.filePath(QStringLiteral("folder %1/a rather long file name %2.dat").arg(f).arg(k))));
    }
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
    ::fcntl(reader, F_SETFL, 0);
    QByteArray got;
    char buffer[65536];
    for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;)
        got.append(buffer, size_t(n));
    ::close(reader);
    QVERIFY(process.waitForFinished(60000));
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
    QVERIFY2(shown.contains(" entries, ") && shown.contains(" folders"), shown.constData());
    // The line is wiped at the end, so the prompt comes back on a clean line.
    QVERIFY2(shown.endsWith("\r"), shown.constData());
#else
    QSKIP("terminals are POSIX here");
#endif
}

QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
