// SPDX-License-Identifier: GPL-3.0-or-later
// The window: its controls as laid out, its starting state, the browsing handlers, the mode
// rules and the access keys. Also writes a screenshot of the window next to the test binary.
#include "DriveList.h"
#include "DiskFileList.h"
#include "Form1.h"
#include "DiskFolderList.h"
#include "ListingText.h"
#include "ListBoxes.h"
#include "AnsweringSaveDialog.h"
#include "HeldTreeSource.h"
#include "TestUtil.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QMimeData>
#include <QUrl>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// A link L to sub1/deep, where the system can make one.
bool linkToDeep(const QTemporaryDir &dir)
{
#if defined(Q_OS_UNIX)
    // The target folder is made before the link that points to it, and && stops at a failed
    // mkpath, so false means that either the folder or the link could not be made.
    return QDir(dir.path()).mkpath(QStringLiteral("sub1/deep"))
        && TestUtil::makeLink(dir.filePath(QStringLiteral("sub1/deep")), dir.filePath(QStringLiteral("L")));
#else
    Q_UNUSED(dir);
    // Success is reported though no link is made, so that the callers' QVERIFY passes here too;
    // the data rows that name L are compiled only for Unix.
    return true;
#endif
}

// Fifteen units make one pixel, as twips do at 96 dpi. The places given to it in these tests
// divide by 15 without a remainder, so the integer division loses nothing: 1170, 3855, 4620, 1185
// become 78, 257, 308, 79.
QRect twips(int left, int top, int width, int height)
{
    return {left / 15, top / 15, width / 15, height / 15};
}

// Reads the rows out of the view's own model, not out of fileList(). The view may lag behind the
// list it shows, so tests compare fileList().names() at once but wait for this one with
// QTRY_COMPARE.
QStringList shownFiles(const FileListBox *box)
{
    QStringList rows;
    for (int row = 0; row < box->model()->rowCount(); ++row)
        rows.append(box->model()->index(row, 0).data().toString());
    return rows;
}

// Goes through real key presses, so that the window reacts as it does to a user. The old text is
// selected and removed first; with an empty text keyClicks sends nothing, and the Backspace alone
// is the edit that the window sees.
void typePattern(QComboBox *combo, const QString &text)
{
    combo->lineEdit()->selectAll();
    QTest::keyClick(combo->lineEdit(), Qt::Key_Backspace);
    QTest::keyClicks(combo->lineEdit(), text);
}

} // namespace

// Each test gets a window and a scratch folder of its own: Qt Test calls init before and cleanup
// after every test function, and again for every data row. Tests steer the window through its
// controls or its list objects, feed the save dialog its answer beforehand, and read warnings from
// m_warnings. Walk tests also hand the window a HeldTreeSource, with which they stop the walk at a
// chosen folder while the event loop goes on.
class TestForm1 : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void startsOnTheRootWhenTheCurrentFolderIsGone();
    void cleanup();

    void window();
    // Qt Test pairs a slot ending in _data with the test of the same name and runs the test once
    // for each row it adds, so the two names must change together.
    void layout_data();
    void layout();
    void captionsFitTheirPlaces();
    void startingState();
    void patterns();
    void tabOrder();
    void screenshot();

    void folderChangeMovesFileList();
    void driveChangeMovesFolderList();
    void driveThatCannotBeOpenedFallsBack();
    void typedPatternFilters_data();
    void typedPatternFilters();
    void chosenPatternFilters();
    void optionRules();
    void folderListOpensOnEnterAndDoubleClick();
    void vanishedFolderLeavesWindowUsable();
    void openFromOutside_data();
    void openFromOutside();
    void droppedFolderOpens_data();
    void droppedFolderOpens();
    void accessibleNames_data();
    void accessibleNames();
    void assistiveToolsHearRolesAndValues();
    void focusStaysWhereItWas_data();
    void focusStaysWhereItWas();
    void folderRowsTellLevelAndOpenFolder();
    void listsAreWhite();
    void counterStaysReadableOnADarkFrame();
    void accessKeys_data();
    void accessKeys();
    void leavingDuringAWalkEndsItBeforeTheNextFolder_data();
    void leavingDuringAWalkEndsItBeforeTheNextFolder();
    void aWalkLeavesTheViewsOnItsStart();
    void viewsFollowAWalkAtTheListsFrames();
    void theWindowStaysLiveWhileItWalks();
    void aWalksEndIsTakenWithoutAFrame();
    void closingDuringASlowWalkEndsTheProgramAfterTheFooter();

private:
    // Make List is to make a tree listing into a file in `out`; its path.
    QString chooseTreeListing(const QTemporaryDir &out)
    {
        // The click toggles the box, so this may be called only once in a test, while Check1 is
        // still off as it is in a new window; a second call would turn the tree listing off again.
        m_form->controls().Check1->click();
        const QString listing = out.filePath(QStringLiteral("tree.txt"));
        // The answer has to be in place before Command1 is clicked, because the dialog is asked in
        // the course of that click.
        m_dialog->answer(listing);
        return listing;
    }

    // Made afresh by init and removed with its contents when deleted, so a test may delete or add
    // files in it without touching the next test.
    QTemporaryDir *m_dir = nullptr;
    // Owned by the test and handed to the window as a plain pointer, so it has to outlive m_form.
    AnsweringSaveDialog *m_dialog = nullptr;
    // Also the parent of the model testers made in init, which go when it goes.
    Form1 *m_form = nullptr;
    // Filled by the sink that init installs, in the order the warnings come. The test object lives
    // through all tests, so the list has to be emptied for each.
    QStringList m_warnings;
};

// A failed check in here makes Qt Test pass over the test function itself, so the tests may take
// the files, the window and its exposure for granted.
void TestForm1::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY2(m_dir->isValid(), qPrintable(m_dir->errorString()));
    // Many expected values below rest on this set. The two spellings of mp3 show that patterns
    // ignore case, sub1 and sub2 are the only subfolders, and the four files on top plus one in
    // each subfolder make the total of 6 that a tree listing counts.
    for (const char *name : {"b.mp3", "a.MP3", "c.wav", "notes.txt", "sub1/inner.mp3", "sub2/x.txt"})
        QVERIFY(TestUtil::writeFile(m_dir->filePath(QString::fromUtf8(name))));
    m_dialog = new AnsweringSaveDialog;
    m_form = new Form1(m_dialog);
    // Every test below also runs the list views' rows through Qt's checks of item models.
    for (QAbstractItemView *view : std::initializer_list<QAbstractItemView *>{m_form->controls().Dir1, m_form->controls().File1})
        new QAbstractItemModelTester(view->model(), QAbstractItemModelTester::FailureReportingMode::QtTest, m_form);
    m_warnings.clear();
    // The sink is set after the window has been built, so m_warnings holds only what comes up from
    // here on. With it, warnings land in a list that a test can count and read.
    m_form->setWarningSink([this](const QString &text) { m_warnings.append(text); });
    m_form->show();
    // Checks of shown rows, of clicks and of focus need a window that is really on the screen, so
    // the tests start only once it is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
}

void TestForm1::cleanup()
{
    // The window goes first: it was given the pointer to the dialog and browses the scratch
    // folder, so both have to be there until it is gone. Its model testers are deleted with it as
    // its children.
    delete m_form;
    delete m_dialog;
    delete m_dir;
    m_form = nullptr;
}

