// SPDX-License-Identifier: GPL-3.0-or-later
// The order of names in the folder and file lists: natural, case-insensitive, locale-free.
#pragma once

#include <QByteArrayView>
#include <QStringList>
#include <QStringView>

#include <functional>

namespace NaturalOrder {

// Negative, zero or positive as a sorts before, with or after b.
int compare(QStringView a, QStringView b);
// The positions of the names in list order.
QList<qsizetype> order(const QStringList &names);
QList<qsizetype> order(qsizetype count, const std::function<QString(qsizetype)> &nameAt);
// The same for names all in ASCII, none longer than 255, read as their bytes.
QList<qsizetype> orderAscii(qsizetype count, const std::function<QByteArrayView(qsizetype)> &nameAt);
void sort(QStringList &names);

} // namespace NaturalOrder
