// SPDX-License-Identifier: GPL-3.0-or-later
// The drive, folder and file list widgets and the counter beside "Make List": views that
// follow the list models and the walk at screen rate at most, however fast code moves them.
#pragma once

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QListView>
#include <QTimer>

class DriveList;

namespace ListBoxes {
// How often views and the counter may repaint while code moves the lists: one screen frame.
inline constexpr int FrameInterval = 16; // ms
// How often the lists follow a tree walk. Repainting both lists takes about a millisecond, and
// at screen rate that was much of what the window added to the walk; the counter, cheap to
// repaint, keeps the screen's rate.
inline constexpr int WalkFrameInterval = 100; // ms
// White with black text, as the window's lists and its pattern box are.
void useWhiteList(QWidget *widget);
// How a list box keeps up with its model: told of each change, it catches up at the next
// frame. A walk changes the model at nearly every folder: then the box is told of none and
// looks at each frame whether it shows the model as it is.
struct Following
{
    bool behind = false;
    bool walking = false;
    QMetaObject::Connection changes;
};
// What screen readers are told of the drive box and the counter; before the first of them is
// made, since assistive tools keep the first interface they get for a control.
void installAccessibleInterfaces();
} // namespace ListBoxes
class DiskFileList;
class DiskFolderList;
class FolderRows;
class FileRows;

// Frames for views that follow what code changes: every view that fell behind catches up in
// the same frame, so that the window repaints once for all of them, and once an interval at
// most.
class FramePacer : public QObject
{
    Q_OBJECT

public:
    explicit FramePacer(QObject *parent, int interval = ListBoxes::FrameInterval);
    void setInterval(int interval);
    // Something to show: a frame follows at the next pass of the event loop once the interval
    // has gone by since the last. Cheap when asked again before it.
    void ask();
    // The frame asked for, now, if it is due. A walk calls it just before its yield, so that
    // the yield paints what changed since the last.
    void showIfDue();
    // Milliseconds until the next frame may be shown; 0 or less: it may now.
    qint64 untilDue() const;

signals:
    // Each view catches up here.
    void frame();

private:
    QTimer m_timer;
    QElapsedTimer m_sinceFrame;
    int m_interval;
    bool m_asked = false;
};

class DriveListBox : public QComboBox
{
    Q_OBJECT

public:
    DriveListBox(DriveList *model, QWidget *parent);
    // Cheap when nothing changed, as during a walk: it runs at every folder.
    void sync();

private:
    DriveList *m_model;
    QStringList m_shown; // the drives as the box holds them
};

class DirListBox : public QListView
{
    Q_OBJECT

public:
    DirListBox(DiskFolderList *model, FramePacer *frames, QWidget *parent);
    // Shows the model now rather than at the next frame.
    void sync();
    // Shows something other than the model as it is now.
    bool stale() const;
    // While a walk moves the model, frames that find the box stale catch it up, and nothing
    // is done at each move (the walk's yields ask for the frames).
    void followWalk(bool walking);
    // Full path shown in a row: ancestors, the open folder, then its subfolders.
    QString rowPath(int row) const;
    int openRow() const { return m_openRow; }

signals:
    // The user asked for a folder the list could not open.
    void openFailed(const QString &path, const QString &reason);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void open(const QModelIndex &index);

    DiskFolderList *m_model;
    FramePacer *m_frames;
    FolderRows *m_rows;
    ListBoxes::Following m_following;
    int m_openRow = 0;
};

class FileListBox : public QListView
{
    Q_OBJECT

public:
    FileListBox(DiskFileList *model, FramePacer *frames, QWidget *parent);
    void sync();
    bool stale() const;
    void followWalk(bool walking);

private:
    DiskFileList *m_model;
    FramePacer *m_frames;
    FileRows *m_rows;
    ListBoxes::Following m_following;
};

// The number of entries a tree listing has written. It repaints as often as the walk tells
// it, but tells assistive tools only when asked to, when a listing ends: a screen reader
// hears the final count, not sixty changes a second.
class CounterLabel : public QLabel
{
    Q_OBJECT

public:
    explicit CounterLabel(QWidget *parent);
    // Tells assistive tools that the number has changed since they last heard it.
    void announce();

private:
    QString m_announced;
};
