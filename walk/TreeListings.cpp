// SPDX-License-Identifier: GPL-3.0-or-later
// The two folder-tree listings: one thread walks the tree in its order and writes; the folders
// come from a source that only reads.
#include "TreeListings.h"

#include "ListedFiles.h"
#include "Paths.h"
#include "TreeSection.h"

#include <algorithm>

namespace {

// Folders held open for subfolders not yet asked for: beyond this, those open by their path.
constexpr int MostPlacesHeld = 128;
// Readings under way for each reader reading at once: enough that a reader finds the next
// request waiting rather than sleeps between two.
constexpr int InFlightPerReader = 4;

// A place in the walk's order, as text that sorts so: a folder's own place, then its child's
// rank (0 for the last subfolder, walked first), in bytes that keep the ranks' order.
void appendRank(std::string &key, qsizetype rank)
{
    if (rank < 0xF0) {
        key.push_back(char(rank));
        return;
    }
    key.push_back(char(0xF0));
    for (int shift = 24; shift >= 0; shift -= 8)
        key.push_back(char((quint32(rank) >> shift) & 0xFF));
}

} // namespace

// A place held open for the subfolders that will open inside it; counted while held, and
// handed back to the source when let go of, which closes it where it costs the walk nothing.
struct HeldPlace
{
    HeldPlace(TreeSource::Place held, int *counter, TreeSource *from)
        : place(std::move(held)), count(counter), source(from)
    {
        ++*count;
    }
    ~HeldPlace()
    {
        --*count;
        source->discard(std::move(place));
    }
    HeldPlace(const HeldPlace &) = delete;
    HeldPlace &operator=(const HeldPlace &) = delete;
    TreeSource::Place place;
    int *count;
    TreeSource *source;
};

// A folder of the tree, from when its parent's reading names it until it is written.
struct TreeWalk::Node
{
    enum State { Made, Planned, Asked, Arrived };
    QString path;
    QByteArray bytes; // the path's, as the system names it, for the formats (not on Windows)
    int depth = 0;
    bool link = false;
    State state = Made;
    bool waiting = false; // arrived ahead of the walk, not yet taken
    bool childrenMade = false;
    std::string key;      // its place in the walk's order, until its children are planned
    quint64 ticket = 0;
    std::shared_ptr<const FolderContents> contents;
    QString error;
    TreeSource::Place place;                  // itself held open, until its children are made
    std::shared_ptr<HeldPlace> parentPlace;   // where it opens, until it is asked for
    std::vector<std::unique_ptr<Node>> children; // its subfolders the walk lists, in list order
};

TreeWalk::TreeWalk(TreeSource &source, ListingFile &out, Hooks hooks)
    : m_source(source), m_out(out), m_hooks(std::move(hooks)), m_separator(source.separator())
{
}

TreeWalk::~TreeWalk() = default;

void TreeWalk::ListTreeNames(const QString &folder)
{
    walk(Mode::Names, folder);
}

void TreeWalk::ListTreePaths(const QString &folder)
{
    walk(Mode::Paths, folder);
}

