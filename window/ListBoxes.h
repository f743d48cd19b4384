// SPDX-License-Identifier: GPL-3.0-or-later
// The drive, folder and file list widgets and the counter beside "Make List": views that
// follow the list models and the walk at screen rate at most, however fast code moves them.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QTimer>

class DriveList;

namespace ListBoxes {
// How often views and the counter may repaint while code moves the lists: one screen frame.
inline constexpr int FrameInterval = 16; // ms
// White with black text, as the window's lists and its pattern box are.
void useWhiteList(QWidget *widget);
// What screen readers are told of the drive box and the counter; before the first of them is
// made, since assistive tools keep the first interface they get for a control.
void installAccessibleInterfaces();
} // namespace ListBoxes
class DiskFileList;
class DiskFolderList;
class FolderRows;
class FileRows;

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
    DirListBox(DiskFolderList *model, QWidget *parent);
    // Shows the model now rather than at the next repaint.
    void sync();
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
    FolderRows *m_rows;
    QTimer m_update;
    int m_openRow = 0;
};

class FileListBox : public QListView
{
    Q_OBJECT

public:
    FileListBox(DiskFileList *model, QWidget *parent);
    void sync();

private:
    DiskFileList *m_model;
    FileRows *m_rows;
    QTimer m_update;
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