// Builds a second window while the process stands in a removed folder; the one from init was made
// earlier and takes no part. All three browsing controls must agree on the fallback drive.
void TestForm1::startsOnTheRootWhenTheCurrentFolderIsGone()
{
#if defined(Q_OS_UNIX)
    const QString before = QDir::currentPath();
    const QString gone = m_dir->filePath(QStringLiteral("sub2"));
    QVERIFY(QDir::setCurrent(gone));
    QVERIFY(QDir(gone).removeRecursively());
    Form1 form(m_dialog);
    // The old current folder is restored before the first comparison, because a failing QCOMPARE
    // returns at once and would leave the later tests standing in a folder that no longer exists.
    QDir::setCurrent(before);
    QCOMPARE(form.folderList().Path(), DriveList::fallbackDrive());
    QCOMPARE(form.fileList().Path(), DriveList::fallbackDrive());
    QCOMPARE(form.controls().Drive1->currentText(), DriveList::fallbackDrive());
#else
    QSKIP("Windows does not remove the current folder of a process");
#endif
}

void TestForm1::window()
{
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Varmeno version 1.0"));
    QCOMPARE(m_form->size(), QSize(392, 344));
    // Equal limits are what keeps the window from being resized, which goes with the missing
    // maximize button checked below.
    QCOMPARE(m_form->minimumSize(), m_form->maximumSize());
    const Qt::WindowFlags flags = m_form->windowFlags();
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(flags & Qt::WindowSystemMenuHint);
    QCOMPARE(m_form->windowIcon().availableSizes(), (QList<QSize>{QSize(16, 16), QSize(32, 32)}));
    QVERIFY(!m_form->controls().Picture1->pixmap().isNull());
    // Compared in device-independent pixels, so that a pixmap made for a screen with a higher
    // pixel ratio passes as well. The height equals that of Picture1 itself: 4920 / 15 = 328.
    QCOMPARE(m_form->controls().Picture1->pixmap().deviceIndependentSize().toSize(), QSize(60, 328));
}

// Places are relative to the parent named in the row, not to the window. The text column is
// compared for buttons only and is left empty for the other controls; an & in it marks the access
// key that accessKeys tries.
void TestForm1::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("text");
    QTest::newRow("Frame2") << "Frame2" << twips(1170, 3855, 4620, 1185) << "Form1" << "";
    QTest::newRow("Option1") << "Option1" << twips(150, 210, 1320, 255) << "Frame2" << "&Filename Only";
    QTest::newRow("Option2") << "Option2" << twips(150, 510, 1980, 255) << "Frame2" << "File name with full &Path";
    QTest::newRow("Command1") << "Command1" << twips(3345, 255, 1125, 360) << "Frame2" << "Make &List";
    QTest::newRow("Command2") << "Command2" << twips(3345, 660, 1125, 360) << "Frame2" << "E&xit";
    QTest::newRow("Option3") << "Option3" << twips(150, 795, 1695, 255) << "Frame2" << "F&older name  Only";
    QTest::newRow("Picture1") << "Picture1" << twips(90, 120, 960, 4920) << "Form1" << "";
    QTest::newRow("Frame1") << "Frame1" << twips(1170, 30, 4620, 3810) << "Form1" << "";
    QTest::newRow("Check1") << "Check1" << twips(180, 3330, 1935, 345) << "Frame1" << "&Include all sub folders ";
    QTest::newRow("Combo1") << "Combo1" << twips(3405, 3330, 1050, 315) << "Frame1" << "";
    QTest::newRow("File1") << "File1" << twips(2220, 240, 2235, 3015) << "Frame1" << "";
    QTest::newRow("Dir1") << "Dir1" << twips(180, 675, 1935, 2565) << "Frame1" << "";
    QTest::newRow("Drive1") << "Drive1" << twips(180, 255, 1950, 315) << "Frame1" << "";
}

void TestForm1::layout()
{
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(QString, parent);
    QFETCH(QString, text);
    const Form1::Controls &ui = m_form->controls();
    const QMap<QString, QWidget *> byName{
        {"Frame1", ui.Frame1},     {"Frame2", ui.Frame2},     {"Picture1", ui.Picture1}, {"Drive1", ui.Drive1},
        {"Dir1", ui.Dir1},         {"File1", ui.File1},       {"Combo1", ui.Combo1},     {"Check1", ui.Check1},
        {"Option1", ui.Option1},   {"Option2", ui.Option2},   {"Option3", ui.Option3},   {"Command1", ui.Command1},
        {"Command2", ui.Command2}};
    QWidget *widget = byName.value(name);
    // A name that the map does not hold yields a null pointer, and the test fails here instead of
    // going on to use it.
    QVERIFY(widget);
    QCOMPARE(widget->geometry(), place);
    // The window itself is not in the map, so the parent name "Form1" is told apart; any other
    // parent is looked up like the controls.
    QWidget *container = parent == u"Form1" ? static_cast<QWidget *>(m_form) : byName.value(parent);
    QCOMPARE(widget->parentWidget(), container);
    // Radio buttons, check boxes and push buttons all derive from QAbstractButton, so this one
    // cast picks out every control with a caption in the table; for the others it gives null and
    // the text is passed over.
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        QCOMPARE(button->text(), text);
    if (auto *frame = qobject_cast<QGroupBox *>(widget))
        QVERIFY(frame->title().isEmpty());
}

void TestForm1::captionsFitTheirPlaces()
{
    const Form1::Controls &ui = m_form->controls();
    for (QAbstractButton *button : std::initializer_list<QAbstractButton *>{ui.Option1, ui.Option2, ui.Option3, ui.Check1}) {
        // sizeHint takes in the indicator and its spacing as well as the text, so this holds only
        // if the whole caption can be drawn in the fixed place. The font depends on the system,
        // hence the message with both widths.
        QVERIFY2(button->sizeHint().width() <= button->width(),
                 qPrintable(QStringLiteral("%1 needs %2 px, has %3").arg(button->text()).arg(button->sizeHint().width()).arg(button->width())));
        QCOMPARE(button->font().family(), ui.Option1->font().family());
    }
    for (QPushButton *button : {ui.Command1, ui.Command2}) {
        // The & is not drawn, so it is taken out before measuring; text() returns a copy, and the
        // button keeps its caption. The 8 pixels in the next check leave room for the button's
        // edges: a button 75 pixels wide may hold a text of 66 at most.
        const int text = button->fontMetrics().horizontalAdvance(button->text().remove(u'&'));
        QVERIFY2(text < button->width() - 8, qPrintable(button->text()));
        // Neither button may be the one that Enter presses in a dialog; Enter has a use of its own
        // in the folder list, where it opens a folder.
        QVERIFY(!button->isDefault());
        QVERIFY(!button->autoDefault());
    }
    QVERIFY(ui.Label1->geometry().right() < ui.Combo1->x());
    // Only the corner of the label is fixed. Its width may grow with the font, as long as it holds
    // the text and ends before Combo1.
    QCOMPARE(ui.Label1->pos(), twips(2220, 3390, 645, 195).topLeft());
    QCOMPARE(ui.Label1->text(), QStringLiteral("File Type"));
    QVERIFY(ui.Label1->width() >= ui.Label1->sizeHint().width());
    QCOMPARE(ui.Label2->palette().color(QPalette::WindowText), QColor(0x40, 0x40, 0x40));
    // font() tells what was asked for, QFontInfo what the system found for it; either one being of
    // fixed pitch will do, since not every system passes the request on in the same way.
    QVERIFY(ui.Label2->font().fixedPitch() || QFontInfo(ui.Label2->font()).fixedPitch());
}

