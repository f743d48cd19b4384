// SPDX-License-Identifier: GPL-3.0-or-later
// The real save dialog: Windows' own common dialog on Windows, Qt's file dialog elsewhere. The
// name the user types is the name used: no extension is ever added to it.
#include "SaveDialog.h"

#include <QDir>
#include <QFileInfo>

#if defined(Q_OS_WIN)
#include <QWidget>

#include <string>
#include <windows.h>
#include <commdlg.h>
#else
#include <QFileDialog>
#endif

namespace {

// Text listings first; rows for spreadsheets and programs when the name asks for them. Each
// entry is shown as its description and filters by the pattern in brackets.
const QStringList NameFilters = {QStringLiteral("*.txt (*.txt)"), QStringLiteral("*.csv (*.csv)"),
                                 QStringLiteral("*.jsonl (*.jsonl)")};

} // namespace

#if defined(Q_OS_WIN)

// GetSaveFileNameW with no default extension rather than Qt's dialog: Qt gives Windows' item
// dialog the first filter's extension as its default, and the dialog then appends ".txt" to
// "rows.csv" and to "notes". This dialog appends nothing when it has no default extension.
void FileSaveDialog::ShowSave()
{
    // Description and pattern of each entry, each ended by a null, and a null after the last.
    std::wstring filters;
    for (const QString &filter : NameFilters) {
        const QString pattern = filter.section(u'(', 1).chopped(1);
        filters += filter.toStdWString() + L'\0' + pattern.toStdWString() + L'\0';
    }
    filters += L'\0';
    // Room for a long path (the manifest lifts the 260-character limit).
    std::wstring name(32768, L'\0');
    // It opens where the last name was chosen, at first in the current folder, as Qt's does.
    const std::wstring folder =
        QDir::toNativeSeparators(m_lastFolder.isEmpty() ? QDir::currentPath() : m_lastFolder).toStdWString();

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = m_parent ? HWND(m_parent->window()->winId()) : nullptr;
    dialog.lpstrFilter = filters.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = DWORD(name.size());
    dialog.lpstrInitialDir = folder.c_str();
    dialog.lpstrDefExt = nullptr; // the name typed is the name used
    // Nothing is replaced, the listing is appended, so an existing file needs no confirmation.
    // A read-only file cannot be appended to; the process keeps its current folder, which
    // "z:" on the command line and the drive list rely on.
    dialog.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOREADONLYRETURN
        | OFN_NOCHANGEDIR;
    // A cancel yields no name, so that it never appends to the file chosen last time.
    m_fileName.clear();
    if (!GetSaveFileNameW(&dialog))
        return;
    m_fileName = QDir::fromNativeSeparators(QString::fromWCharArray(name.c_str()));
    m_lastFolder = QFileInfo(m_fileName).absolutePath();
}

#else

void FileSaveDialog::ShowSave()
{
    QFileDialog dialog(m_parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(NameFilters);
    // Nothing is replaced: the listing is appended to a file that exists.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // No default suffix: the name typed is the name used.
    // A cancel yields no name, so that it never appends to the file chosen last time.
    m_fileName = dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

#endif
