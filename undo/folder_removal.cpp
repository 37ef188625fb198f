#include "undo/folder_removal.h"

#include "platform/empty_folder_removal.h"
#include "platform/host_name.h"

#include <QHash>

#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace Undo {

namespace {

// Where a folder stands in the order of removal.
struct Place {
    qsizetype depth;  // its slashes
    qsizetype slash;  // the last one
    qsizetype parent; // its parent's number, in the order parents first appear
    size_t index;
};

Place placeOf(const QByteArray& path, size_t index)
{
    Place place{0, -1, 0, index};
    const char* const data = path.constData();
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (data[i] == '/') {
            ++place.depth;
            place.slash = i;
        }
    }
    return place;
}

// Deepest first; siblings together, so their parent is opened once; in the
// order given among siblings. Parents are told apart by number, not by
// comparing paths again and again. Depths and parent numbers are small
// whole numbers, so two counting passes order the folders in linear time.
std::vector<Place> removalOrder(const std::vector<MadeFolder>& folders)
{
    std::vector<Place> given;
    given.reserve(folders.size());
    QHash<QByteArrayView, qsizetype> parents;
    parents.reserve(qsizetype(folders.size()));
    qsizetype deepest = 0;
    for (size_t i = 0; i < folders.size(); ++i) {
        Place place = placeOf(folders[i].hostPath, i);
        const QByteArrayView parent = QByteArrayView(folders[i].hostPath).first(place.slash + 1);
        auto known = parents.constFind(parent);
        if (known == parents.cend())
            known = parents.insert(parent, parents.size());
        place.parent = known.value();
        deepest = std::max(deepest, place.depth);
        given.push_back(place);
    }
    // Stable passes: by parent, then by depth, the deepest first.
    const auto countingPass = [](const std::vector<Place>& from, size_t keys, auto keyOf) {
        std::vector<size_t> start(keys + 1);
        for (const Place& place : from)
            ++start[keyOf(place) + 1];
        for (size_t k = 1; k <= keys; ++k)
            start[k] += start[k - 1];
        std::vector<Place> to(from.size());
        for (const Place& place : from)
            to[start[keyOf(place)]++] = place;
        return to;
    };
    const std::vector<Place> byParent = countingPass(
        given, size_t(parents.size()), [](const Place& p) { return size_t(p.parent); });
    return countingPass(byParent, size_t(deepest) + 1,
                        [deepest](const Place& p) { return size_t(deepest - p.depth); });
}

void count(RemovalOutcome& outcome, const MadeFolder& folder, const Platform::RemovalEnd& e)
{
    using Platform::Removal;
    switch (e.end) {
    case Removal::Removed:
        ++outcome.removed;
        break;
    case Removal::Gone:
        ++outcome.gone;
        break;
    case Removal::NotEmpty:
        outcome.kept.push_back({folder.hostPath, KeptFolder::Why::NotEmpty, {}});
        break;
    case Removal::CannotRemove:
        outcome.kept.push_back(
            {folder.hostPath, KeptFolder::Why::CannotRemove,
             Platform::FsFailure::fromErrno(Platform::FsOperation::FolderPath, e.error,
                                            Platform::decodeHostName(folder.hostPath))});
        break;
    case Removal::OutOfReach:
        outcome.kept.push_back({folder.hostPath, KeptFolder::Why::OutOfReach, {}});
        break;
    }
}

// The folders not tried, in the order they were given.
std::vector<MadeFolder> untried(std::vector<MadeFolder>& folders, const std::vector<Place>& order,
                                const std::vector<char>& tried)
{
    std::vector<size_t> indexes;
    for (size_t i = 0; i < order.size(); ++i) {
        if (!tried[i])
            indexes.push_back(order[i].index);
    }
    std::sort(indexes.begin(), indexes.end());
    std::vector<MadeFolder> left;
    left.reserve(indexes.size());
    for (const size_t i : indexes)
        left.push_back(std::move(folders[i]));
    return left;
}

// Descriptors the walks of the other threads may hold together: each keeps
// its upper levels and its last one open, and a process may open 1,024 by
// default.
constexpr size_t kOtherWalksDescriptors = 512;