void TestForm1::startingState()
{
    const Form1::Controls &ui = m_form->controls();
    QVERIFY(ui.Option1->isChecked());
    QVERIFY(!ui.Option2->isChecked());
    QVERIFY(!ui.Option3->isChecked());
    QVERIFY(!ui.Check1->isChecked());
    for (QWidget *w : std::initializer_list<QWidget *>{ui.Check1, ui.File1, ui.Combo1, ui.Command1, ui.Command2})
        QVERIFY(w->isEnabled());
    QVERIFY(ui.Label2->text().isEmpty());
    // The box keeps the leading space of its entries while the file list works with the trimmed
    // pattern, so the two texts differ by that space.
    QCOMPARE(ui.Combo1->currentText(), QStringLiteral(" *.*"));
    QCOMPARE(m_form->fileList().Pattern(), QStringLiteral("*.*"));
    // Holds because init builds the window while the current folder exists;
    // startsOnTheRootWhenTheCurrentFolderIsGone covers the other case.
    QCOMPARE(m_form->folderList().Path(), TestUtil::native(QDir::currentPath()));
    QCOMPARE(m_form->fileList().Path(), m_form->folderList().Path());
    QVERIFY(m_form->outputFile().isEmpty());
}

void TestForm1::patterns()
{
    // Both the order and the leading spaces count: startingState expects the first entry to be the
    // chosen one, and chosenPatternFilters takes index 1 to be mp3.
    const QStringList expected{" *.*",   " *.mp3", " *.mpg", " *.avi", " *.jpg", " *.bmp",
                               " *.gif", " *.ico", " *.dat", " *.wav", " *.txt", " *.ram",
                               " *.swf", " *.doc", " *.rtf", " *.xls", " *.ppt", " *.wma"};
    QComboBox *combo = m_form->controls().Combo1;
    QCOMPARE(combo->count(), expected.size());
    for (int i = 0; i < combo->count(); ++i)
        QCOMPARE(combo->itemText(i), expected[i]);
    QVERIFY(combo->isEditable());
    QCOMPARE(combo->currentIndex(), 0);
}

void TestForm1::tabOrder()
{
    const Form1::Controls &ui = m_form->controls();
    const QList<QWidget *> expected{ui.Option1, ui.Option2, ui.Command1, ui.Command2, ui.Option3,
                                    ui.Check1,  ui.Combo1,  ui.File1,    ui.Dir1,     ui.Drive1};
    // The controls stand in the focus chain in this order (Tab itself enters the options at
    // the selected one, as option groups do).
    QList<QWidget *> chain;
    QWidget *w = m_form;
    // The focus chain is a ring, so following it from the window until the window comes up again
    // meets each widget once. Widgets outside the expected list, such as the frames and the inner
    // parts of the lists, are passed over.
    do {
        if (expected.contains(w))
            chain.append(w);
        w = w->nextInFocusChain();
    } while (w != m_form);
    // Turns the ring until Option1 stands first, since where the window sits in it does not
    // matter. A chain of Drive1, Option1, Option2 becomes Option1, Option2, Drive1: the cyclic
    // order stays, only the starting point moves.
    while (chain.first() != ui.Option1)
        chain.append(chain.takeFirst());
    QCOMPARE(chain, expected);
    QCOMPARE(ui.Label2->focusPolicy(), Qt::NoFocus);
}


void TestForm1::screenshot()
{
    m_form->folderList().SetPath(m_dir->path());
    // The views would otherwise take over the new folder at their next frame, and the picture
    // could still show the old one.
    m_form->controls().Dir1->sync();
    m_form->controls().File1->sync();
    const QString path = QDir(QStringLiteral(QT_TESTCASE_BUILDDIR)).filePath(QStringLiteral("Form1.png"));
    QVERIFY(m_form->grab().save(path));
}

void TestForm1::folderChangeMovesFileList()
{
    QVERIFY(m_form->folderList().SetPath(m_dir->path()));
    QCOMPARE(m_form->fileList().Path(), TestUtil::native(m_dir->path()));
    // The file list itself has moved by the time SetPath returns, so this is compared at once; the
    // rows on the screen follow later and are waited for in the next check.
    QCOMPARE(m_form->fileList().names(), (QStringList{"a.MP3", "b.mp3", "c.wav", "notes.txt"}));
    QTRY_COMPARE(shownFiles(m_form->controls().File1), (QStringList{"a.MP3", "b.mp3", "c.wav", "notes.txt"}));
    // The folder list shows the ancestors, the open folder, then its subfolders.
    DirListBox *dir = m_form->controls().Dir1;
    QTRY_COMPARE(dir->rowPath(dir->openRow()), TestUtil::native(m_dir->path()));
    const QChar separator = QDir::separator();
    // Splitting "/tmp/x" while skipping empty parts gives "tmp" and "x", so the leading separator
    // is lost and is kept apart in root. On Windows the drive is the first part and becomes the
    // root instead.
    QStringList parts = TestUtil::native(m_dir->path()).split(separator, Qt::SkipEmptyParts);
    QString root = separator;
#if defined(Q_OS_WIN)
    root = parts.takeFirst() + separator; // "c:\\"
#endif
    QCOMPARE(dir->rowPath(0), root);
    // Row 0 is the root and every part below it takes one row, so the open folder's row number
    // equals the number of parts: for "/tmp/x" the rows are "/", "tmp" and "x", and the open one
    // is row 2.
    QCOMPARE(dir->openRow(), parts.size());
    // A row shows just the folder's own name, while rowPath gives the full path; only for the root
    // are the two the same.
    for (int row = 0; row <= parts.size(); ++row)
        QCOMPARE(dir->model()->index(row, 0).data().toString(), row == 0 ? root : parts[row - 1]);
    QCOMPARE(dir->rowPath(1), root + parts[0]);
    QCOMPARE(dir->rowPath(dir->openRow() + 1), TestUtil::native(m_dir->filePath(QStringLiteral("sub1"))));
    // Rows 0 to openRow() make openRow() + 1, and sub1 and sub2 add two more. The four files must
    // not appear here.
    QCOMPARE(dir->model()->rowCount(), dir->openRow() + 3);
}

void TestForm1::driveChangeMovesFolderList()
{
    // Any mounted volume will do as the other drive: the scratch folder stands in for one.
    const QString volume = TestUtil::native(m_dir->path());
    // Only the drive is set; that the folder list and then the file list follow is the window's
    // doing and is what is tested. The way back to the fallback drive shows that it works for a
    // second change too.
    m_form->driveList().SetDrive(volume);
    QCOMPARE(m_form->folderList().Path(), volume);
    QCOMPARE(m_form->fileList().Path(), volume);
    QCOMPARE(m_form->controls().Drive1->currentText(), volume);
    const QString first = DriveList::fallbackDrive();
    m_form->driveList().SetDrive(first);
    QCOMPARE(m_form->folderList().Path(), first);
    QCOMPARE(m_form->fileList().Path(), first);
    QCOMPARE(m_form->controls().Drive1->currentText(), first);
}

