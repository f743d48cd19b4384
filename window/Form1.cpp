// SPDX-License-Identifier: GPL-3.0-or-later
// The program's one window: the lists, the mode controls, the two commands and the end of a run.
#include "Form1.h"

#include "DriveList.h"
#include "DiskFileList.h"
#include "DiskFolderList.h"
#include "EventLoopWake.h"
#include "FolderArgument.h"
#include "ListBoxes.h"
#include "ListingChoice.h"
#include "ListingFile.h"
#include "ListingRun.h"
#include "ListingText.h"
#include "QuietThread.h"
#include "SaveDialog.h"
#include "Version.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>

#include <cmath>
#include <utility>

namespace {

constexpr int TwipsPerPixel = 15;

QRect twips(int left, int top, int width, int height)
{
    return {left / TwipsPerPixel, top / TwipsPerPixel, width / TwipsPerPixel, height / TwipsPerPixel};
}

// Label2 sizes itself to its text; this is its place before it has any.
const QRect Label2Place = twips(2640, 540, 120, 225);

using Listing::withoutFinalPeriod;

QString lockedTooLong(const QString &path)
{
    return Form1::tr("File %1 stayed locked by another program for %2 seconds:\nthe listing was written without the lock.")
        .arg(QDir::toNativeSeparators(path))
        .arg(ListingFile::LockWaitSeconds);
}

// A window of its own is a frame to assistive tools, which then read its title; Qt takes a
// plain widget for a part of a window.
QAccessibleInterface *windowInterface(const QString &className, QObject *object)
{
    if (className == QLatin1String("Form1"))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    return nullptr;
}

QString caption(const QWidget *widget)
{
    if (auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    if (auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    return {};
}

} // namespace

Form1::Form1(SaveDialog *dialog, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint),
      m_drives(new DriveList(this)),
      m_folders(new DiskFolderList(m_cache, this)),
      m_files(new DiskFileList(m_cache, this)),
      CommonDialog1(dialog),
      m_walkEnded(new EventLoopWake(this)),
      m_following(new QTimer(this)),
      m_listFrames(new FramePacer(this)),
      m_counterFrames(new FramePacer(this))
{
    m_following->setInterval(ListBoxes::FrameInterval);
    QAccessible::installFactory(windowInterface);
    ListBoxes::installAccessibleInterfaces();
    if (!CommonDialog1) {
        m_ownDialog = std::make_unique<FileSaveDialog>(this);
        CommonDialog1 = m_ownDialog.get();
    }
    setWindowTitle(windowCaption());
    setAcceptDrops(true);
    setWindowIcon(windowIconSet());
    setFixedSize(5880 / TwipsPerPixel, 5160 / TwipsPerPixel);

    // The lists start on the process's current folder, or the root when that has gone.
    if (!m_folders->SetPath(DiskFolderList::currentPath()))
        m_folders->SetPath(DriveList::fallbackDrive());
    m_files->SetPath(m_folders->Path());
    m_drives->showFolder(m_folders->Path());
    m_folders->watchDisk(true);

    createControls();
    placeControls();
    fitFonts();
    connectHandlers();
    Form1_Load();
}

// A walk still going when the window goes (its program ends) stops before its next folder.
Form1::~Form1()
{
    if (m_run)
        m_run->stop();
    if (m_walker.joinable())
        m_walker.join();
}

QString Form1::windowCaption()
{
    return QStringLiteral("Varmeno version " VARMENO_VERSION);
}

// Both sizes: the title bar takes the 16-pixel image, the task switcher the 32-pixel one.
QIcon Form1::windowIconSet()
{
    QIcon icon;
    icon.addFile(QStringLiteral(":/varmeno/varmeno-16.png"), QSize(16, 16));
    icon.addFile(QStringLiteral(":/varmeno/varmeno-32.png"), QSize(32, 32));
    return icon;
}

QStringList Form1::patterns()
{
    return {QStringLiteral(" *.*"),   QStringLiteral(" *.mp3"), QStringLiteral(" *.mpg"), QStringLiteral(" *.avi"),
            QStringLiteral(" *.jpg"), QStringLiteral(" *.bmp"), QStringLiteral(" *.gif"), QStringLiteral(" *.ico"),
            QStringLiteral(" *.dat"), QStringLiteral(" *.wav"), QStringLiteral(" *.txt"), QStringLiteral(" *.ram"),
            QStringLiteral(" *.swf"), QStringLiteral(" *.doc"), QStringLiteral(" *.rtf"), QStringLiteral(" *.xls"),
            QStringLiteral(" *.ppt"), QStringLiteral(" *.wma")};
}

void Form1::createControls()
{
    ui.Frame2 = new QGroupBox(this);
    ui.Option1 = new QRadioButton(tr("&Filename Only"), ui.Frame2);
    ui.Option2 = new QRadioButton(tr("File name with full &Path"), ui.Frame2);
    ui.Command1 = new QPushButton(tr("Make &List"), ui.Frame2);
    ui.Command2 = new QPushButton(tr("E&xit"), ui.Frame2);
    ui.Label2 = new CounterLabel(ui.Frame2);
    ui.Option3 = new QRadioButton(tr("F&older name  Only"), ui.Frame2);
    ui.Picture1 = new QLabel(this);
    ui.Frame1 = new QGroupBox(this);
    ui.Check1 = new QCheckBox(tr("&Include all sub folders "), ui.Frame1);
    ui.Combo1 = new QComboBox(ui.Frame1);
    ui.File1 = new FileListBox(m_files, m_listFrames, ui.Frame1);
    ui.Dir1 = new DirListBox(m_folders, m_listFrames, ui.Frame1);
    ui.Drive1 = new DriveListBox(m_drives, ui.Frame1);
    ui.Label1 = new QLabel(tr("File Type"), ui.Frame1);

    ui.Option1->setChecked(true);
    nameForAssistiveTools();
    for (QPushButton *button : {ui.Command1, ui.Command2}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    showCounterReadably();
    ui.Label2->setAlignment(Qt::AlignCenter);

    ui.Combo1->setEditable(true);
    ui.Combo1->setInsertPolicy(QComboBox::NoInsert);
    ListBoxes::useWhiteList(ui.Combo1);

    ui.Picture1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    ui.Picture1->setLineWidth(2);
    ui.Picture1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // Tab order: Option1, Option2, Command1, Command2, Option3, Check1, Combo1, File1, Dir1, Drive1.
    const QList<QWidget *> order{ui.Option1, ui.Option2, ui.Command1, ui.Command2, ui.Option3,
                                 ui.Check1,  ui.Combo1,  ui.File1,    ui.Dir1,     ui.Drive1};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    ui.Label2->setFocusPolicy(Qt::NoFocus);
    ui.Picture1->setFocusPolicy(Qt::NoFocus);
}

// What a screen reader says for the controls whose captions do not say it.
void Form1::nameForAssistiveTools()
{
    ui.Drive1->setAccessibleName(tr("Drives"));
    ui.Dir1->setAccessibleName(tr("Folders"));
    ui.File1->setAccessibleName(tr("Files"));
    ui.Combo1->setAccessibleName(tr("File Type"));
    ui.Label1->setBuddy(ui.Combo1);
    ui.Label2->setAccessibleName(tr("Entries listed"));
    ui.Picture1->setAccessibleName(QStringLiteral("Varmeno"));
    ui.Picture1->setAccessibleDescription(tr("Numbered text listings of folders. %1").arg(Listing::creditLine()));
}

// The counter's dark grey, unless the frame behind it is dark too: then a light grey that
// keeps at least 4.5:1 against it.
void Form1::showCounterReadably()
{
    // The frames take the window's palette; the window hears of a change before they do.
    const QColor frame = palette().color(QPalette::Window);
    QColor text(0x40, 0x40, 0x40);
    if (contrast(text, frame) < 4.5)
        text = contrast(QColor(0xC0, 0xC0, 0xC0), frame) >= 4.5 ? QColor(0xC0, 0xC0, 0xC0) : QColor(Qt::white);
    QPalette palette = ui.Label2->palette();
    palette.setColor(QPalette::WindowText, text);
    ui.Label2->setPalette(palette);
}

// The contrast ratio of two colours, as the web's accessibility guidelines define it.
double Form1::contrast(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

void Form1::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && ui.Label2)
        showCounterReadably();
}

void Form1::placeControls()
{
    ui.Frame2->setGeometry(twips(1170, 3855, 4620, 1185));
    ui.Option1->setGeometry(twips(150, 210, 1320, 255));
    ui.Option2->setGeometry(twips(150, 510, 1980, 255));
    ui.Command1->setGeometry(twips(3345, 255, 1125, 360));
    ui.Command2->setGeometry(twips(3345, 660, 1125, 360));
    ui.Label2->setGeometry(Label2Place);
    ui.Option3->setGeometry(twips(150, 795, 1695, 255));
    ui.Picture1->setGeometry(twips(90, 120, 960, 4920));
    ui.Frame1->setGeometry(twips(1170, 30, 4620, 3810));
    ui.Check1->setGeometry(twips(180, 3330, 1935, 345));
    ui.Combo1->setGeometry(twips(3405, 3330, 1050, 315));
    ui.File1->setGeometry(twips(2220, 240, 2235, 3015));
    ui.Dir1->setGeometry(twips(180, 675, 1935, 2565));
    ui.Drive1->setGeometry(twips(180, 255, 1950, 315));
    ui.Label1->setGeometry(twips(2220, 3390, 645, 195));
    ui.Label1->adjustSize();
}

// Tahoma where it exists; elsewhere the narrowest sans font at hand, made smaller only as far
// as every caption needs to stay whole in its place.
void Form1::fitFonts()
{
    QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                               {QStringLiteral("Liberation Sans Narrow"), QStringLiteral("DejaVu Sans Condensed"),
                                QStringLiteral("Arial Narrow"), QStringLiteral("Liberation Sans"),
                                QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Fixedsys"),
                               {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono"),
                                QStringLiteral("Noto Sans Mono")});
    QFont counter(QStringLiteral("Fixedsys"));
    counter.setStyleHint(QFont::TypeWriter);
    counter.setPointSizeF(9);
    ui.Label2->setFont(counter);

    const QList<QWidget *> captioned{ui.Option1, ui.Option2, ui.Option3, ui.Check1, ui.Command1, ui.Command2};
    const QList<QWidget *> framed{ui.Option1, ui.Option2, ui.Option3, ui.Check1, ui.Command1, ui.Command2,
                                  ui.Combo1,  ui.File1,   ui.Dir1,    ui.Drive1, ui.Label1};
    QFont font(QStringLiteral("Tahoma"));
    font.setStyleHint(QFont::SansSerif);
    for (qreal size = 8.25; size >= 6.0; size -= 0.25) {
        font.setPointSizeF(size);
        const QFontMetrics metrics(font);
        const bool fits = std::all_of(captioned.begin(), captioned.end(), [&](QWidget *w) {
            w->setFont(font);
            const int textWidth = metrics.horizontalAdvance(QString(caption(w)).remove(u'&'));
            const int room = qobject_cast<QPushButton *>(w)
                ? w->width() - 2 * w->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, w)
                : w->width() - (w->sizeHint().width() - textWidth);
            return textWidth <= room && metrics.height() <= w->height();
        });
        // File Type must end before the pattern box begins.
        const bool labelFits = ui.Label1->x() + metrics.horizontalAdvance(ui.Label1->text()) < ui.Combo1->x();
        if (fits && labelFits)
            break;
    }
    for (QWidget *w : framed)
        w->setFont(font);
    ui.Label1->adjustSize();
}

void Form1::connectHandlers()
{
    connect(m_drives, &DriveList::changed, this, &Form1::Drive1_Change);
    connect(m_folders, &DiskFolderList::changed, this, &Form1::Dir1_Change);
    connect(ui.Combo1->lineEdit(), &QLineEdit::textEdited, this, &Form1::Combo1_Change);
    connect(ui.Combo1, &QComboBox::textActivated, this, &Form1::Combo1_Change);
    connect(ui.Option1, &QRadioButton::clicked, this, &Form1::Option1_Click);
    connect(ui.Option2, &QRadioButton::clicked, this, &Form1::Option1_Click);
    connect(ui.Option3, &QRadioButton::clicked, this, &Form1::Option3_Click);
    connect(ui.Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(ui.Command2, &QPushButton::clicked, this, &Form1::Command2_Click);
    connect(ui.Dir1, &DirListBox::openFailed, this, [this](const QString &path, const QString &reason) {
        warn(cannotOpen(path, reason));
    });
    connect(m_listFrames, &FramePacer::frame, this, [this] {
        if (m_driveBehind)
            showDrive();
    });
    connect(m_following, &QTimer::timeout, this, &Form1::followTreeListing);
    connect(m_walkEnded, &EventLoopWake::woken, this, &Form1::followTreeListing);
    connect(m_counterFrames, &FramePacer::frame, this, [this] {
        if (m_countToShow >= 0)
            setLabel2(u' ' + QString::number(std::exchange(m_countToShow, -1)), false);
    });
}

void Form1::Form1_Load()
{
    ui.Combo1->addItems(patterns());
    ui.Combo1->setCurrentIndex(0);
    m_files->SetPattern(Listing::TrimSpaces(ui.Combo1->currentText()).toString());

    QIcon banner(QStringLiteral(":/varmeno/banner.png"));
    ui.Picture1->setPixmap(banner.pixmap(QSize(60, 328), devicePixelRatioF()));
}

void Form1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_centred && screen()) {
        m_centred = true;
        QRect frame = frameGeometry();
        frame.moveCenter(screen()->availableGeometry().center());
        move(frame.topLeft());
    }
}

