// Folder contents shared by the folder list and the file list, so one read serves both.
#include "FolderCache.h"

#include <QDir>

#include <algorithm>

namespace {

// Keeps folder readings ordered from least to most recently used. A read is answered from a slot
// or from the disk, and a new disk reading goes through keep, which drops old slots.
constexpr std::size_t RecentSlots = 3;

bool isAncestor(const QString &folder, const QString &path)
{
    if (!path.startsWith(folder) || path.size() == folder.size())
        return false;
    // The separator check keeps "/mus" from passing as an ancestor of "/music"; a root already
    // ends in one.
    return folder.endsWith(QDir::separator()) || path[folder.size()] == QDir::separator();
}

} // namespace

FolderCache::Contents FolderCache::read(const QString &path, bool fresh, QString *error)
{
    auto found = std::find_if(m_slots.begin(), m_slots.end(),
                              [&](const Slot &slot) { return slot.path == path; });
    if (found != m_slots.end() && (!fresh || isHeld())) {
        Contents contents = found->contents;
        std::rotate(found, found + 1, m_slots.end()); // most recent last
        return contents;
    }
    auto contents = std::make_shared<FolderContents>();
    ++m_diskReads;
    if (!FolderReader::read(path, *contents, error)) {
        // Without this, a later read that is not fresh would return the outdated contents.
        if (found != m_slots.end())
            m_slots.erase(found);
        return {};
    }
    keep(path, contents);
    return contents;
}

void FolderCache::keep(const QString &path, Contents contents)
{
    std::erase_if(m_slots, [&](const Slot &slot) { return slot.path == path; });
    m_slots.push_back({path, std::move(contents)});
    std::size_t recent = 0;
    for (auto it = m_slots.rbegin(); it != m_slots.rend();) {
        const bool wanted = recent < RecentSlots || isAncestor(it->path, path);
        ++recent;
        if (wanted) {
            ++it;
        } else {
            // The base of the next reverse iterator points at this slot; erase returns its
            // successor, from which the walk goes on to the next older slot.
            it = decltype(it)(m_slots.erase(std::next(it).base()));
        }
    }
}