void TestForm1::driveThatCannotBeOpenedFallsBack()
{
    QVERIFY(m_form->folderList().SetPath(m_dir->path()));
    // The path does not exist, like a drive without a medium. The window is moved to the scratch
    // folder first, so that arriving on the fallback drive cannot be mistaken for never having
    // moved.
    m_form->driveList().SetDrive(m_dir->filePath(QStringLiteral("no medium")));
    QCOMPARE(m_form->driveList().Drive(), DriveList::fallbackDrive());
    QCOMPARE(m_form->folderList().Path(), DriveList::fallbackDrive());
    QCOMPARE(m_form->controls().Drive1->currentText(), DriveList::fallbackDrive());
}

void TestForm1::typedPatternFilters_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("expected");
    // Covers two things at once: the spaces are trimmed off the typed text, and *.mp3 finds a.MP3
    // as well.
    QTest::newRow("spaces around") << " *.mp3 " << QStringList{"a.MP3", "b.mp3"};
    QTest::newRow("two parts") << "*.wav;*.txt" << QStringList{"c.wav", "notes.txt"};
    QTest::newRow("nothing matches") << "*.zip" << QStringList{};
    // With no pattern at all every file is shown, the same as with *.*.
    QTest::newRow("empty") << "" << QStringList{"a.MP3", "b.mp3", "c.wav", "notes.txt"};
}

void TestForm1::typedPatternFilters()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, expected);
    QVERIFY(m_form->folderList().SetPath(m_dir->path()));
    typePattern(m_form->controls().Combo1, typed);
    QCOMPARE(m_form->fileList().names(), expected);
    QTRY_COMPARE(shownFiles(m_form->controls().File1), expected);
}

void TestForm1::chosenPatternFilters()
{
    QVERIFY(m_form->folderList().SetPath(m_dir->path()));
    QComboBox *combo = m_form->controls().Combo1;
    combo->setCurrentIndex(1);
    // Qt emits textActivated only when a user picks an entry, not when the index is set by code,
    // so the signal is sent by hand to stand for the choice.
    emit combo->textActivated(combo->currentText());
    QCOMPARE(m_form->fileList().Pattern(), QStringLiteral("*.mp3"));
    QCOMPARE(m_form->fileList().names(), (QStringList{"a.MP3", "b.mp3"}));
}

// Option3 lists folder names only, so it takes away what concerns files and the subfolder box. The
// test goes into that mode and out again through each of the other two options.
void TestForm1::optionRules()
{
    const Form1::Controls &ui = m_form->controls();
    // Ticked first so that Option3 has something to clear; on a box already empty the check below
    // would prove nothing.
    ui.Check1->click();
    QVERIFY(ui.Check1->isChecked());
    ui.Option3->click();
    QVERIFY(!ui.Check1->isChecked());
    QVERIFY(!ui.Check1->isEnabled());
    QVERIFY(!ui.File1->isEnabled());
    QVERIFY(!ui.Combo1->isEnabled());
    for (QRadioButton *option : {ui.Option1, ui.Option2}) {
        ui.Option3->click();
        option->click();
        QVERIFY(option->isChecked());
        QVERIFY(ui.Check1->isEnabled());
        QVERIFY(ui.File1->isEnabled());
        QVERIFY(ui.Combo1->isEnabled());
        // Leaving Option3 makes the box usable again but does not bring back the tick it had
        // before.
        QVERIFY(!ui.Check1->isChecked());
    }
}

void TestForm1::folderListOpensOnEnterAndDoubleClick()
{
    QVERIFY(m_form->folderList().SetPath(m_dir->path()));
    DirListBox *dir = m_form->controls().Dir1;
    // The rows have to show the scratch folder before one is picked by its number; without this,
    // openRow() could still speak of the folder shown before.
    dir->sync();
    dir->setCurrentIndex(dir->model()->index(dir->openRow() + 2, 0)); // sub2
    QTest::keyClick(dir, Qt::Key_Return);
    QCOMPARE(m_form->folderList().Path(), TestUtil::native(m_dir->filePath(QStringLiteral("sub2"))));
    QCOMPARE(m_form->fileList().names(), QStringList{"x.txt"});

    dir->sync();
    // visualRect gives a true place only after the view has laid out its rows, which it otherwise
    // puts off until it is next drawn.
    dir->doItemsLayout();
    // The row just above the open folder is its parent, here the scratch folder, so the
    // double-click must undo what Enter did.
    const QModelIndex parent = dir->model()->index(dir->openRow() - 1, 0);
    const QPoint centre = dir->visualRect(parent).center();
    QTest::mouseClick(dir->viewport(), Qt::LeftButton, {}, centre); // the first click of a double-click
    QTest::mouseDClick(dir->viewport(), Qt::LeftButton, {}, centre);
    QCOMPARE(m_form->folderList().Path(), TestUtil::native(m_dir->path()));
}

void TestForm1::vanishedFolderLeavesWindowUsable()
{
    const QString gone = m_dir->filePath(QStringLiteral("sub1"));
    QVERIFY(m_form->folderList().SetPath(gone));
    QVERIFY(QDir(gone).removeRecursively());
    // Typing a pattern makes the file list read its folder again, which is gone by now: it must
    // come up empty, and the window must still take a new folder afterwards.
    typePattern(m_form->controls().Combo1, QStringLiteral("*.mp3"));
    QCOMPARE(m_form->fileList().ListCount(), 0);
    QVERIFY(m_form->folderList().SetPath(m_dir->path()));
    QCOMPARE(m_form->fileList().names(), (QStringList{"a.MP3", "b.mp3"}));

    DirListBox *dir = m_form->controls().Dir1;
    dir->sync();
    // Removed after the sync, so the view still has a row for it. As sub1 is gone already, sub2 is
    // the first row below the open folder.
    QVERIFY(QDir(m_dir->filePath(QStringLiteral("sub2"))).removeRecursively());
    dir->setCurrentIndex(dir->model()->index(dir->openRow() + 1, 0)); // sub2, gone meanwhile
    QTest::keyClick(dir, Qt::Key_Return);
    QCOMPARE(m_form->folderList().Path(), TestUtil::native(m_dir->path()));
    // Exactly one warning in the whole test: the failed opening of sub2 gives it, and reading the
    // vanished sub1 gave none.
    QCOMPARE(m_warnings.size(), 1);
    QVERIFY(m_warnings.first().contains(QStringLiteral("sub2")));
}

// The letters are those marked with & in the captions that layout_data lists. The effect column
// names the control that the key must reach, and accessKeys looks for a different sign of it in
// each case.
void TestForm1::accessKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("effect");
    QTest::newRow("Alt+O") << int(Qt::Key_O) << "Option3";
    QTest::newRow("Alt+P") << int(Qt::Key_P) << "Option2";
    QTest::newRow("Alt+F") << int(Qt::Key_F) << "Option1";
    QTest::newRow("Alt+I") << int(Qt::Key_I) << "Check1";
    QTest::newRow("Alt+L") << int(Qt::Key_L) << "Command1";
    QTest::newRow("Alt+X") << int(Qt::Key_X) << "Command2";
}