bool Form1::openFromOutside(const QString &path)
{
    QString refused;
    const QString folder = DiskFolderList::folderFor(FolderArgument::resolve(path, &refused));
    if (refused.isEmpty() && m_folders->SetPath(folder))
        return true;
    warn(refused.isEmpty() ? cannotOpen(folder, m_folders->ErrorString()) : cannotOpen(path, refused));
    return false;
}

// A folder dropped from a file manager, or a file for its folder; nothing during a walk.
void Form1::dragEnterEvent(QDragEnterEvent *event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (!m_walking && !m_closing && !urls.isEmpty() && urls.first().isLocalFile())
        event->acceptProposedAction();
}

void Form1::dropEvent(QDropEvent *event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (m_walking || m_closing || urls.isEmpty() || !urls.first().isLocalFile())
        return;
    event->acceptProposedAction();
    openFromOutside(DiskFolderList::fromLocalUrl(urls.first()));
}

void Form1::Drive1_Change()
{
    if (!m_folders->SetPath(m_drives->Drive())) {
        m_drives->SetDrive(DriveList::fallbackDrive());
        // When even that drive cannot be opened, the lists stay where they were.
        m_drives->showFolder(m_folders->Path());
        ui.Drive1->sync();
    }
}

void Form1::Dir1_Change()
{
    m_files->showFolderOf(*m_folders);
    // A walk moves the folder list a few times a folder: the drive box, like the lists, follows
    // it at their frames.
    if (m_walking)
        m_driveBehind = true;
    else
        showDrive();
}

