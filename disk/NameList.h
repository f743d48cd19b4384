// SPDX-License-Identifier: GPL-3.0-or-later
// Names packed in one buffer as the system gives them, decoded only when asked for: a folder of
// many entries costs little more memory than the bytes of its names.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

class NameList
{
public:
    qsizetype size() const { return m_ends.size(); }
    bool isEmpty() const { return m_ends.isEmpty(); }
    // The name in its lossless form (see decode), which opens under the name's own bytes.
    QString at(qsizetype i) const { return decode(raw(i)); }
    // The name as it is shown: U+FFFD for each byte not valid in the system's encoding.
    QString shown(qsizetype i) const { return decodeShown(raw(i)); }
    QByteArrayView raw(qsizetype i) const
    {
        const qsizetype begin = i == 0 ? 0 : m_ends[i - 1];
        return QByteArrayView(m_bytes.constData() + begin, m_ends[i] - begin);
    }
    void append(QByteArrayView name);
    // Puts the names in list order; returns the former position of each name, in the new order.
    QList<qsizetype> sort();
    // The same, telling nothing of where each name was.
    void sortNames();
    // Every name is printable ASCII (known once sorted): the same text in every encoding.
    bool isPrintableAscii() const { return m_printableAscii; }

    // The system's 8-bit names in text, losslessly: on POSIX systems (where Qt takes the names
    // to be UTF-8) each byte that is not part of a valid UTF-8 sequence becomes a lone low
    // surrogate, U+DC80 to U+DCFF (the "surrogate escape" of Python's file names), which no
    // valid name can hold; encode gives the bytes back. Paths::shown shows such text.
    static QString decode(QByteArrayView name);
    static QByteArray encode(QStringView name);
    static QString decodeShown(QByteArrayView name);

private:
    void sortInto(quint32 *order);

    QByteArray m_bytes; // the names one after another; until the sort, room after them too
    QList<quint32> m_ends;
    bool m_printableAscii = false;
};