// A post-order walk with a stack of its own, not recursion: any depth is walked.
void TreeWalk::walk(Mode mode, const QString &folder)
{
    TreeSection text(m_out, mode == Mode::Names ? TreeSection::Titles::Names : TreeSection::Titles::Paths);
    ListingFormat &format = m_format ? *m_format : text;
    if (format.needsFacts())
        m_source.wantFacts();
    if (m_bounds.oneFileSystem) // before its subfolders are known, even when read ahead
        m_fileSystem = m_source.fileSystem(folder, {});
    m_top = std::make_unique<Node>();
    m_top->path = folder;
#if !defined(Q_OS_WIN)
    m_top->bytes = Paths::systemBytes(folder);
#endif
    // The walk's own reading of its first folder: the window's lists may show an older one.
    await(*m_top);
    if (!m_top->contents) {
        if (m_skipped)
            m_skipped(folder, m_top->error);
        m_top.reset();
        return;
    }
    m_roots.push_back({m_source.identity(folder, *m_top->contents), m_source.realPath(folder)});
    m_rootIdentities.insert(m_roots.back().identity);
    if (!push(m_top.get()))
        m_frames.clear();
    while (!m_frames.empty()) {
        Frame &frame = m_frames.back();
        if (frame.next > 0 && !m_abandoned) {
            std::unique_ptr<Node> &slot = frame.node->children[std::size_t(--frame.next)];
            if (!worthWalking(*slot) || !push(slot.get())) {
                forget(*slot);
                letGo(*slot);
                slot.reset();
            }
            continue;
        }
        // Every subfolder done (or the walk abandoned): the folder's own section.
        Node *node = frame.node;
        if (!frame.identity.isEmpty())
            m_chain.remove(frame.identity);
        m_frames.pop_back();
        if (!m_abandoned)
            writeFiles(format, *node);
        letGo(*node);
        if (m_frames.empty())
            break;
        m_frames.back().node->children[std::size_t(m_frames.back().next)].reset();
    }
    // An abandoned walk lets go of what it asked for: the source drops what comes in later.
    m_frames.clear();
    m_planned.clear();
    m_asked.clear();
    m_top.reset();
}

// Begins walking a folder that is worth it; false when the walk is to end.
bool TreeWalk::push(Node *node)
{
    if (m_hooks.at)
        m_hooks.at(node->path, node->contents);
    m_toldAt = node->contents.get();
    if (m_hooks.yield && !m_hooks.yield()) {
        m_abandoned = true;
        return false;
    }
    if (!node->childrenMade)
        makeChildren(*node);
    Frame frame{node, qsizetype(node->children.size()), {}};
    // Every folder being walked lies inside the start or a link walked: without second paths
    // that pass no link, what a link leads to is checked by its real path alone. A start with
    // no subfolders has nothing below it to check: the question (the mount table, read for
    // it) is not asked.
    const bool bareStart = m_frames.empty() && node->children.empty();
    if (!bareStart && m_source.mayRepeat(*node->contents)) {
        frame.identity = m_source.identity(node->path, *node->contents);
        m_chain.insert(frame.identity);
        m_walked.insert(frame.identity);
    }
    plan(*node);
    // A folder with no files writes nothing: its path is let go of, or a chain thousands of
    // folders deep would hold every level's whole path.
    if (node->contents->files.isEmpty()) {
        node->path = QString();
        node->bytes = QByteArray();
    }
    m_frames.push_back(std::move(frame));
    pump();
    return true;
}

// Not worth walking: a folder that cannot be read, a folder being walked (a way back up), the
// start or a link walked before, and what a link leads to inside either of those.
bool TreeWalk::worthWalking(Node &node)
{
    await(node);
    if (!node.contents) {
        refused(node);
        return false; // never walk the folder we are still in
    }
    // Without second paths that pass no link, a plain subfolder is new unless links were walked.
    if (!node.link && m_roots.size() == 1 && !m_source.mayRepeat(*node.contents))
        return true;
    const QByteArray identity = m_source.identity(node.path, *node.contents);
    bool covered = m_chain.contains(identity) || m_rootIdentities.contains(identity) || m_walked.contains(identity);
    QString realPath;
    if (!covered && node.link) {
        realPath = m_source.realPath(node.path);
        covered = realPath.isEmpty() || isCovered(realPath);
    }
    if (covered)
        return false;
    if (node.link) {
        m_roots.push_back({identity, realPath});
        m_rootIdentities.insert(identity);
    }
    return true;
}

// A folder that cannot be opened is named once: not for a link into what the walk covers
// (the walk meets the folder itself there, and would not walk the link if it could open it),
// nor for a second way to a folder named already.
void TreeWalk::refused(const Node &node)
{
    const QString realPath = m_source.realPath(node.path);
    if (!realPath.isEmpty() && ((node.link && isCovered(realPath)) || m_refused.contains(realPath)))
        return;
    if (!realPath.isEmpty())
        m_refused.insert(realPath);
    if (m_skipped)
        m_skipped(node.path, node.error);
}

