// SPDX-License-Identifier: GPL-3.0-or-later
// The program's one window: the lists, the mode controls, the two commands and the end of a run.
#pragma once

#include "FolderCache.h"

#include <QIcon>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

class CounterLabel;
class DirListBox;
class DriveListBox;
class DriveList;
class EventLoopWake;
class FileListBox;
class FramePacer;
class ListingRun;
class TreeSource;
class DiskFileList;
class DiskFolderList;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;
class SaveDialog;
namespace Listing {
struct Choice;
}

class Form1 : public QWidget
{
    Q_OBJECT

public:
    // The controls, by their designer names.
    struct Controls
    {
        QGroupBox *Frame1;
        QGroupBox *Frame2;
        QLabel *Picture1;
        DriveListBox *Drive1;
        DirListBox *Dir1;
        FileListBox *File1;
        QLabel *Label1;
        QComboBox *Combo1;
        QCheckBox *Check1;
        QRadioButton *Option1;
        QRadioButton *Option2;
        QRadioButton *Option3;
        QPushButton *Command1;
        QPushButton *Command2;
        CounterLabel *Label2;
    };

    // `dialog` answers "Make List"; without one the window uses Qt's file dialog.
    explicit Form1(SaveDialog *dialog = nullptr, QWidget *parent = nullptr);
    ~Form1() override;

    const Controls &controls() const { return ui; }
    DiskFolderList &folderList() const { return *m_folders; }
    DiskFileList &fileList() const { return *m_files; }
    DriveList &driveList() const { return *m_drives; }
    QString outputFile() const { return OutputFile; }
    bool isWalking() const { return m_walking; }
    // Where failures are told to the user; a message box unless replaced.
    void setWarningSink(std::function<void(const QString &)> sink) { m_warn = std::move(sink); }
    // Where tree listings read their folders from: the disk's readers unless set.
    void setTreeSource(TreeSource *source) { m_treeSource = source; }

    static QString windowCaption();
    static double contrast(const QColor &a, const QColor &b);
    static QIcon windowIconSet();
    static QStringList patterns();

    // Opens the lists on a folder named from outside the window (the command line, a drop):
    // a file stands for its folder. False, with a message, when it cannot be opened.
    bool openFromOutside(const QString &path);

public slots:
    void Command1_Click();
    void Command2_Click();

signals:
    // A listing has ended and its file is closed: at once for one folder, once its walk
    // has come back for a tree.
    void listingEnded();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void createControls();
    void placeControls();
    void fitFonts();
    void nameForAssistiveTools();
    void showCounterReadably();
    void connectHandlers();

    void Form1_Load();
    void Form1_Unload();
    void Drive1_Change();
    void Dir1_Change();
    void showDrive();
    void Combo1_Change();
    void Option1_Click();
    void Option3_Click();

    void makeTreeListing(const Listing::Choice &choice);
    void followTreeListing();
    void treeListingEnded();
    void endListing();
    void giveFocusBack();
    void makeFolderListing(const Listing::Choice &choice);
    void setBrowsingEnabled(bool enabled);
    void showCount(qint64 count);
    void setLabel2(const QString &text, bool announce = true);
    void warn(const QString &text);
    static QString cannotWrite(const QString &path, const QString &reason);
    static QString cannotOpen(const QString &folder, const QString &reason);

    Controls ui{};
    FolderCache m_cache;
    DriveList *m_drives;
    DiskFolderList *m_folders;
    DiskFileList *m_files;
    std::unique_ptr<SaveDialog> m_ownDialog;
    SaveDialog *CommonDialog1;
    std::function<void(const QString &)> m_warn;

    QString OutputFile;
    // A tree listing runs on a thread of its own; the window follows its progress.
    std::unique_ptr<ListingRun> m_run;
    std::thread m_walker;
    // Set by the walker's thread as its last act, which then wakes the window to take it; the
    // window's frames look for it as well.
    std::atomic<bool> m_walkDone{false};
    EventLoopWake *m_walkEnded;
    std::optional<FolderCache::Hold> m_hold; // the lists show the walk, not the disk
    TreeSource *m_treeSource = nullptr;
    QTimer *m_following;
    QString m_walkStart;
    quint64 m_movesShown = 0;
    qint64 m_countAsked = 0;
    QPointer<QWidget> m_focusBack; // where the focus goes back when the listing ends
    bool m_walking = false;
    bool m_closing = false;
    bool m_centred = false;
    bool m_driveBehind = false; // the drive box has yet to follow the folder list
    FramePacer *m_listFrames;
    FramePacer *m_counterFrames;
    qint64 m_countToShow = -1; // the walk's total, for the counter's next frame
};
