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
    QString at(qsizetype i) const { return decode(raw(i)); }
    QByteArrayView raw(qsizetype i) const
    {
        const qsizetype begin = i == 0 ? 0 : m_ends[i - 1];
        return QByteArrayView(m_bytes.constData() + begin, m_ends[i] - begin);
    }
    void append(QByteArrayView name);
    // Puts the names in list order; returns the former position of each name, in the new order.
    QList<qsizetype> sort();
    // Every name is printable ASCII (known once sorted): the same text in every encoding.
    bool isPrintableAscii() const { return m_printableAscii; }

    // The system's 8-bit names in text: the locale's encoding, ASCII taken straight.
    static QString decode(QByteArrayView name);
    static QByteArray encode(const QString &name);

private:
    QByteArray m_bytes;
    QList<quint32> m_ends;
    bool m_printableAscii = false;
};
