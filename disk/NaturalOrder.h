// SPDX-License-Identifier: GPL-3.0-or-later
// The order of names in the folder and file lists: natural, case-insensitive, locale-free.
#pragma once

#include <QByteArrayView>
#include <QStringList>

#include <functional>

namespace NaturalOrder {

// The positions of the names in list order.
QList<qsizetype> order(qsizetype count, const std::function<QString(qsizetype)> &nameAt);
// The same for names all in ASCII, none longer than 255, read as their bytes: a fast path
// that tst_lists holds equal to order() over every printable ASCII character.
QList<qsizetype> orderAscii(qsizetype count, const std::function<QByteArrayView(qsizetype)> &nameAt);
// The same for names in the system's bytes as NameList holds them, each byte that begins no
// valid UTF-8 sequence taken as U+FFFD, as they are shown; names shown alike follow their
// bytes. Nothing is decoded into text: tst_lists holds it equal to order() over the shown names.
QList<qsizetype> orderUtf8(qsizetype count, const std::function<QByteArrayView(qsizetype)> &nameAt);
// orderAscii (`ascii`) or orderUtf8 of names packed as NameList holds them, one after another,
// each ending where `ends` says; the positions go to `positions`, room for `count`.
void orderPacked(const char *bytes, const quint32 *ends, qsizetype count, bool ascii, quint32 *positions);
void sort(QStringList &names);

} // namespace NaturalOrder