void Form1::showDrive()
{
    m_driveBehind = false;
    m_drives->showFolder(m_folders->Path());
    ui.Drive1->sync();
}

void Form1::Combo1_Change()
{
    m_files->SetPattern(Listing::TrimSpaces(ui.Combo1->currentText()).toString());
    m_files->Refresh();
}

void Form1::Option1_Click()
{
    ui.Check1->setEnabled(true);
    ui.File1->setEnabled(true);
    ui.Combo1->setEnabled(true);
}

void Form1::Option3_Click()
{
    ui.Check1->setChecked(false);
    ui.Check1->setEnabled(false);
    ui.File1->setEnabled(false);
    ui.Combo1->setEnabled(false);
}

void Form1::Command1_Click()
{
    if (m_walking || m_closing)
        return;
    // Disabling "Make List" moves the focus on to "Exit"; it comes back, so that a keyboard or
    // screen-reader user is not left on "Exit" when the listing ends.
    m_focusBack = focusWidget();
    ui.Command1->setEnabled(false);
    setLabel2(QString());
    ui.Command1->setEnabled(true);
    giveFocusBack();

    CommonDialog1->ShowSave();
    OutputFile = CommonDialog1->FileName();
    if (OutputFile.isEmpty())
        return;

    const Listing::Mode mode = ui.Option1->isChecked()   ? Listing::Mode::Names
                               : ui.Option2->isChecked() ? Listing::Mode::Paths
                                                         : Listing::Mode::Folders;
    const Listing::Choice choice{mode, ui.Check1->isChecked(), Listing::formatFor(OutputFile)};
    if (choice.tree && choice.mode != Listing::Mode::Folders) {
        makeTreeListing(choice);
        return; // it ends when its walk comes back
    }
    makeFolderListing(choice);
    endListing();
}