// A link, with links not followed, and a folder on another file system, with one file system
// only, are not even read: the walk leaves them before any reader opens them.
bool TreeWalk::withinBounds(const Node &parent, qsizetype index) const
{
    if (!m_bounds.followLinks && parent.contents->folderLinks.at(index))
        return false;
    if (m_bounds.oneFileSystem && !m_fileSystem.isEmpty()) {
        const QByteArray fileSystem = m_source.fileSystem(parent.path, parent.contents->folders.raw(index));
        if (!fileSystem.isEmpty() && fileSystem != m_fileSystem)
            return false;
    }
    return true;
}

bool TreeWalk::isCovered(const QString &realPath) const
{
    return std::any_of(m_roots.begin(), m_roots.end(), [&](const Root &root) {
        return Paths::isSameOrInside(realPath, root.realPath, m_separator, Paths::FileNameCase);
    });
}

// The subfolders the walk lists of a folder read: all but those excluded, none below the depth.
void TreeWalk::makeChildren(Node &node)
{
    node.childrenMade = true;
    std::shared_ptr<HeldPlace> place;
    if (node.place && m_placesHeld < MostPlacesHeld)
        place = std::make_shared<HeldPlace>(std::move(node.place), &m_placesHeld, &m_source);
    else if (node.place)
        m_source.discard(std::move(node.place));
    node.place.reset();
    if (!node.contents || !m_filters.goesBelow(node.depth))
        return;
    const NameList &folders = node.contents->folders;
    // A root ends in its separator already.
    const bool separated = node.path.endsWith(m_separator);
    const char separator = char(m_separator.unicode());
    node.children.reserve(std::size_t(folders.size()));
    for (qsizetype i = 0; i < folders.size(); ++i) {
        const QString name = folders.at(i);
        if (m_filters.leavesOut(name) || !withinBounds(node, i))
            continue;
        auto child = std::make_unique<Node>();
        child->path.reserve(node.path.size() + 1 + name.size());
        child->path.append(node.path);
        if (!separated)
            child->path.append(m_separator);
        child->path.append(name);
        if (!node.bytes.isEmpty()) {
            const QByteArrayView raw = folders.raw(i);
            child->bytes.reserve(node.bytes.size() + 1 + raw.size());
            child->bytes.append(node.bytes);
            if (!separated)
                child->bytes.append(separator);
            child->bytes.append(raw);
        }
        child->depth = node.depth + 1;
        child->link = node.contents->folderLinks.at(i);
        child->parentPlace = place;
        node.children.push_back(std::move(child));
    }
}

// Puts a folder's subfolders in the walk's order of what to read next.
void TreeWalk::plan(Node &node)
{
    if (m_source.parallel() == 0 || node.children.empty())
        return;
    const qsizetype count = qsizetype(node.children.size());
    for (qsizetype j = 0; j < count; ++j) {
        Node &child = *node.children[std::size_t(j)];
        if (child.state != Node::Made)
            continue;
        if (j + 1 == count) { // the parent's key is no longer needed: a chain copies none
            child.key = std::move(node.key);
        } else {
            child.key.reserve(node.key.size() + 5);
            child.key = node.key;
        }
        appendRank(child.key, count - 1 - j);
        child.state = Node::Planned;
        m_planned.emplace(child.key, &child);
    }
    node.key = {};
}

void TreeWalk::ask(Node &node, bool now)
{
    node.ticket = ++m_nextTicket;
    node.state = Node::Asked;
    m_asked.emplace(node.ticket, &node);
    const TreeSource::Place parent = node.parentPlace ? node.parentPlace->place : TreeSource::Place();
    node.parentPlace.reset();
    if (now)
        m_source.readNow(node.ticket, node.path, node.bytes, parent);
    else
        m_source.request(node.ticket, node.path, node.bytes, parent);
}

