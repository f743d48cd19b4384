// SPDX-License-Identifier: GPL-3.0-or-later
// What a listing leaves out of a folder's contents.
#include "ListingFilters.h"

#include "ListedEntries.h"
#include "NameList.h"

namespace {

// Entries less some, by their positions.
class KeptEntries : public ListedEntries
{
public:
    KeptEntries(std::shared_ptr<const ListedEntries> inner, QList<qsizetype> kept)
        : m_inner(std::move(inner)), m_kept(std::move(kept))
    {
    }
    qsizetype count() const override { return m_kept.size(); }
    // `k` counts the kept entries only: with `m_kept` {0, 2}, `k` 1 reads entry 2 of `m_inner`.
    QByteArrayView bytes(qsizetype k) const override { return m_inner->bytes(m_kept.at(k)); }
    QString shown(qsizetype k) const override { return m_inner->shown(m_kept.at(k)); }
    EntryFacts facts(qsizetype k) const override { return m_inner->facts(m_kept.at(k)); }
    // Asked of all the inner entries, so one left out can make this false though the kept ones are
    // plain ASCII.
    bool allPrintableAscii() const override { return m_inner->allPrintableAscii(); }

private:
    std::shared_ptr<const ListedEntries> m_inner;
    QList<qsizetype> m_kept;
};

} // namespace

QList<quint32> ListingFilters::filesKept(const NameList &files, bool *all) const
{
    QList<quint32> kept;
    *all = listsEveryFile();
    // An empty list is ambiguous alone: with `*all` false it means no file is listed.
    if (*all)
        return kept;
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (listsFile(files.at(i)))
            kept.append(quint32(i));
    }
    return kept;
}

std::shared_ptr<const ListedEntries> ListingFilters::withoutExcluded(std::shared_ptr<const ListedEntries> entries) const
{
    if (!excluding)
        return entries;
    QList<qsizetype> kept;
    for (qsizetype k = 0, count = entries->count(); k < count; ++k) {
        // Only the exclusion is tested, not `pattern`, since the entries may be folders.
        if (!leavesOut(NameList::decode(entries->bytes(k))))
            kept.append(k);
    }
    // The wrapper shares ownership of `entries`, as it holds positions and no names.
    return std::make_shared<KeptEntries>(std::move(entries), std::move(kept));
}