void Form1::giveFocusBack()
{
    if (m_focusBack && m_focusBack->isEnabled())
        m_focusBack->setFocus(Qt::OtherFocusReason);
}

// Folder listings stay on the window's thread: they list the lists' own reading, which
// belongs to it, and a folder is quick to write once it is read.
void Form1::makeFolderListing(const Listing::Choice &choice)
{
    // The folder as it is now: read afresh, or shown unchanged by its stamp.
    if (!m_folders->Refresh()) {
        warn(cannotOpen(m_folders->Path(), m_folders->ErrorString()));
        return;
    }
    m_files->SetPath(m_folders->Path());
    const ListingResult result = ListingRun(OutputFile).run(choice, *m_folders, *m_files);
    if (!result.ok)
        warn(cannotWrite(result.path, result.reason));
    else if (result.lockWaitedOut)
        warn(lockedTooLong(result.path));
}

// The walk runs on a thread of its own and touches no list: the window stays live, shows
// where the walk is at the lists' frames, and takes the run's end when it comes back.
void Form1::makeTreeListing(const Listing::Choice &choice)
{
    m_run = std::make_unique<ListingRun>(OutputFile);
    m_run->followProgress();
    if (!m_run->open()) { // told at once, before any folder is read
        warn(cannotWrite(OutputFile, m_run->result().reason));
        m_run.reset();
        endListing();
        return;
    }
    setLabel2(QString());

    m_walking = true;
    setBrowsingEnabled(false);
    m_listFrames->setInterval(ListBoxes::WalkFrameInterval);
    ui.Dir1->followWalk(true);
    ui.File1->followWalk(true);
    m_walkStart = m_folders->Path();
    m_hold.emplace(m_cache);
    m_movesShown = 0;
    m_countAsked = 0;
    m_following->start();

    Listing::Walking walking;
    walking.source = m_treeSource;
    m_walkDone.store(false);
    m_walker = QuietThread::start(
        [done = &m_walkDone, ended = m_walkEnded, run = m_run.get(), choice, start = m_walkStart,
         pattern = m_files->Pattern(), walking] {
            run->runTree(choice, start, pattern, walking);
            done->store(true, std::memory_order_release);
            ended->wake();
        });
}

