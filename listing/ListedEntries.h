// SPDX-License-Identifier: GPL-3.0-or-later
// One folder's listed entries as every format takes them: each name's bytes as the system
// stores them, its text as the lists show it, and what rows tell of it.
#pragma once

#include <QByteArrayView>
#include <QString>

// What rows tell of an entry beyond its name.
struct EntryFacts
{
    bool known = false;    // false when the entry could not be asked about (gone, refused)
    qint64 size = -1;      // bytes; -1 for a folder
    qint64 modified = 0;   // last modification, seconds since 1970-01-01 UTC
};

class ListedEntries
{
public:
    virtual ~ListedEntries() = default;

    virtual qsizetype count() const = 0;
    // Entry k's name as the system stores it (Windows' names in UTF-8), 0 <= k < count();
    // valid until the next call.
    virtual QByteArrayView bytes(qsizetype k) const = 0;
    // Entry k's name as the lists show it: U+FFFD for a byte that is no character.
    virtual QString shown(qsizetype k) const = 0;
    virtual EntryFacts facts(qsizetype k) const
    {
        Q_UNUSED(k);
        return {};
    }
    // Every name is known to be printable ASCII, so that none needs to be looked at for it.
    virtual bool allPrintableAscii() const { return false; }
};