// A walk for each thread of the removal: a walk holds descriptors and serves
// one thread. The calling thread keeps its own from level to level; the
// others' go with their threads, after each level.
class ThreadWalks {
public:
    explicit ThreadWalks(int width)
        : m_caller(std::this_thread::get_id()),
          m_keptOpen(std::min<size_t>(48, kOtherWalksDescriptors / size_t(std::max(1, width))))
    {
    }

    Platform::ParentWalk& mine()
    {
        const std::thread::id self = std::this_thread::get_id();
        if (self == m_caller)
            return m_callers;
        std::lock_guard lock(m_mutex);
        std::unique_ptr<Platform::ParentWalk>& walk = m_others[self];
        if (!walk)
            walk = std::make_unique<Platform::ParentWalk>(m_keptOpen);
        return *walk;
    }
    // Once the threads of a level are joined.
    void dropOthers() { m_others.clear(); }

private:
    const std::thread::id m_caller;
    const size_t m_keptOpen;
    Platform::ParentWalk m_callers;
    std::mutex m_mutex;
    std::unordered_map<std::thread::id, std::unique_ptr<Platform::ParentWalk>> m_others;
};

// One removal: the folders, their order, and what was found so far.
class WideRemoval {
public:
    WideRemoval(std::vector<MadeFolder> folders, const Concurrency::CallPolicy& calls,
                const RemovalProgress* progress)
        : m_folders(std::move(folders)), m_order(removalOrder(m_folders)), m_calls(calls),
          m_progress(progress), m_tried(m_order.size()), m_walks(calls.width)
    {
    }

    RemovalOutcome run()
    {
        if (!m_order.empty())
            stopAsked();
        // One level at a time, deepest first: every folder below a level's
        // has been tried when the level starts. The stop is asked after
        // each folder.
        for (size_t begin = 0; begin < m_order.size() && !m_stopped;) {
            size_t end = begin + 1;
            while (end < m_order.size() && m_order[end].depth == m_order[begin].depth)
                ++end;
            removeLevel(begin, end);
            begin = end;
        }
        if (m_stopped)
            m_outcome.left = untried(m_folders, m_order, m_tried);
        return std::move(m_outcome);
    }

private:
    // Once asked for, the stop stays.
    bool stopAsked()
    {
        if (!m_stopped && m_progress && m_progress->stopRequested)
            m_stopped = m_progress->stopRequested();
        return m_stopped;
    }

    // Inside a level, the folders of a parent share a lane: the kernel takes
    // removals inside one folder one after another anyway, and the lane's
    // thread keeps the parent open in its walk. The results are taken in
    // order, on this thread, so they are those of a one-at-a-time removal.
    void removeLevel(size_t begin, size_t end)
    {
        const Place* const level = m_order.data() + begin;
        Concurrency::OrderedCalls<Platform::RemovalEnd>::runUntil(
            m_calls, qsizetype(end - begin),
            [&](qsizetype i) {
                const MadeFolder& folder = m_folders[level[i].index];
                return Platform::removeEmptyFolder(m_walks.mine(), folder.hostPath, level[i].slash,
                                                   folder.identity());
            },
            [&](qsizetype i, Platform::RemovalEnd& e) {
                count(m_outcome, m_folders[level[i].index], e);
                m_tried[begin + size_t(i)] = 1;
                ++m_done;
                if (m_progress && m_progress->update)
                    m_progress->update(m_done, qsizetype(m_order.size()));
            },
            [&](qsizetype i) { return std::uint64_t(level[i].parent); },
            [&] { return stopAsked(); });
        m_walks.dropOthers();
    }

    std::vector<MadeFolder> m_folders;
    const std::vector<Place> m_order;
    const Concurrency::CallPolicy& m_calls;
    const RemovalProgress* const m_progress;
    RemovalOutcome m_outcome;
    std::vector<char> m_tried; // by place in m_order
    qsizetype m_done = 0;
    bool m_stopped = false;
    ThreadWalks m_walks;
};

} // namespace

RemovalOutcome removeMadeFolders(std::vector<MadeFolder> folders,
                                 const Concurrency::CallPolicy& calls,
                                 const RemovalProgress* progress)
{
    return WideRemoval(std::move(folders), calls, progress).run();
}

} // namespace Undo