// The run's progress, at the window's frames: the counter at screen rate, the lists at theirs;
// and its end, once the walker's thread is done with it, at once when it wakes the window.
void Form1::followTreeListing()
{
    if (!m_run)
        return; // a wake from a walk whose end a frame took
    if (m_walkDone.load(std::memory_order_acquire)) {
        treeListingEnded();
        return;
    }
    const ListingRun::Progress progress = m_run->progress();
    if (progress.entries != m_countAsked) {
        m_countAsked = m_countToShow = progress.entries;
        m_counterFrames->ask();
    }
    if (progress.moves != m_movesShown && progress.contents && m_listFrames->untilDue() <= 0) {
        m_movesShown = progress.moves;
        m_folders->showReading(progress.folder, progress.contents);
        m_listFrames->ask();
    }
}

void Form1::treeListingEnded()
{
    m_walker.join();
    const std::unique_ptr<ListingRun> run = std::move(m_run);
    m_following->stop();
    m_hold.reset();
    m_walking = false;
    m_countToShow = -1;
    m_listFrames->setInterval(ListBoxes::FrameInterval);
    ui.Dir1->followWalk(false);
    ui.File1->followWalk(false);
    if (m_closing) {
        Form1_Unload(); // the footer, now that the walk is over
        close();
        return;
    }

    if (m_driveBehind)
        showDrive();
    setBrowsingEnabled(true);
    const ListingResult &result = run->result();
    if (result.entries > 0)
        showCount(result.entries);
    // Shows the folders as they are now, not as they were when the walk read them; the file
    // list follows a folder list that re-read.
    if (!m_folders->SetPath(m_walkStart))
        m_files->Refresh();

    if (!result.ok) {
        const qint64 lost = result.linesLost;
        if (lost == 0) // refused before the listing wrote
            warn(cannotWrite(OutputFile, result.reason));
        else
            warn((lost == 1 ? tr("%1 line could not be written to %2:\n%3.") : tr("%1 lines could not be written to %2:\n%3."))
                     .arg(lost)
                     .arg(QDir::toNativeSeparators(OutputFile), withoutFinalPeriod(result.reason)));
    } else if (result.lockWaitedOut) {
        warn(lockedTooLong(OutputFile));
    }
    endListing();
}

