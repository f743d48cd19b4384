// SPDX-License-Identifier: GPL-3.0-or-later
// The drive, folder and file list widgets: views over the list models that follow them at
// screen rate at most, however fast code moves the models.
#include "ListBoxes.h"

#include "DriveList.h"
#include "DiskFileList.h"
#include "DiskFolderList.h"
#include "FileRows.h"
#include "FolderRows.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QDir>
#include <QKeyEvent>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>

#include <algorithm>

// A drop-down list that cannot be edited draws its face in the button colours, so those too.
void ListBoxes::useWhiteList(QWidget *widget)
{
    QPalette palette = widget->palette();
    for (QPalette::ColorRole face : {QPalette::Base, QPalette::Button})
        palette.setColor(face, Qt::white);
    for (QPalette::ColorRole text : {QPalette::Text, QPalette::ButtonText})
        palette.setColor(text, Qt::black);
    widget->setPalette(palette);
}

namespace {

using ListBoxes::FrameInterval;
using ListBoxes::useWhiteList;

constexpr int IndentRole = FolderRows::IndentRole;
constexpr int PathRole = FolderRows::PathRole;
constexpr int IndentStep = 8;

// Indents each folder row by its depth, as a folder list shows its tree.
class IndentDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem shifted(option);
        shifted.rect.adjust(index.data(IndentRole).toInt() * IndentStep, 0, 0, 0);
        QStyledItemDelegate::paint(painter, shifted, index);
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return QStyledItemDelegate::sizeHint(option, index) + QSize(index.data(IndentRole).toInt() * IndentStep, 0);
    }
};

using ListBoxes::Following;

// Each change of the model marks the box behind and asks for a frame.
template<typename Model>
QMetaObject::Connection noteChanges(QObject *box, Following &following, FramePacer *frames, Model *model)
{
    return QObject::connect(model, &Model::changed, box, [&following, frames] {
        following.behind = true;
        frames->ask();
    });
}

// A list view that shows a model's names and catches up with it at the window's next frame.
template<typename Box, typename Model>
void followAtScreenRate(Box *box, Following &following, FramePacer *frames, Model *model)
{
    useWhiteList(box);
    box->setEditTriggers(QAbstractItemView::NoEditTriggers);
    box->setUniformItemSizes(true);
    following.changes = noteChanges(box, following, frames, model);
    QObject::connect(frames, &FramePacer::frame, box, [box, &following] {
        if (following.behind || (following.walking && box->stale()))
            box->sync();
    });
}

template<typename Box, typename Model>
void followWalk(Box *box, Following &following, FramePacer *frames, Model *model, bool walking)
{
    if (walking == following.walking)
        return;
    following.walking = walking;
    if (walking) {
        QObject::disconnect(following.changes);
        return;
    }
    following.changes = noteChanges(box, following, frames, model);
    if (box->stale()) {
        following.behind = true;
        frames->ask();
    }
}

// Qt's own interface for a combo box names it by its current entry on Linux and leaves its
// purpose to a label beside it, and the drive box has none. This one names it "Drives" and
// gives the entry as its text, where screen readers look for the value of a combo box that
// offers no selection (Qt 6.4 offers none on Linux): Orca reads «Drives combo box /».
class DriveBoxAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit DriveBoxAccessible(QComboBox *box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return box()->currentText();
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return 1; }
    QAccessibleInterface *child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && child->object() == box()->view() ? 0 : -1;
    }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QStringList actionNames() const override
    {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &action) override
    {
        if (action != showMenuAction() && action != pressAction())
            return QAccessibleWidget::doAction(action);
        if (box()->view()->isVisible())
            box()->hidePopup();
        else
            box()->showPopup();
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

    // The entry as read-only text, drawn from the left of the box's face.
    QString text(int start, int end) const override
    {
        const QString entry = box()->currentText();
        start = std::clamp(start, 0, int(entry.size()));
        end = end < 0 ? int(entry.size()) : std::clamp(end, start, int(entry.size()));
        return entry.mid(start, end - start);
    }
    int characterCount() const override { return int(box()->currentText().size()); }
    QRect characterRect(int offset) const override
    {
        const QString entry = box()->currentText();
        if (offset < 0 || offset >= entry.size())
            return {};
        const QFontMetrics metrics(box()->font());
        const QRect face = faceRect();
        const int left = face.left() + metrics.horizontalAdvance(entry.left(offset));
        const QRect character(left, face.center().y() - metrics.height() / 2, metrics.horizontalAdvance(entry.at(offset)),
                              metrics.height());
        return {box()->mapToGlobal(character.topLeft()), character.size()};
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        for (int offset = 0; offset < characterCount(); ++offset) {
            if (characterRect(offset).contains(point))
                return offset;
        }
        return -1;
    }
    void selection(int, int *start, int *end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int *start, int *end) const override
    {
        *start = 0;
        *end = characterCount();
        return {};
    }

private:
    QComboBox *box() const { return static_cast<QComboBox *>(widget()); }
    QRect faceRect() const
    {
        QStyleOptionComboBox option;
        option.initFrom(box());
        option.currentText = box()->currentText();
        return box()->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box());
    }
};

