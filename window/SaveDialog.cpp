// SPDX-License-Identifier: GPL-3.0-or-later
// The real save dialog: Qt's file dialog.
#include "SaveDialog.h"

#include <QFileDialog>

void FileSaveDialog::ShowSave()
{
    QFileDialog dialog(m_parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Text listings first; rows for spreadsheets and programs when the name asks for them.
    dialog.setNameFilters({QStringLiteral("*.txt (*.txt)"), QStringLiteral("*.csv (*.csv)"), QStringLiteral("*.jsonl (*.jsonl)")});
    // Nothing is replaced: the listing is appended to a file that exists.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // A cancel yields no name, so that it never appends to the file chosen last time.
    m_fileName = dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}
