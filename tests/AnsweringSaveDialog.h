// SPDX-License-Identifier: GPL-3.0-or-later
// A save dialog that answers by itself, for the tests and the window benchmark.
#pragma once

#include "SaveDialog.h"

#include <QString>
#include <QStringList>

// Answers each ShowSave with the next name given; an empty name stands for Cancel.
class AnsweringSaveDialog : public SaveDialog
{
public:
    explicit AnsweringSaveDialog(QStringList answers = {}) : m_answers(std::move(answers)) {}
    explicit AnsweringSaveDialog(const QString &answer) : m_answers{answer} {}
    void answer(const QString &name) { m_answers.append(name); }
    void ShowSave() override { m_fileName = m_answers.isEmpty() ? QString() : m_answers.takeFirst(); ++shown; }
    QString FileName() const override { return m_fileName; }
    int shown = 0;

private:
    QStringList m_answers;
    QString m_fileName;
};
