// SPDX-License-Identifier: GPL-3.0-or-later
// The real save dialog: the name typed is the name used, whatever type is selected. Windows'
// own dialog cannot be answered from inside the program; tools/windows-e2e.sh types into it.
#include "SaveDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

class TestSaveDialog : public QObject
{
    Q_OBJECT

private slots:
    void nameTypedIsNameUsed_data();
    void nameTypedIsNameUsed();
};

void TestSaveDialog::nameTypedIsNameUsed_data()
{
    QTest::addColumn<QString>("typed");
    for (const char *name : {"rows.csv", "rows.jsonl", "rows.dat", "rows.", "notes", "list.txt"})
        QTest::newRow(name) << QString::fromUtf8(name);
}

void TestSaveDialog::nameTypedIsNameUsed()
{
#if defined(Q_OS_WIN)
    QSKIP("Windows' own dialog: tools/windows-e2e.sh types into it");
#else
    QFETCH(QString, typed);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), "no scratch folder");
    QWidget parent;
    FileSaveDialog dialog(&parent);
    bool answered = false;
    // The dialog is modal: it is answered from inside its own event loop, once it is up.
    std::function<void()> answer = [&] {
        auto *shown = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        auto *edit = shown ? shown->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")) : nullptr;
        if (!edit) {
            QTimer::singleShot(10, answer);
            return;
        }
        shown->selectNameFilter(QStringLiteral("*.txt (*.txt)"));
        edit->setText(dir.filePath(typed));
        QTest::keyClick(edit, Qt::Key_Return);
        answered = true;
    };
    QTimer::singleShot(0, answer);
    dialog.ShowSave();
    QVERIFY(answered);
    QCOMPARE(dialog.FileName(), dir.filePath(typed));
#endif
}

QTEST_MAIN(TestSaveDialog)
#include "tst_savedialog.moc"
