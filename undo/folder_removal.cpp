#include "undo/folder_removal.h"

#include "platform/empty_folder_removal.h"
#include "platform/host_name.h"

#include <QHash>

#include <algorithm>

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

// Deepest first; siblings together, so their parent is opened once.
// Parents are told apart by number, not by comparing paths again and again
// while sorting.
std::vector<Place> removalOrder(const std::vector<MadeFolder>& folders)
{
    std::vector<Place> order;
    order.reserve(folders.size());
    QHash<QByteArrayView, qsizetype> parents;
    parents.reserve(qsizetype(folders.size()));
    for (size_t i = 0; i < folders.size(); ++i) {
        Place place = placeOf(folders[i].hostPath, i);
        const QByteArrayView parent = QByteArrayView(folders[i].hostPath).first(place.slash + 1);
        auto known = parents.constFind(parent);
        if (known == parents.cend())
            known = parents.insert(parent, parents.size());
        place.parent = known.value();
        order.push_back(place);
    }
    std::sort(order.begin(), order.end(), [](const Place& a, const Place& b) {
        if (a.depth != b.depth)
            return a.depth > b.depth;
        return a.parent != b.parent ? a.parent < b.parent : a.index < b.index;
    });
    return order;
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

// The folders from `from` on in `order`, in the order they were given.
std::vector<MadeFolder> untried(std::vector<MadeFolder>& folders, const std::vector<Place>& order,
                                size_t from)
{
    std::vector<size_t> indexes;
    indexes.reserve(order.size() - from);
    for (size_t i = from; i < order.size(); ++i)
        indexes.push_back(order[i].index);
    std::sort(indexes.begin(), indexes.end());
    std::vector<MadeFolder> left;
    left.reserve(indexes.size());
    for (const size_t i : indexes)
        left.push_back(std::move(folders[i]));
    return left;
}

} // namespace

RemovalOutcome removeMadeFolders(std::vector<MadeFolder> folders, const RemovalProgress* progress)
{
    const std::vector<Place> order = removalOrder(folders);
    RemovalOutcome outcome;
    Platform::ParentWalk walk;
    for (size_t done = 0; done < order.size(); ++done) {
        if (progress && progress->stopRequested && progress->stopRequested()) {
            outcome.left = untried(folders, order, done);
            break;
        }
        const MadeFolder& folder = folders[order[done].index];
        count(outcome, folder,
              Platform::removeEmptyFolder(walk, folder.hostPath, order[done].slash,
                                          folder.identity()));
        if (progress && progress->update)
            progress->update(qsizetype(done + 1), qsizetype(order.size()));
    }
    return outcome;
}

} // namespace Undo