void TestForm1::accessKeys()
{
    QFETCH(int, key);
    QFETCH(QString, effect);
    const Form1::Controls &ui = m_form->controls();
    m_form->activateWindow();
    // Access keys work as shortcuts, and these fire only in the active window.
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    // Option1 is on from the start, so another option is chosen first; otherwise the key could do
    // nothing and the test would still pass.
    if (effect == u"Option1")
        ui.Option3->click();
    QTest::keyClick(m_form, Qt::Key(key), Qt::AltModifier);

    if (effect == u"Option3") {
        QTRY_VERIFY(ui.Option3->isChecked());
        QVERIFY(!ui.Combo1->isEnabled());
    } else if (effect == u"Option2") {
        QTRY_VERIFY(ui.Option2->isChecked());
    } else if (effect == u"Option1") {
        QTRY_VERIFY(ui.Option1->isChecked());
        QVERIFY(ui.Combo1->isEnabled());
    } else if (effect == u"Check1") {
        QTRY_VERIFY(ui.Check1->isChecked());
    } else if (effect == u"Command1") {
        // Making a list begins with asking for a file, so the dialog having been shown once is the
        // sign that the button was pressed.
        QTRY_COMPARE(m_dialog->shown, 1);
    } else {
        QTRY_VERIFY(!m_form->isVisible());
    }
}

void TestForm1::leavingDuringAWalkEndsItBeforeTheNextFolder_data()
{
    QTest::addColumn<bool>("exit"); // else the close box
    QTest::newRow("Exit") << true;
    QTest::newRow("close box") << false;
}

// The counter shows what the walk has written; leaving then writes no folder more, then the
// footer.
void TestForm1::leavingDuringAWalkEndsItBeforeTheNextFolder()
{
    // Both ways out have to end the same: the window hides, the walk stops before sub1, and the
    // listing is closed with its footer.
    QFETCH(bool, exit);
    const Form1::Controls &ui = m_form->controls();
    QVERIFY(m_form->folderList().SetPath(m_dir->path()));
    QTemporaryDir out;
    QVERIFY2(out.isValid(), qPrintable(out.errorString()));
    const QString listing = chooseTreeListing(out);
    // The walk waits before its next folder until the window has been left.
    HeldTreeSource source;
    // The walk takes the last subfolder first, so it writes sub2 with its single file and then
    // stands still at sub1. That leaves time for the counter to show 1, however fast the machine
    // is.
    source.holdAt(QStringLiteral("sub1"));
    m_form->setTreeSource(&source);
    QString counted;
    QTimer leaver;
    // With an interval of 0 the timer fires at every turn of the event loop, so the window is left
    // as soon as the counter shows something.
    leaver.setInterval(0);
    connect(&leaver, &QTimer::timeout, this, [&] {
        // Until the walk runs and its first count has reached the label there is nothing to
        // compare yet, so the handler waits for its next call.
        if (!m_form->isWalking() || ui.Label2->text().isEmpty())
            return;
        leaver.stop();
        counted = ui.Label2->text();
        if (exit)
            ui.Command2->click();
        else
            m_form->close();
        // Released only after the window has been left. The other way round, the walk could read
        // and write sub1 before it learns that it should stop.
        source.release();
    });
    leaver.start();
    ui.Command1->click();
    QVERIFY(TestUtil::listingEnded(*m_form));
    QCOMPARE(counted, QStringLiteral(" 1"));
    QVERIFY(!m_form->isVisible());
    // The last subfolder comes first.
    const QStringList footer{QStringLiteral("Generated by : Varmeno version 1.0"), Listing::creditLine(), TestUtil::rule()};
    // The whole file is compared, so neither the section of sub1 nor the files of the start folder
    // may stand in it: one section, then the footer.
    QCOMPARE(TestUtil::readAll(listing), TestUtil::lines(TestUtil::section(QStringLiteral("sub2"), {QStringLiteral(" 1. X.Txt")}) + footer));
}

// The lists follow a walk at a rate of their own; once it ends they show where it started,
// and the counter its total, centred where it stands.
void TestForm1::aWalkLeavesTheViewsOnItsStart()
{
    const Form1::Controls &ui = m_form->controls();
    QVERIFY(m_form->folderList().SetPath(m_dir->path()));
    ui.Check1->click();
    QTemporaryDir out;
    QVERIFY2(out.isValid(), qPrintable(out.errorString()));
    m_dialog->answer(out.filePath(QStringLiteral("tree.txt")));
    ui.Command1->click();
    QVERIFY(TestUtil::listingEnded(*m_form));
    // Four files in the start folder and one in each of sub1 and sub2.
    QCOMPARE(ui.Label2->text(), QStringLiteral(" 6"));
    // The label's width follows its text, so only its middle is fixed: the place given is 8 pixels
    // wide from x = 176, with its centre at 179. Centring an odd width in an even one may be out
    // by a pixel, hence the tolerance.
    QVERIFY(qAbs(ui.Label2->geometry().center().x() - twips(2640, 540, 120, 225).center().x()) <= 1);
    QCOMPARE(QAccessible::queryAccessibleInterface(ui.Label2)->text(QAccessible::Name), QStringLiteral("Entries listed: 6"));
    QTRY_COMPARE(shownFiles(ui.File1), (QStringList{"a.MP3", "b.mp3", "c.wav", "notes.txt"}));
    QTRY_COMPARE(ui.Dir1->rowPath(ui.Dir1->openRow()), TestUtil::native(m_dir->path()));
    QCOMPARE(ui.Dir1->currentIndex().row(), ui.Dir1->openRow());
    QCOMPARE(ui.Dir1->model()->rowCount(), ui.Dir1->openRow() + 3);
}

// The lists and the drive box follow a walk at the lists' frames; once the walk is back, the
// drive box shows the start folder's drive.
void TestForm1::viewsFollowAWalkAtTheListsFrames()
{
    const Form1::Controls &ui = m_form->controls();
    const QString sub1 = TestUtil::native(m_dir->filePath(QStringLiteral("sub1")));
    m_form->driveList().SetDrive(sub1); // the subfolder stands in for another volume
    QVERIFY(m_form->folderList().SetPath(m_dir->path()));
    QTRY_COMPARE(ui.Dir1->rowPath(ui.Dir1->openRow()), TestUtil::native(m_dir->path())); // caught up
    const QString startDrive = ui.Drive1->currentText();
    // If the start drive were sub1 itself, the drive box would read the same during the walk and
    // after it, and the comparisons below could not tell the two apart.
    QVERIFY(startDrive != sub1);
    ui.Check1->click();
    QTemporaryDir out;
    QVERIFY2(out.isValid(), qPrintable(out.errorString()));
    m_dialog->answer(out.filePath(QStringLiteral("tree.txt")));
    // The walk waits in sub1, before the folder inside it, until the test has looked.
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("sub1/inside")));
    HeldTreeSource source;
    // A folder below sub1 is held, not sub1 itself, because the walk has to be in sub1 already
    // while the views are looked at.
    source.holdAt(QStringLiteral("inside"));
    m_form->setTreeSource(&source);
    // The timer's handler only notes what it sees; the comparisons come after the listing has
    // ended, in the body of the test.
    QString shownInside;
    QString openInside;
    QStringList filesInside;
    QTimer watcher;
    watcher.setInterval(0);
    connect(&watcher, &QTimer::timeout, this, [&] {
        // The folder list's path moves with the walk, so this waits until it has come to sub1.
        if (!m_form->isWalking() || m_form->folderList().Path() != sub1)
            return;
        watcher.stop();
        // Held in sub1 until the lists' next frame has come.
        QTRY_COMPARE(ui.Drive1->currentText(), sub1);
        shownInside = ui.Drive1->currentText();
        openInside = ui.Dir1->rowPath(ui.Dir1->openRow());
        filesInside = shownFiles(ui.File1);
        source.release();
    });
    watcher.start();
    ui.Command1->click();
    QVERIFY(TestUtil::listingEnded(*m_form));
    QCOMPARE(shownInside, sub1);
    QCOMPARE(openInside, sub1);
    QCOMPARE(filesInside, QStringList{QStringLiteral("inner.mp3")});
    // The walk went through sub1, which the box showed as its drive; afterwards both the box and
    // the drive list behind it must be back at the start.
    QCOMPARE(ui.Drive1->currentText(), startDrive);
    QCOMPARE(m_form->driveList().Drive(), startDrive);
}

