// SPDX-License-Identifier: GPL-3.0-or-later
// Windows as a Windows user meets it: drive-relative folder arguments ("z:", "z:name") resolved
// as the system resolves them, on the command line and in the window, and the manifest the
// program file carries.
#include "DiskFolderList.h"
#include "FolderArgument.h"
#include "Form1.h"
#include "TestUtil.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#if defined(Q_OS_WIN)
#include <windows.h>
#endif

namespace {

struct Run
{
    int status = -1;
    QByteArray out;
};

Run varmeno(const QStringList &arguments, const QString &folder, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("varmeno.exe")), arguments);
    Run run;
    if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit) {
        run.status = process.exitCode();
        run.out = process.readAllStandardOutput();
    }
    return run;
}

} // namespace

class TestWindows : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void driveRelativeArguments_data();
    void driveRelativeArguments();
    void anotherDrivesCurrentFolder();
    void windowOpensDriveRelative_data();
    void windowOpensDriveRelative();
    void manifest();

private:
    QString at(const QString &name) const { return QDir::cleanPath(m_tree->filePath(name)); }
    QTemporaryDir *m_tree = nullptr;
    QString m_drive; // the scratch tree's drive letter and colon, as "c:"
    QString m_before;
};

void TestWindows::init()
{
#if !defined(Q_OS_WIN)
    QSKIP("drive-relative paths and manifests are Windows' own");
#else
    m_tree = new QTemporaryDir;
    QVERIFY2(m_tree->isValid(), "no scratch folder");
    for (const char *name : {"music/Intro.mp3", "music/live/one.mp3", "music/live/deep/two.mp3", "music/old/b.mp3"})
        QVERIFY(TestUtil::writeFile(m_tree->filePath(QString::fromUtf8(name)), name));
    m_drive = QDir::toNativeSeparators(m_tree->path()).left(2).toLower();
    QVERIFY2(m_drive.endsWith(u':'), qPrintable(m_drive));
    m_before = QDir::currentPath();
#endif
}

void TestWindows::cleanup()
{
    if (!m_before.isEmpty())
        QDir::setCurrent(m_before);
    delete m_tree;
    m_tree = nullptr;
}

void TestWindows::driveRelativeArguments_data()
{
    QTest::addColumn<QString>("current");  // the current folder, under the tree
    QTest::addColumn<QString>("argument"); // after the drive letter and the colon
    QTest::addColumn<QString>("meant");    // the folder it names, under the tree
    QTest::addColumn<QString>("mode");
    QTest::newRow("the drive's current folder") << "music" << "" << "music" << "paths";
    QTest::newRow("deeper current folder") << "music/live" << "" << "music/live" << "paths";
    QTest::newRow("a name in it") << "music" << "live" << "music/live" << "paths";
    QTest::newRow("two names in it") << "music" << "live\\deep" << "music/live/deep" << "names";
    QTest::newRow("its parent") << "music/live" << ".." << "music" << "folders";
    QTest::newRow("beside it") << "music/live" << "..\\old" << "music/old" << "paths";
}

// The same bytes as for the folder's full path: the listing's titles and paths are the folder's.
void TestWindows::driveRelativeArguments()
{
    QFETCH(QString, current);
    QFETCH(QString, argument);
    QFETCH(QString, meant);
    QFETCH(QString, mode);
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const Run full = varmeno({QStringLiteral("--list"), mode, QDir::toNativeSeparators(at(meant))}, at(current), environment);
    QCOMPARE(full.status, 0);
    QVERIFY(full.out.contains(QFileInfo(at(meant)).fileName().toUtf8()));
    for (const QString &drive : {m_drive, m_drive.toUpper()}) {
        const Run relative = varmeno({QStringLiteral("--list"), mode, drive + argument}, at(current), environment);
        QCOMPARE(relative.status, 0);
        QCOMPARE(relative.out, full.out);
    }
}

