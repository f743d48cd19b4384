// SPDX-License-Identifier: GPL-3.0-or-later
// The drive, folder and file list widgets: views over the list models that follow them at
// screen rate at most, however fast code moves the models.
#include "ListBoxes.h"

#include "DriveList.h"
#include "DiskFileList.h"
#include "DiskFolderList.h"
#include "FileRows.h"
#include "FolderRows.h"

#include <QDir>
#include <QKeyEvent>
#include <QStyledItemDelegate>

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

// A list view that shows a model's names and catches up with it at most once a frame.
template<typename Box, typename Model>
void followAtScreenRate(Box *box, QTimer &update, Model *model)
{
    useWhiteList(box);
    box->setEditTriggers(QAbstractItemView::NoEditTriggers);
    box->setUniformItemSizes(true);
    update.setSingleShot(true);
    update.setInterval(FrameInterval);
    QObject::connect(&update, &QTimer::timeout, box, &Box::sync);
    QObject::connect(model, &Model::changed, box, [&update] {
        if (!update.isActive())
            update.start();
    });
}

} // namespace

DriveListBox::DriveListBox(DriveList *model, QWidget *parent) : QComboBox(parent), m_model(model)
{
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

DirListBox::DirListBox(DiskFolderList *model, QWidget *parent)
    : QListView(parent), m_model(model),
      m_rows(new FolderRows(style()->standardIcon(QStyle::SP_DirOpenIcon), style()->standardIcon(QStyle::SP_DirIcon), this))
{
    setModel(m_rows);
    setItemDelegate(new IndentDelegate(this));
    setIconSize(QSize(16, 16));
    followAtScreenRate(this, m_update, m_model);
    connect(this, &QListView::doubleClicked, this, &DirListBox::open);
    sync();
}

void DirListBox::sync()
{
    m_update.stop();
    m_rows->show(m_model->Path(), m_model->contents());
    m_openRow = m_rows->openRow();
    setCurrentIndex(m_rows->index(m_openRow, 0));
    scrollTo(currentIndex());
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

void DirListBox::open(const QModelIndex &index)
{
    const QString path = index.data(PathRole).toString();
    if (!m_model->SetPath(path))
        emit openFailed(path, m_model->ErrorString());
}

FileListBox::FileListBox(DiskFileList *model, QWidget *parent)
    : QListView(parent), m_model(model), m_rows(new FileRows(this))
{
    setModel(m_rows);
    followAtScreenRate(this, m_update, m_model);
    sync();
}

void FileListBox::sync()
{
    m_update.stop();
    m_rows->show(m_model->shown());
}