// Takes in what has been read and asks for what comes next in the walk's order, as far ahead
// as the source reads at once and the bound allows.
void TreeWalk::pump()
{
    const int parallel = m_source.parallel();
    if (parallel == 0)
        return;
    for (Reading reading; m_source.take(&reading, false);)
        arrive(std::move(reading));
    auto next = m_planned.begin();
    // Nothing read ahead or being read: the plan's first folder is the one the walk comes to
    // next, and the walk reads it itself, so that a chain of folders waits for no hand-over.
    if (next != m_planned.end() && m_asked.empty() && m_waiting == 0)
        ++next;
    const std::size_t inFlight = std::size_t(InFlightPerReader * parallel);
    while (next != m_planned.end() && m_asked.size() < inFlight && int(m_asked.size()) + m_waiting < MostAhead) {
        Node *node = next->second;
        next = m_planned.erase(next);
        ask(*node, false);
    }
    m_mostAhead = std::max(m_mostAhead, int(m_asked.size()) + m_waiting);
}

void TreeWalk::arrive(Reading reading)
{
    ++m_readings;
    const auto found = m_asked.find(reading.ticket);
    if (found == m_asked.end())
        return; // no longer wanted
    Node &node = *found->second;
    m_asked.erase(found);
    node.state = Node::Arrived;
    node.waiting = true;
    ++m_waiting;
    node.contents = std::move(reading.contents);
    node.error = std::move(reading.error);
    node.place = std::move(reading.place);
    // What lies below a link is read once the walk has come to the link and judged it.
    if (m_source.parallel() > 0 && !node.link && node.contents) {
        makeChildren(node);
        plan(node);
    }
}

// The walk takes a folder's reading: read now on its own thread if no reader has begun it,
// waited for if one is reading it.
void TreeWalk::await(Node &node)
{
    if (node.state == Node::Planned) {
        m_planned.erase(node.key);
        node.state = Node::Made;
    }
    if (node.state == Node::Made)
        ask(node, true);
    else if (node.state == Node::Asked)
        m_source.hurry(node.ticket);
    while (node.state != Node::Arrived) {
        Reading reading;
        if (!m_source.take(&reading, true))
            break;
        arrive(std::move(reading));
        if (node.state != Node::Arrived)
            pump();
    }
    if (node.waiting) {
        node.waiting = false;
        --m_waiting;
    }
}

// A folder not walked, with all below it that was planned, asked for or read ahead.
void TreeWalk::forget(Node &node)
{
    if (node.state == Node::Planned)
        m_planned.erase(node.key);
    else if (node.state == Node::Asked)
        m_asked.erase(node.ticket);
    if (node.waiting) {
        node.waiting = false;
        --m_waiting;
    }
    for (const std::unique_ptr<Node> &child : node.children) {
        if (child)
            forget(*child);
    }
}

// A folder done with: its reading and its place go back to the source, which lets go of them
// off the walk's thread; below it, only what an abandoned or skipped folder left.
void TreeWalk::letGo(Node &node)
{
    if (node.contents)
        m_source.discard(std::move(node.contents));
    if (node.place)
        m_source.discard(std::move(node.place));
    for (std::unique_ptr<Node> &child : node.children) {
        if (child)
            letGo(*child);
    }
}

// A folder with no file listed is not written at all, and not shown.
void TreeWalk::writeFiles(ListingFormat &format, const Node &node)
{
    bool all = false;
    QList<quint32> kept = m_filters.filesKept(node.contents->files, &all);
    if ((all ? node.contents->files.size() : kept.size()) == 0)
        return;
    // A folder with no subfolders walked is where the walk was told to be already.
    if (m_hooks.at && node.contents.get() != m_toldAt)
        m_hooks.at(node.path, node.contents);
    m_toldAt = node.contents.get();
    ListingFormat::Written written;
    if (m_hooks.counted)
        written = [this](qint64 count) { m_hooks.counted(m_entries + count); };
    m_entries += format.write({node.path, m_separator, false, node.bytes}, ListedFiles(node.contents, std::move(kept), all), written);
}
