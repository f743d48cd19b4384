// SPDX-License-Identifier: GPL-3.0-or-later
// Runs one listing over a real folder, as the program would, and reports its peak memory.
//   varmeno_bench folder DIR OUT   full-path listing of one folder
//   varmeno_bench tree DIR OUT     full-path tree listing, engine over the real lists (as
//                                  varmeno --list paths --tree walks, without its start-up)
//   varmeno_bench window DIR OUT   the whole command through an offscreen window; prints how long
//                                  it took from the save dialog's answer to the listing's close
//   varmeno_bench painted DIR -    the window started in DIR, ended once it has painted
#include "DiskFileList.h"
#include "FolderCache.h"
#include "DiskFolderList.h"
#include "ListingChoice.h"
#include "ListingFile.h"
#include "DiskTreeSource.h"
#include "TreeListings.h"

#ifdef VARMENO_BENCH_WINDOW
#include "Form1.h"
#include "AnsweringSaveDialog.h"
#include "ListBoxes.h"
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QListView>
#include <QRadioButton>
#include <QTimer>
#endif

#include <QCoreApplication>
#include <QTextStream>

#include <chrono>

#if defined(Q_OS_WIN)
#include <windows.h>
#include <psapi.h>
#else
#include <sys/resource.h>
#endif

namespace {

long peakKiB()
{
#if defined(Q_OS_WIN)
    PROCESS_MEMORY_COUNTERS counters{};
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return long(counters.PeakWorkingSetSize / 1024);
#else
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
#endif
}

#ifdef VARMENO_BENCH_WINDOW
// User and system time of the whole process, every thread.
qint64 cpuMicros()
{
#if defined(Q_OS_WIN)
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    const auto micros = [](FILETIME t) { return ((qint64(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 10; };
    return micros(kernel) + micros(user);
#else
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto micros = [](timeval t) { return qint64(t.tv_sec) * 1000000 + t.tv_usec; };
    return micros(usage.ru_utime) + micros(usage.ru_stime);
#endif
}

// The user's part of a listing begins when the save dialog is answered: what the window does
// before (its start-up, the first folder shown) is timed apart.
class StampingSaveDialog : public AnsweringSaveDialog
{
public:
    using AnsweringSaveDialog::AnsweringSaveDialog;
    void ShowSave() override
    {
        AnsweringSaveDialog::ShowSave();
        answered = std::chrono::steady_clock::now();
        cpuAnswered = cpuMicros();
    }
    std::chrono::steady_clock::time_point answered;
    qint64 cpuAnswered = 0;
};
#endif

int engine(const QString &mode, const QString &folder, const QString &output)
{
    FolderCache cache;
    DiskFolderList dir(cache, nullptr);
    DiskFileList files(cache, nullptr);
    files.follow(&dir);
    if (!dir.SetPath(folder))
        return 2;
    if (mode == u"folder")
        return Listing::writeListing(output, {Listing::Mode::Paths}, dir, files).ok ? 0 : 1;

    ListingFile out;
    if (!out.open(output))
        return 1;
    FolderCache::Hold hold(cache); // after the listing file is open, as the window does
    // As the command line walks: no event loop to serve between folders.
    DiskTreeSource source;
    TreeWalk::Hooks hooks;
    hooks.yield = [] { return true; };
    TreeWalk walk(source, out, hooks);
    walk.ListTreePaths(dir.Path());
    QTextStream(stderr) << "disk reads: " << cache.diskReads() << '\n';
    return out.close() ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4)
        return 64;
    const QString mode = QString::fromLocal8Bit(argv[1]);
#ifdef VARMENO_BENCH_WINDOW
    if (mode == u"painted") {
        if (!QDir::setCurrent(QString::fromLocal8Bit(argv[2])))
            return 2;
        QApplication app(argc, argv);
        Form1 form;
        // The whole window is painted in one pass: the program ends when that pass is over.
        struct FirstPaint : QObject
        {
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::Paint)
                    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
                return false;
            }
        } firstPaint;
        form.installEventFilter(&firstPaint);
        form.show();
        return app.exec();
    }
    if (mode == u"window") {
        QApplication app(argc, argv);
        StampingSaveDialog dialog(QString::fromLocal8Bit(argv[3]));
        Form1 form(&dialog);
        form.show();
        if (!form.folderList().SetPath(QString::fromLocal8Bit(argv[2])))
            return 2;
        form.controls().Option2->setChecked(true);
        form.controls().Check1->setChecked(true);
        {
            // As a user's window, painted on the start folder before Make List is pressed.
            struct Painted : QObject
            {
                bool done = false;
                bool eventFilter(QObject *, QEvent *event) override
                {
                    done = done || event->type() == QEvent::Paint;
                    return false;
                }
            } painted;
            form.controls().File1->viewport()->installEventFilter(&painted);
            const auto shown = [&form] {
                const DirListBox *dir = form.controls().Dir1;
                return dir->rowPath(dir->openRow()) == form.folderList().Path();
            };
            while (!shown())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            painted.done = false;
            form.controls().File1->viewport()->update();
            while (!painted.done)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        QEventLoop walking;
        QObject::connect(&form, &Form1::listingEnded, &walking, &QEventLoop::quit);
        form.Command1_Click();
        if (form.isWalking())
            walking.exec(); // until the listing is closed: its last byte is written
        const auto listed = std::chrono::steady_clock::now();
        const qint64 cpu = cpuMicros() - dialog.cpuAnswered;
        const auto wall = std::chrono::duration_cast<std::chrono::microseconds>(listed - dialog.answered).count();
        QTextStream(stdout) << "listing " << qint64(wall) << ' ' << cpu << '\n' << "peak KiB " << peakKiB() << '\n';
        return 0;
    }
#endif
    QCoreApplication app(argc, argv);
    const int status = engine(mode, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    QTextStream(stdout) << "peak KiB " << peakKiB() << '\n';
    return status;
}