// A walk reads on a thread of its own, and the window's event loop turns between every two
// folders it reads: each reading waits for a tick of a timer on the window's thread.
void TestForm1::theWindowStaysLiveWhileItWalks()
{
    const Form1::Controls &ui = m_form->controls();
    constexpr int Folders = 30;
    // The number is padded to two digits, giving s00 to s29, each with one file. The folder "wide"
    // has no file of its own, which is why the count at the end is 30.
    for (int i = 0; i < Folders; ++i)
        QVERIFY(TestUtil::writeFile(m_dir->filePath(QStringLiteral("wide/s%1/f.txt").arg(i, 2, 10, QLatin1Char('0')))));
    QVERIFY(m_form->folderList().SetPath(m_dir->filePath(QStringLiteral("wide"))));
    QTemporaryDir out;
    QVERIFY2(out.isValid(), qPrintable(out.errorString()));
    chooseTreeListing(out);

    // The counters are written on one thread and read on the other, ticks by the window's and the
    // rest in the reading callback, so they have to be atomic.
    std::atomic<int> ticks{0};
    std::atomic<int> readings{0};
    std::atomic<int> onWindowThread{0};
    std::atomic<int> stalled{0};
    const std::thread::id windowThread = std::this_thread::get_id();
    HeldTreeSource source;
    source.beforeEach([&](const QString &) {
        ++readings;
        if (std::this_thread::get_id() == windowThread) {
            ++onWindowThread; // waiting here would wait for ever
            return;
        }
        // Remembers the count and waits until it changes, which takes a turn of the window's event
        // loop. If the window is blocked, the wait ends after 10 seconds and is counted as
        // stalled, so the test fails instead of hanging.
        const int seen = ticks.load();
        const QDeadlineTimer deadline(10000);
        while (ticks.load() == seen && !deadline.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (ticks.load() == seen)
            ++stalled;
    });
    m_form->setTreeSource(&source);
    QTimer ticker;
    ticker.setInterval(5);
    connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
    ticker.start();
    ui.Command1->click();
    QVERIFY(TestUtil::listingEnded(*m_form));
    // One reading for each of the 30 folders and one for "wide" itself, so 31.
    QCOMPARE(readings.load(), Folders + 1);
    QCOMPARE(onWindowThread.load(), 0);
    QCOMPARE(stalled.load(), 0);
    QCOMPARE(ui.Label2->text(), QStringLiteral(" %1").arg(Folders));
}

// The walk wakes the window when it is back: its end is taken with no timer let run, and the
// next walk's end as well.
void TestForm1::aWalksEndIsTakenWithoutAFrame()
{
    const Form1::Controls &ui = m_form->controls();
    QVERIFY(m_form->folderList().SetPath(m_dir->path()));
    QTemporaryDir out;
    QVERIFY2(out.isValid(), qPrintable(out.errorString()));
    const QString listing = chooseTreeListing(out);
    QByteArray first;
    for (int walk = 1; walk <= 2; ++walk) {
        // Only the answer is given again. Calling chooseTreeListing a second time would click
        // Check1 off and make the second listing a plain one.
        if (walk == 2)
            m_dialog->answer(listing);
        ui.Command1->click();
        // The click returns while the walk is still going on; its end is taken later, in the loop
        // below.
        QVERIFY(m_form->isWalking());
        const QDeadlineTimer deadline(20000);
        while (m_form->isWalking() && !deadline.hasExpired()) {
            // Timers are held back while other events are handled, so a window that looked for the
            // walk's end by a timer alone would never see it here and the deadline would run out.
            QCoreApplication::processEvents(QEventLoop::X11ExcludeTimers);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        QVERIFY2(!m_form->isWalking(), qPrintable(QStringLiteral("walk %1").arg(walk)));
        // The counter starts again with each listing: it shows 6 after the second walk as well,
        // not 12.
        QCOMPARE(ui.Label2->text(), QStringLiteral(" 6"));
        if (walk == 1)
            first = TestUtil::readAll(listing);
    }
    QVERIFY(!first.isEmpty());
    // The second listing is added to the end of the same file, so the file then holds the first
    // one twice.
    QCOMPARE(TestUtil::readAll(listing), first + first);
}

// Closed in the middle of a slow walk, the window writes no folder more, then the footer
// after the sections so far, and the program ends.
void TestForm1::closingDuringASlowWalkEndsTheProgramAfterTheFooter()
{
    const Form1::Controls &ui = m_form->controls();
    constexpr int Folders = 12;
    QList<QByteArray> sections; // in the walk's order: the last subfolder first
    for (int i = Folders - 1; i >= 0; --i) {
        const QString name = QStringLiteral("s%1").arg(i, 2, 10, QLatin1Char('0'));
        QVERIFY(TestUtil::writeFile(m_dir->filePath(QStringLiteral("slow/%1/f.txt").arg(name))));
        // The names in a section are numbered and written with capitals, so f.txt appears as
        // "F.Txt". Each folder has one such line, and the counter therefore equals the number of
        // sections written.
        sections.append(TestUtil::lines(TestUtil::section(name, {QStringLiteral(" 1. F.Txt")})));
    }
    QVERIFY(m_form->folderList().SetPath(m_dir->filePath(QStringLiteral("slow"))));
    QTemporaryDir out;
    QVERIFY2(out.isValid(), qPrintable(out.errorString()));
    const QString listing = chooseTreeListing(out);
    // Every reading is slow, and the last subfolder waits for the close: the walk cannot end
    // before it.
    HeldTreeSource source;
    source.beforeEach([](const QString &) { std::this_thread::sleep_for(std::chrono::milliseconds(5)); });
    source.holdAt(QStringLiteral("s00"));
    m_form->setTreeSource(&source);
    int seen = 0;
    QTimer closer;
    closer.setInterval(0);
    connect(&closer, &QTimer::timeout, this, [&] {
        // An empty label converts to 0, so the handler simply waits on until at least three
        // folders are counted and the walk is well under way.
        seen = ui.Label2->text().trimmed().toInt();
        if (seen < 3)
            return;
        closer.stop();
        // Closed first and released after, so that the walk already knows of the close when it
        // gets past s00.
        m_form->close();
        source.release();
    });
    bool ended = false; // by the window, not by the test's own deadline
    // The click is put off until exec() runs, so that the walk, the close and the end of the
    // program all happen within one real event loop.
    QTimer::singleShot(0, ui.Command1, [&] {
        ui.Command1->click();
        closer.start();
    });
    // A way out if the window never ends the program: exec() then returns 1 and ended is set, and
    // either of the two checks below fails.
    QTimer::singleShot(20000, this, [&ended] {
        ended = true;
        QCoreApplication::exit(1);
    });
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(!ended);
    QVERIFY(!m_form->isWalking());
    QVERIFY(!m_form->isVisible());

    const QByteArray footer = TestUtil::lines(
        {QStringLiteral("Generated by : Varmeno version 1.0"), Listing::creditLine(), TestUtil::rule()});
    const QByteArray written = TestUtil::readAll(listing);
    QByteArray expected;
    int whole = 0;
    // How many sections were written is not known beforehand, as the walk may be ahead of the
    // counter. So sections are added one by one until they and the footer make up the file: with
    // five written, the loop stops at whole = 5. It gives up at 12.
    while (whole < Folders && expected + footer != written)
        expected += sections[whole++];
    QVERIFY2(expected + footer == written, written.constData());
    // The file must hold at least what the counter showed, and not all 12 sections, because s00
    // was held until the window had been closed.
    QVERIFY2(whole >= seen && whole < Folders, qPrintable(QString::number(whole)));
}

void TestForm1::openFromOutside_data()
{
    QTest::addColumn<QString>("named");
    QTest::addColumn<QString>("opened"); // empty: refused
    // The opened column gives the folder expected, relative to the scratch folder.
    QTest::newRow("a folder") << "sub1" << "sub1";
    QTest::newRow("a file: its folder") << "sub2/x.txt" << "sub2";
    QTest::newRow("missing") << "no such folder" << "";
#if defined(Q_OS_UNIX)
    // L leads to sub1/deep: what lies above it is sub1, as the system takes "..".
    QTest::newRow("a link's ..") << "L/.." << "sub1";
    QTest::newRow("above a folder not there") << "no such folder/.." << "";
#endif
}

void TestForm1::openFromOutside()
{
    QFETCH(QString, named);
    QFETCH(QString, opened);
    // A refused path must leave the window where it was, so the folder is noted before the
    // attempt.
    const QString before = m_form->folderList().Path();
    QVERIFY(linkToDeep(*m_dir));
    const bool ok = m_form->openFromOutside(m_dir->filePath(named));
    // The return value has to agree with the row: true exactly where a folder is expected.
    QCOMPARE(ok, !opened.isEmpty());
    if (ok) {
        QCOMPARE(m_form->folderList().Path(), TestUtil::native(m_dir->filePath(opened)));
        QCOMPARE(m_form->fileList().Path(), m_form->folderList().Path());
        QVERIFY(m_warnings.isEmpty());
    } else {
        QCOMPARE(m_form->folderList().Path(), before);
        // A refusal is told to the user once, not once for each list that could not move.
        QCOMPARE(m_warnings.size(), 1);
        QVERIFY2(m_warnings.first().startsWith(QStringLiteral("Cannot open folder ")), qPrintable(m_warnings.first()));
    }
}

void TestForm1::droppedFolderOpens_data()
{
    QTest::addColumn<QString>("dropped");
    QTest::addColumn<QString>("opened");
    QTest::newRow("a folder") << "sub1" << "sub1";
    QTest::newRow("a file: its folder") << "sub2/x.txt" << "sub2";
#if defined(Q_OS_UNIX)
    QTest::newRow("a link's ..") << "L/.." << "sub1";
#endif
}

// As a file manager drops: a drag enters, then the drop.
void TestForm1::droppedFolderOpens()
{
    QFETCH(QString, dropped);
    QFETCH(QString, opened);
    QVERIFY(linkToDeep(*m_dir));
    QMimeData data;
    // File managers hand over dropped items as URLs of local files, so the path is wrapped in one
    // here as well.
    data.setUrls({QUrl::fromLocalFile(m_dir->filePath(dropped))});
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers the event at once and does not take it over, which is why both events can
    // stand on the stack.
    QCoreApplication::sendEvent(m_form, &enter);
    // Qt sends a drop only to a widget that has accepted the drag, so a refusal here would make
    // dropping impossible in real use, even if the drop itself were handled.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_form, &drop);
    QCOMPARE(m_form->folderList().Path(), TestUtil::native(m_dir->filePath(opened)));
}

void TestForm1::accessibleNames_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::newRow("Drive1") << "Drive1" << "Drives";
    QTest::newRow("Dir1") << "Dir1" << "Folders";
    QTest::newRow("File1") << "File1" << "Files";
    QTest::newRow("Combo1") << "Combo1" << "File Type";
    QTest::newRow("Label2") << "Label2" << "Entries listed";
    QTest::newRow("Picture1") << "Picture1" << "Varmeno";
    QTest::newRow("Command1") << "Command1" << "Make List";
}

void TestForm1::accessibleNames()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    const Form1::Controls &ui = m_form->controls();
    const QHash<QString, QWidget *> controls{{"Drive1", ui.Drive1}, {"Dir1", ui.Dir1},     {"File1", ui.File1},
                                             {"Combo1", ui.Combo1}, {"Label2", ui.Label2}, {"Picture1", ui.Picture1},
                                             {"Command1", ui.Command1}};
    QWidget *widget = controls.value(control);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible);
    // A name set on the widget comes first; without one, the name that the accessible interface
    // works out is compared.
    QCOMPARE(widget->accessibleName().isEmpty() ? accessible->text(QAccessible::Name) : widget->accessibleName(), name);
