// SPDX-License-Identifier: GPL-3.0-or-later
// Folder contents shared by the folder list and the file list, so one read serves both.
#include "FolderCache.h"

#include "Paths.h"

#include <QDir>

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t RecentSlots = 3;

qsizetype commonLength(QStringView a, QStringView b)
{
    const qsizetype most = std::min(a.size(), b.size());
    // Whole blocks by memcmp first: paths in a deep tree are long and mostly alike.
    constexpr qsizetype Block = 64;
    qsizetype n = 0;
    while (n + Block <= most && std::memcmp(a.data() + n, b.data() + n, Block * sizeof(QChar)) == 0)
        n += Block;
    while (n < most && a[n] == b[n])
        ++n;
    return n;
}

} // namespace

FolderCache::FolderCache() = default;
FolderCache::~FolderCache() = default;

FolderCache::Hold::Hold(FolderCache &cache) : m_cache(cache)
{
    if (m_cache.m_holds++ == 0) {
        ++m_cache.m_generation; // what was read before the walk is not current for it
        m_cache.m_reader.keepPlaces(true);
    }
}

FolderCache::Hold::~Hold()
{
    if (--m_cache.m_holds == 0)
        m_cache.m_reader.keepPlaces(false);
}

EntryFacts FolderCache::facts(const QString &folder, QByteArrayView name)
{
    return m_reader.facts(folder, name);
}

FolderCache::Slot *FolderCache::find(const QString &path)
{
    // Each path on the chain is longer than the one below it: only one can have this length.
    const auto byLength = std::lower_bound(m_chain.begin(), m_chain.end(), path.size(),
                                           [](const Slot &slot, qsizetype size) { return slot.length < size; });
    if (byLength != m_chain.end() && byLength->length == path.size() && QStringView(m_top).first(path.size()) == path)
        return &*byLength;
    for (Slot &slot : m_recent) {
        if (slot.path == path)
            return &slot;
    }
    return nullptr;
}

void FolderCache::forget(const QString &path)
{
    if (Slot *found = find(path); found && found->path.isEmpty()) {
        m_chain.erase(m_chain.begin() + (found - m_chain.data()));
        if (!m_chain.empty())
            m_top.truncate(m_chain.back().length);
        else
            m_top.clear();
    }
    std::erase_if(m_recent, [&](const Slot &slot) { return slot.path == path; });
}

FolderCache::Contents FolderCache::read(const QString &path, bool fresh, QString *error)
{
    if (Slot *found = find(path)) {
        // A reading that is not current may still be shown by its stamp to be the disk as it is.
        if ((isHeld() ? found->generation == m_generation : !fresh)
            || FolderReader::unchanged(path, *found->contents)) {
            found->generation = m_generation;
            found->lastUse = ++m_uses;
            return found->contents;
        }
    }
    ++m_diskReads;
    auto contents = std::make_shared<FolderContents>();
    if (!m_reader.read(path, *contents, error)) {
        forget(path);
        return {};
    }
    keep(path, contents);
    return contents;
}

// The new reading goes on top of the chain once the folders not above it are off it. Those
// are found without comparing whole paths: a folder on the chain is above the new one exactly
// when it is no longer than the common beginning of the new path and the chain's top.
void FolderCache::keep(const QString &path, Contents contents)
{
    const QChar separator = QDir::separator();
    const qsizetype common = m_chain.empty() ? 0 : commonLength(path, m_top);
    const auto isAbove = [&](const Slot &slot) {
        const qsizetype length = slot.length;
        return length < path.size() && length <= common
            && (m_top[length - 1] == separator || path[length] == separator);
    };
    std::vector<Slot> &off = m_off; // kept between readings: no allocation each time
    off.clear();
    while (!m_chain.empty() && !isAbove(m_chain.back())) {
        Slot &slot = m_chain.back();
        if (slot.length != path.size() || QStringView(m_top).first(slot.length) != path) {
            slot.path = m_top.first(slot.length);
            off.push_back(std::move(slot));
        }
        m_chain.pop_back();
    }
    std::erase_if(m_recent, [&](const Slot &slot) { return slot.path == path; });
    // A recent folder above the new one joins the chain where its length puts it.
    for (auto slot = m_recent.begin(); slot != m_recent.end();) {
        if (!Paths::isInside(path, slot->path)) {
            ++slot;
            continue;
        }
        const auto place = std::find_if(m_chain.begin(), m_chain.end(),
                                        [&](const Slot &above) { return above.length > slot->length; });
        slot->path.clear();
        m_chain.insert(place, std::move(*slot));
        slot = m_recent.erase(slot);
    }
    m_chain.push_back({QString(), path.size(), std::move(contents), m_generation, ++m_uses});
    m_top = path;

    for (Slot &slot : off)
        m_recent.push_back(std::move(slot));
    off.clear();
    if (m_recent.size() > RecentSlots) {
        std::nth_element(m_recent.begin(), m_recent.begin() + RecentSlots - 1, m_recent.end(),
                         [](const Slot &a, const Slot &b) { return a.lastUse > b.lastUse; });
        m_recent.resize(RecentSlots);
    }
}