// "z:" on a drive other than the current one: that drive's own current folder, which cmd keeps
// in the environment as "=Z:".
void TestWindows::anotherDrivesCurrentFolder()
{
#if defined(Q_OS_WIN)
    if (!TestUtil::isWine())
        QSKIP("needs a second drive: Wine's z: is the Unix root");
    if (m_drive == u"z:")
        QSKIP("the scratch tree is on drive z: already");
    // The scratch tree as drive z: reaches it, through the Unix root.
    using ToUnix = char *(CDECL *)(const wchar_t *);
    const auto toUnix = reinterpret_cast<ToUnix>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    QVERIFY(toUnix);
    char *unixPath = toUnix(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(at(QStringLiteral("music"))).utf16()));
    QVERIFY(unixPath);
    const QString onZ = QStringLiteral("Z:") + QDir::toNativeSeparators(QString::fromUtf8(unixPath));
    HeapFree(GetProcessHeap(), 0, unixPath);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("=Z:"), onZ);
    const Run full = varmeno({QStringLiteral("--list"), QStringLiteral("paths"), onZ}, at(QString()), environment);
    const Run relative = varmeno({QStringLiteral("--list"), QStringLiteral("paths"), QStringLiteral("z:")}, at(QString()), environment);
    QCOMPARE(full.status, 0);
    QCOMPARE(relative.status, 0);
    QCOMPARE(relative.out, full.out);
    QVERIFY(relative.out.contains("Intro.Mp3"));
#endif
}

void TestWindows::windowOpensDriveRelative_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("meant");
    QTest::newRow("the drive's current folder") << "music/live" << "" << "music/live";
    QTest::newRow("a name in it") << "music" << "old" << "music/old";
    QTest::newRow("a file in it: its folder") << "music/live" << "deep\\two.mp3" << "music/live/deep";
    QTest::newRow("its parent") << "music/live" << ".." << "music";
}

void TestWindows::windowOpensDriveRelative()
{
    QFETCH(QString, current);
    QFETCH(QString, argument);
    QFETCH(QString, meant);
    QVERIFY(QDir::setCurrent(at(current)));
    Form1 form;
    QStringList warnings;
    form.setWarningSink([&](const QString &text) { warnings.append(text); });
    QVERIFY(form.openFromOutside(m_drive + argument));
    QCOMPARE(form.folderList().Path(), TestUtil::native(at(meant)));
    QVERIFY(warnings.isEmpty());
}

// The manifest in the program file: Windows 10 and 11, long paths, per-monitor DPI awareness
// (version 2, which Qt asks for), and the ANSI code page left as the system's.
void TestWindows::manifest()
{
#if defined(Q_OS_WIN)
    const std::wstring exe = QDir::toNativeSeparators(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("varmeno.exe"))).toStdWString();
    const HMODULE module = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    QVERIFY(module);
    const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    const HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const QByteArray manifest = loaded ? QByteArray(static_cast<const char *>(LockResource(loaded)), qsizetype(SizeofResource(module, found))) : QByteArray();
    FreeLibrary(module);
    QVERIFY2(!manifest.isEmpty(), "the program file carries no manifest");
    QVERIFY(manifest.contains(R"(<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>)"));
    QVERIFY(manifest.contains(">true</longPathAware>"));
    QVERIFY(manifest.contains(">PerMonitorV2</dpiAwareness>"));
    QVERIFY(manifest.contains(R"(<requestedExecutionLevel level="asInvoker")"));
    QVERIFY2(!manifest.contains("activeCodePage"), "listings are written in the ANSI code page");
    // A manifest Windows cannot read keeps the program from starting at all.
    const Run run = varmeno({QStringLiteral("--version")}, at(QString()), QProcessEnvironment::systemEnvironment());
    QCOMPARE(run.status, 0);
#endif
}

QTEST_MAIN(TestWindows)
#include "tst_windows.moc"