void Form1::endListing()
{
    if (!m_closing) { // closed while the save dialog was up: the close steps have run
        ui.Command1->setEnabled(true);
        giveFocusBack();
    }
    emit listingEnded();
}

// The lists, the pattern box and the check box sit in Frame1: disabling the frame disables
// them, and enabling it again gives each back the state it had of its own (File1 greyed out
// by Option3 stays so). "E&xit", in the other frame, stays live.
void Form1::setBrowsingEnabled(bool enabled)
{
    ui.Frame1->setEnabled(enabled);
    for (QWidget *w : std::initializer_list<QWidget *>{ui.Option1, ui.Option2, ui.Option3, ui.Command1})
        w->setEnabled(enabled);
}

// The counter shows a walk's total with one leading space.
void Form1::showCount(qint64 count)
{
    setLabel2(u' ' + QString::number(count));
}

// Label2 sizes itself to its text around its centre. Screen readers hear of the number when
// it is final or cleared, not at each step of a walk.
void Form1::setLabel2(const QString &text, bool announce)
{
    const int centre = Label2Place.center().x();
    ui.Label2->setText(text);
    ui.Label2->adjustSize();
    ui.Label2->move(centre - ui.Label2->width() / 2, ui.Label2->y());
    if (announce)
        ui.Label2->announce();
}

QString Form1::cannotOpen(const QString &folder, const QString &reason)
{
    return tr("Cannot open folder %1:\n%2.").arg(QDir::toNativeSeparators(folder), withoutFinalPeriod(reason));
}

QString Form1::cannotWrite(const QString &path, const QString &reason)
{
    return tr("Cannot write file %1:\n%2.").arg(QDir::toNativeSeparators(path), withoutFinalPeriod(reason));
}

void Form1::warn(const QString &text)
{
    if (m_warn)
        m_warn(text);
    else
        QMessageBox::warning(this, windowCaption(), text);
}

void Form1::Command2_Click()
{
    close();
}

void Form1::closeEvent(QCloseEvent *event)
{
    if (m_walking) {
        // The walk ends before its next folder; the footer follows once it is back, and then
        // the window closes. Until then it stays, greyed out, and keeps the program running.
        m_closing = true;
        m_run->stop();
        setEnabled(false);
        event->ignore();
        return;
    }
    if (!m_closing)
        Form1_Unload();
    event->accept();
}

// The end of a run: the footer goes to the last file chosen (rows take none), and the
// program ends.
void Form1::Form1_Unload()
{
    m_closing = true;
    if (!OutputFile.isEmpty() && Listing::formatFor(OutputFile) == Listing::Format::Text)
        ListingRun::appendFooter(OutputFile);
    setEnabled(false);
    QCoreApplication::quit();
}