#if defined(Q_OS_UNIX)
    // Qt gives a combo box's value as its name on Unix, where a label reaches assistive tools
    // through the label relation instead; the drive box, which has no label, names itself.
    const bool valueIsName = widget == ui.Combo1;
#else
    const bool valueIsName = false;
#endif
    if (!valueIsName)
        QCOMPARE(accessible->text(QAccessible::Name), name);
    if (control == u"Combo1") {
        // Each relation is a pair whose first part is the interface of the related object. One of
        // them has to be Label1, since that is how the combo box gets its name where its own name
        // is its value.
        const auto labels = accessible->relations(QAccessible::Label);
        QVERIFY(std::any_of(labels.begin(), labels.end(), [&](const auto &relation) {
            return relation.first->object() == ui.Label1;
        }));
    }
    if (control == u"Picture1")
        QVERIFY(accessible->text(QAccessible::Description).contains(Listing::creditLine()));
    QCOMPARE(ui.Label1->buddy(), ui.Combo1);
}

void TestForm1::assistiveToolsHearRolesAndValues()
{
    const Form1::Controls &ui = m_form->controls();
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(m_form);
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), Form1::windowCaption());

    QAccessibleInterface *drives = QAccessible::queryAccessibleInterface(ui.Drive1);
    QCOMPARE(drives->role(), QAccessible::ComboBox);
    QVERIFY(!ui.Drive1->currentText().isEmpty());
    QCOMPARE(drives->text(QAccessible::Value), ui.Drive1->currentText());
    QVERIFY(drives->textInterface());
    // An end of -1 stands for the end of the text, so this is the whole text of the box.
    QCOMPARE(drives->textInterface()->text(0, -1), ui.Drive1->currentText());
    QCOMPARE(drives->textInterface()->characterCount(), ui.Drive1->currentText().size());
    QVERIFY(drives->textInterface()->characterRect(0).width() > 0);
    // The only child is the list that drops down; anything else would be read out by assistive
    // tools as a further part of the box.
    QCOMPARE(drives->childCount(), 1);
    QCOMPARE(drives->child(0)->object(), ui.Drive1->view());

    QAccessibleInterface *counter = QAccessible::queryAccessibleInterface(ui.Label2);
    QCOMPARE(counter->role(), QAccessible::StaticText);
    QCOMPARE(counter->text(QAccessible::Name), QStringLiteral("Entries listed"));
    // The interface fetched before the change is asked again, so the name has to be put together
    // from the label's text on each request and not kept from the first.
    ui.Label2->setText(QStringLiteral(" 42"));
    QCOMPARE(counter->text(QAccessible::Name), QStringLiteral("Entries listed: 42"));
}

