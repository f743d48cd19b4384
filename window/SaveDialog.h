// SPDX-License-Identifier: GPL-3.0-or-later
// The save dialog behind its two calls, so that tests and benchmarks can answer it.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

class SaveDialog
{
public:
    virtual ~SaveDialog() = default;
    // Shows the modal dialog and returns when the user closes it.
    virtual void ShowSave() = 0;
    // The full path chosen; empty when no name was chosen.
    virtual QString FileName() const = 0;
};

// The real one: the system's dialog for a new or existing .txt file (or .csv, .jsonl), which is
// appended to. It adds no extension to the name typed, on any system.
class FileSaveDialog : public SaveDialog
{
public:
    explicit FileSaveDialog(QWidget *parent) : m_parent(parent) {}
    void ShowSave() override;
    QString FileName() const override { return m_fileName; }

private:
    QWidget *m_parent;
    QString m_fileName;
    QString m_lastFolder; // where the dialog opens next (Windows; Qt's dialog remembers its own)
};
