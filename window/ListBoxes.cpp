// SPDX-License-Identifier: GPL-3.0-or-later
// The drive, folder and file list widgets: views over the list models that follow them at
// screen rate at most, however fast code moves the models.
#include "ListBoxes.h"

#include "DriveListModel.h"
#include "FileListModel.h"
#include "FolderListModel.h"
#include "Paths.h"

#include <QDir>
#include <QKeyEvent>
#include <QStyledItemDelegate>

namespace {

constexpr int FrameInterval = 16; // ms: one screen refresh
constexpr int IndentRole = Qt::UserRole + 1;
constexpr int PathRole = Qt::UserRole + 2;
constexpr int IndentStep = 8;

// White with black text, as lists are; a drop-down list that cannot be edited draws its face
// in the button colours, so those too.
void useWhiteList(QWidget *widget)
{
    QPalette palette = widget->palette();
    for (QPalette::ColorRole face : {QPalette::Base, QPalette::Button})
        palette.setColor(face, Qt::white);
    for (QPalette::ColorRole text : {QPalette::Text, QPalette::ButtonText})
        palette.setColor(text, Qt::black);
    widget->setPalette(palette);
}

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

// Where each folder on the way to `path` ends, outermost first, the open folder last: the
// root keeps its separator ("/", "c:\"). One pass over the path, however deep it is.
QList<qsizetype> chainEnds(const QString &path)
{
    QList<qsizetype> ends;
    if (path.isEmpty())
        return ends;
    const QChar sep = QDir::separator();
    qsizetype root = path.indexOf(sep) + 1;
#if defined(Q_OS_WIN)
    if (path.startsWith(QStringLiteral("\\\\"))) { // \\server\share
        root = path.indexOf(sep, 2);
        root = root < 0 ? path.size() : path.indexOf(sep, root + 1);
        root = root < 0 ? path.size() : root;
    }
#endif
    ends.append(root);
    for (qsizetype i = root + 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == sep)
            ends.append(i);
    }
    return ends;
}

} // namespace

// The rows of the folder list, over snapshots of the model's names: no item per row.
class DirRows : public QAbstractListModel
{
public:
    DirRows(const QIcon &open, const QIcon &closed, QObject *parent)
        : QAbstractListModel(parent), m_open(open), m_closed(closed)
    {
    }

    void show(const QString &path, FolderCache::Contents contents)
    {
        beginResetModel();
        m_path = path;
        m_ends = chainEnds(path);
        m_contents = std::move(contents);
        m_prefix = Paths::withSeparator(path);
        endResetModel();
    }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_ends.size() + children());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        const qsizetype row = index.row();
        const bool ancestor = row < m_ends.size();
        switch (role) {
        case Qt::DisplayRole:
            if (!ancestor)
                return m_contents->folders.at(row - m_ends.size());
            return row == 0 ? m_path.left(m_ends[0]) : Paths::leafName(QStringView(m_path).first(m_ends[row]));
        case Qt::DecorationRole:
            return ancestor ? m_open : m_closed;
        case Qt::AccessibleDescriptionRole:
            // Level 1 is the root, as the indentation shows it.
            return row == openRow() ? tr("open folder, level %1").arg(row + 1)
                : ancestor          ? tr("folder above, level %1").arg(row + 1)
                                    : tr("subfolder, level %1").arg(m_ends.size() + 1);
        case IndentRole:
            return int(ancestor ? row : m_ends.size());
        case PathRole:
            return ancestor ? m_path.left(m_ends[row]) : m_prefix + m_contents->folders.at(row - m_ends.size());
        default:
            return {};
        }
    }
    int openRow() const { return int(m_ends.size()) - 1; }

private:
    qsizetype children() const { return m_contents ? m_contents->folders.size() : 0; }

    QString m_path;
    QList<qsizetype> m_ends; // of each folder on the way to m_path
    FolderCache::Contents m_contents;
    QString m_prefix;
    QIcon m_open;
    QIcon m_closed;
};

// The rows of the file list, over one reading of its folder: names are decoded as they are shown.
class FileRows : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    void show(FileListModel::Shown shown)
    {
        beginResetModel();
        m_shown = std::move(shown);
        endResetModel();
    }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_shown.count());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(m_shown.name(index.row())) : QVariant();
    }

private:
    FileListModel::Shown m_shown;
};

namespace {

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

DriveListBox::DriveListBox(DriveListModel *model, QWidget *parent) : QComboBox(parent), m_model(model)
{
    useWhiteList(this);
    connect(this, &QComboBox::activated, this, [this](int index) { m_model->SetDrive(itemText(index)); });
    connect(m_model, &DriveListModel::changed, this, &DriveListBox::sync);
    sync();
}

void DriveListBox::sync()
{
    const QStringList drives = m_model->drives();
    QStringList shown;
    for (int i = 0; i < count(); ++i)
        shown.append(itemText(i));
    if (shown != drives) {
        clear();
        addItems(drives);
    }
    setCurrentIndex(int(drives.indexOf(m_model->Drive())));
}

DirListBox::DirListBox(FolderListModel *model, QWidget *parent)
    : QListView(parent), m_model(model),
      m_rows(new DirRows(style()->standardIcon(QStyle::SP_DirOpenIcon), style()->standardIcon(QStyle::SP_DirIcon), this))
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

FileListBox::FileListBox(FileListModel *model, QWidget *parent)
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