// A label's interface named by its purpose and its number: "Entries listed: 4".
class CounterAccessible : public QAccessibleWidget
{
public:
    explicit CounterAccessible(QLabel *label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override
    {
        const QString purpose = QAccessibleWidget::text(t);
        const QString number = static_cast<QLabel *>(widget())->text().trimmed();
        if (t != QAccessible::Name || number.isEmpty())
            return purpose;
        return CounterLabel::tr("%1: %2").arg(purpose, number);
    }
};

QAccessibleInterface *accessibleInterface(const QString &className, QObject *object)
{
    if (className == QLatin1String("DriveListBox"))
        return new DriveBoxAccessible(static_cast<DriveListBox *>(object));
    if (className == QLatin1String("CounterLabel"))
        return new CounterAccessible(static_cast<CounterLabel *>(object));
    return nullptr;
}

} // namespace

void ListBoxes::installAccessibleInterfaces()
{
    QAccessible::installFactory(accessibleInterface); // once: Qt keeps each factory once
}

FramePacer::FramePacer(QObject *parent, int interval) : QObject(parent), m_interval(interval)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &FramePacer::showIfDue);
}

void FramePacer::setInterval(int interval)
{
    m_interval = interval;
    if (m_asked)
        m_timer.start(int(untilDue()));
}

qint64 FramePacer::untilDue() const
{
    return m_sinceFrame.isValid() ? std::max<qint64>(0, m_interval - m_sinceFrame.elapsed()) : 0;
}

void FramePacer::ask()
{
    if (m_asked)
        return;
    m_asked = true;
    m_timer.start(int(untilDue()));
}

void FramePacer::showIfDue()
{
    if (!m_asked)
        return;
    if (const qint64 wait = untilDue(); wait > 0) {
        if (!m_timer.isActive())
            m_timer.start(int(wait));
        return;
    }
    m_timer.stop();
    m_asked = false;
    m_sinceFrame.start();
    emit frame();
}

DriveListBox::DriveListBox(DriveList *model, QWidget *parent) : QComboBox(parent), m_model(model)
{
    ListBoxes::installAccessibleInterfaces();
    useWhiteList(this);
    connect(this, &QComboBox::activated, this, [this](int index) { m_model->SetDrive(itemText(index)); });
    connect(m_model, &DriveList::changed, this, &DriveListBox::sync);
    sync();
}

void DriveListBox::sync()
{
    const QStringList drives = m_model->drives();
    if (drives != m_shown || count() != drives.size()) {
        clear();
        addItems(drives);
        m_shown = drives;
    }
    const QString drive = m_model->Drive();
    if (currentText() != drive || currentIndex() < 0)
        setCurrentIndex(int(drives.indexOf(drive)));
}

DirListBox::DirListBox(DiskFolderList *model, FramePacer *frames, QWidget *parent)
    : QListView(parent), m_model(model), m_frames(frames),
      m_rows(new FolderRows(style()->standardIcon(QStyle::SP_DirOpenIcon), style()->standardIcon(QStyle::SP_DirIcon), this))
{
    setModel(m_rows);
    setItemDelegate(new IndentDelegate(this));
    setIconSize(QSize(16, 16));
    followAtScreenRate(this, m_following, frames, m_model);
    connect(this, &QListView::doubleClicked, this, &DirListBox::open);
    sync();
}

void DirListBox::sync()
{
    m_following.behind = false;
    m_rows->show(m_model->Path(), m_model->contents());
    m_openRow = m_rows->openRow();
    setCurrentIndex(m_rows->index(m_openRow, 0));
    scrollTo(currentIndex());
    executeDelayedItemsLayout(); // laid out now: painted in this frame, not in one more
}

bool DirListBox::stale() const
{
    return m_rows->path() != m_model->Path() || m_rows->contents() != m_model->contents();
}

void DirListBox::followWalk(bool walking)
{
    ::followWalk(this, m_following, m_frames, m_model, walking);
}

QString DirListBox::rowPath(int row) const
{
    return m_rows->index(row, 0).data(PathRole).toString();
}

void DirListBox::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        open(currentIndex());
        return;
    }
    QListView::keyPressEvent(event);
}

// The open folder's row becomes current whenever the list moves, by a drive change or at
// each folder of a walk. Qt 6.4's list view then tells assistive tools that the row has the
// focus even when the list has not, and a screen reader follows it away from the control the
// user is on. Only a list that has the focus says so.
void DirListBox::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    if (hasFocus())
        QListView::currentChanged(current, previous);
    else
        QAbstractItemView::currentChanged(current, previous);
}

void DirListBox::open(const QModelIndex &index)
{
    const QString path = index.data(PathRole).toString();
    if (!m_model->SetPath(path))
        emit openFailed(path, m_model->ErrorString());
}

FileListBox::FileListBox(DiskFileList *model, FramePacer *frames, QWidget *parent)
    : QListView(parent), m_model(model), m_frames(frames), m_rows(new FileRows(this))
{
    setModel(m_rows);
    followAtScreenRate(this, m_following, frames, m_model);
    sync();
}

void FileListBox::sync()
{
    m_following.behind = false;
    m_rows->show(m_model->shown());
    executeDelayedItemsLayout();
}

bool FileListBox::stale() const
{
    return !m_rows->shows(m_model->shown());
}

void FileListBox::followWalk(bool walking)
{
    ::followWalk(this, m_following, m_frames, m_model, walking);
}

CounterLabel::CounterLabel(QWidget *parent) : QLabel(parent)
{
    ListBoxes::installAccessibleInterfaces();
}

void CounterLabel::announce()
{
    if (text() == m_announced)
        return;
    m_announced = text();
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}