void TestForm1::focusStaysWhereItWas_data()
{
    QTest::addColumn<bool>("fromKeyboard"); // Alt+L from Filename Only, else Space on Make List
    QTest::addColumn<bool>("tree");
    QTest::addColumn<bool>("cancelled");
    QTest::newRow("Space, folder") << false << false << false;
    QTest::newRow("Space, tree") << false << true << false;
    QTest::newRow("Space, cancelled") << false << false << true;
    QTest::newRow("Alt+L, tree") << true << true << false;
}

// "Make List" and, in a tree listing, the browsing controls are greyed out while it runs,
// which passes the focus on to "Exit": the focus must come back where the user left it, or
// the next Space ends the program.
void TestForm1::focusStaysWhereItWas()
{
    QFETCH(bool, fromKeyboard);
    QFETCH(bool, tree);
    QFETCH(bool, cancelled);
    const Form1::Controls &ui = m_form->controls();
    QVERIFY(m_form->folderList().SetPath(m_dir->path()));
    ui.Check1->setChecked(tree);
    // An empty answer stands for a dialog that was cancelled.
    m_dialog->answer(cancelled ? QString() : m_dir->filePath(QStringLiteral("list.txt")));
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    // The cast gives both branches of the conditional one type; without it QRadioButton and
    // QPushButton pointers would have no common type to settle on.
    QWidget *focused = fromKeyboard ? static_cast<QWidget *>(ui.Option1) : ui.Command1;
    focused->setFocus(Qt::TabFocusReason);
    if (fromKeyboard)
        QTest::keyClick(m_form, Qt::Key_L, Qt::AltModifier);
    else
        QTest::keyClick(ui.Command1, Qt::Key_Space);
    // Waits for the dialog, because the access key may take effect only after keyClick has
    // returned.
    QTRY_COMPARE(m_dialog->shown, 1);
    QVERIFY(TestUtil::listingEnded(*m_form));
    QCOMPARE(QFileInfo::exists(m_dir->filePath(QStringLiteral("list.txt"))), !cancelled);
    // Must hold for a cancelled dialog as well as for a finished listing.
    QCOMPARE(m_form->focusWidget(), focused);
}

void TestForm1::folderRowsTellLevelAndOpenFolder()
{
    QVERIFY(m_form->folderList().SetPath(m_dir->path()));
    DirListBox *dir = m_form->controls().Dir1;
    QTRY_COMPARE(dir->rowPath(dir->openRow()), TestUtil::native(m_dir->path()));
    const int open = dir->openRow();
    // Levels count from 1 and rows from 0, so a row on the way to the open folder has the level
    // row + 1. With "/tmp/x" open, row 2 is level 3, and its subfolders are all level 4 however
    // many rows there are.
    const auto description = [&](int row) { return dir->model()->index(row, 0).data(Qt::AccessibleDescriptionRole).toString(); };
    QCOMPARE(description(0), QStringLiteral("folder above, level 1"));
    QCOMPARE(description(open), QStringLiteral("open folder, level %1").arg(open + 1));
    QCOMPARE(description(open + 1), QStringLiteral("subfolder, level %1").arg(open + 2));
}

void TestForm1::listsAreWhite()
{
    const Form1::Controls &ui = m_form->controls();
    for (QWidget *list : std::initializer_list<QWidget *>{ui.Drive1, ui.Dir1, ui.File1, ui.Combo1}) {
        QCOMPARE(list->palette().color(QPalette::Base), QColor(Qt::white));
        QCOMPARE(list->palette().color(QPalette::Text), QColor(Qt::black));
    }
    // Drive1 cannot be edited: its face is drawn in the button colours.
    QCOMPARE(ui.Drive1->palette().color(QPalette::Button), QColor(Qt::white));
    QCOMPARE(ui.Drive1->palette().color(QPalette::ButtonText), QColor(Qt::black));
}

void TestForm1::counterStaysReadableOnADarkFrame()
{
    const QLabel *counter = m_form->controls().Label2;
    QCOMPARE(counter->palette().color(QPalette::WindowText), QColor(0x40, 0x40, 0x40));
    QPalette dark = m_form->palette();
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::WindowText, QColor(0xE0, 0xE0, 0xE0));
    // The palette is set on the window only. The frame inherits it, and the counter has to notice
    // the darker background and pick another grey by itself.
    m_form->setPalette(dark);
    // The dark grey has 1.57:1 against #202020; the light grey 8.96:1.
    QCOMPARE(counter->parentWidget()->palette().color(QPalette::Window), QColor(0x20, 0x20, 0x20));
    QCOMPARE(counter->palette().color(QPalette::WindowText), QColor(0xC0, 0xC0, 0xC0));
    // Ratios are compared as whole hundredths, so 157 stands for 1.57:1. By the usual formula,
    // (lighter + 0.05) / (darker + 0.05) of the luminances, this is about 0.1013 / 0.0644.
    QCOMPARE(qRound(100 * Form1::contrast(QColor(0x40, 0x40, 0x40), QColor(0x20, 0x20, 0x20))), 157);
    QCOMPARE(qRound(100 * Form1::contrast(QColor(0xC0, 0xC0, 0xC0), QColor(0x20, 0x20, 0x20))), 896);
    // The guidelines' own figures: black on white, and the lightest grey that passes on white.
    QCOMPARE(qRound(100 * Form1::contrast(Qt::black, Qt::white)), 2100);
    QCOMPARE(qRound(100 * Form1::contrast(QColor(0x76, 0x76, 0x76), Qt::white)), 454);
    m_form->controls().Label2->setText(QStringLiteral(" 42"));
    // The label is fitted to its new text, so that the picture shows the number in full.
    m_form->controls().Label2->adjustSize();
    // To look at beside Form1.png: the lists stay white with black text.
    QVERIFY(m_form->grab().save(QDir(QStringLiteral(QT_TESTCASE_BUILDDIR)).filePath(QStringLiteral("Form1-dark.png"))));
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included after it
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
