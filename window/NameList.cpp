// Names packed in one buffer as the system gives them, decoded only when asked for.
#include "NameList.h"

#include "NaturalOrder.h"

#include <QFile>

// Stores each name as bytes plus its end offset, so "ab" then "c" gives ends 2 and 3; sorting
// rebuilds both arrays together.
void NameList::append(QByteArrayView name)
{
    m_bytes.append(name);
    m_ends.append(quint32(m_bytes.size()));
}

// Entry k of the result is the old index of the name now at k, for reordering parallel data.
QList<qsizetype> NameList::sort()
{
    const QList<qsizetype> order = NaturalOrder::order(size(), [this](qsizetype i) { return at(i); });
    NameList sorted;
    sorted.m_bytes.reserve(m_bytes.size());
    sorted.m_ends.reserve(m_ends.size());
    for (qsizetype i : order)
        sorted.append(raw(i));
    *this = std::move(sorted);
    return order;
}

QString NameList::decode(QByteArrayView name)
{
#if defined(Q_OS_WIN)
    return QString::fromUtf8(name);
#else
    // A single byte from 0x80 up sends the whole name through the locale's decoder.
    for (char c : name) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return QString::fromLocal8Bit(name);
    }
    return QString::fromLatin1(name);
#endif
}

QByteArray NameList::encode(const QString &name)
{
#if defined(Q_OS_WIN)
    return name.toUtf8();
#else
    return QFile::encodeName(name);
#endif
}
