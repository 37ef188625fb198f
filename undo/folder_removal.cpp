#include "undo/folder_removal.h"

#include <QHash>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Undo {

namespace {

// The folders above the one at hand, open from the root down without
// following a link, kept open while the next folders share them. Deep paths
// keep only their upper levels and the last one open, so a walk never runs
// out of descriptors.
class ParentWalk {
public:
    ParentWalk() = default;
    ~ParentWalk() { closeFrom(0); }
    ParentWalk(const ParentWalk&) = delete;
    ParentWalk& operator=(const ParentWalk&) = delete;

    // The folder holding `path`'s last name, which follows the slash at
    // `slash`, open; -1 with errno set when a level cannot be opened,
    // `reached` then the device of the deepest level that could.
    int open(const QByteArray& path, qsizetype slash, dev_t& reached);

private:
    static constexpr size_t kKeptOpen = 48;
    struct Level {
        qsizetype end; // where the level's name ends in m_path
        int fd;        // -1 when closed to save descriptors
    };
    void closeFrom(size_t level);
    // The deepest level whose path `parent` starts with and that is open.
    size_t sharedLevels(const QByteArray& parent) const;

    QByteArray m_path;
    std::vector<Level> m_levels; // the root first
};

void ParentWalk::closeFrom(size_t level)
{
    for (size_t i = level; i < m_levels.size(); ++i) {
        if (m_levels[i].fd >= 0)
            ::close(m_levels[i].fd);
    }
    m_levels.resize(std::min(level, m_levels.size()));
}

size_t ParentWalk::sharedLevels(const QByteArray& parent) const
{
    size_t shared = 0;
    for (size_t i = 0; i < m_levels.size(); ++i) {
        const qsizetype end = m_levels[i].end;
        if (end > parent.size() || (end < parent.size() && parent[end] != '/') ||
            QByteArrayView(parent).first(end) != QByteArrayView(m_path).first(end))
            break;
        if (m_levels[i].fd >= 0)
            shared = i + 1;
    }
    return shared;
}

int ParentWalk::open(const QByteArray& path, qsizetype slash, dev_t& reached)
{
    // Siblings come one after another: their parent is open already.
    if (!m_levels.empty() && m_levels.back().fd >= 0 && m_levels.back().end == slash &&
        QByteArrayView(path).first(slash) == QByteArrayView(m_path))
        return m_levels.back().fd;
    const QByteArray parent = path.left(slash);
    closeFrom(sharedLevels(parent));
    if (m_levels.empty()) {
        const int root = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (root < 0)
            return -1;
        m_levels.push_back({0, root});
    }
    m_path = parent;
    for (qsizetype start = m_levels.back().end + 1; start <= parent.size();) {
        qsizetype end = parent.indexOf('/', start);
        if (end < 0)
            end = parent.size();
        const QByteArray name = parent.mid(start, end - start);
        const int fd = ::openat(m_levels.back().fd, name.constData(),
                                O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            const int err = errno;
            struct stat st {};
            reached = ::fstat(m_levels.back().fd, &st) == 0 ? st.st_dev : 0;
            errno = err;
            return -1;
        }
        if (m_levels.size() > kKeptOpen && m_levels.back().fd >= 0) {
            ::close(m_levels.back().fd);
            m_levels.back().fd = -1;
        }
        m_levels.push_back({end, fd});
        start = end + 1;
    }
    return m_levels.back().fd;
}

enum class End { Removed, Gone, NotEmpty, CannotRemove, OutOfReach };

struct Ending {
    End end;
    int error = 0;
};

// A name that now stands for something else than the folder made: nothing
// of the run is there, unless a file system was mounted over the folder.
Ending notTheFolder(int parent, const struct stat& st)
{
    struct stat above {};
    if (S_ISDIR(st.st_mode) && ::fstat(parent, &above) == 0 && above.st_dev != st.st_dev)
        return {End::OutOfReach};
    return {End::Gone};
}

// The parent could not be opened: its path is missing on the folder's own
// drive (the folder went with it), or the walk met a link, a file, or
// another drive on the way.
Ending parentUnopened(int err, dev_t reached, const MadeFolder& folder)
{
    if (err == ENOENT && reached == dev_t(folder.device))
        return {End::Gone};
    if (err == ENOENT || err == ENOTDIR || err == ELOOP)
        return {End::OutOfReach};
    return {End::CannotRemove, err};
}

// `slash` is where the folder's last name starts, after a slash.
Ending removeOne(ParentWalk& walk, const MadeFolder& folder, qsizetype slash)
{
    dev_t reached = 0;
    const int parent = walk.open(folder.hostPath, slash, reached);
    if (parent < 0)
        return parentUnopened(errno, reached, folder);
    // The path's last name, ended by the path's own terminating zero.
    const char* const name = folder.hostPath.constData() + slash + 1;
    struct stat st {};
    if (::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        const int err = errno;
        struct stat here {};
        if (err == ENOENT && ::fstat(parent, &here) == 0 && here.st_dev == dev_t(folder.device))
            return {End::Gone};
        return err == ENOENT ? Ending{End::OutOfReach} : Ending{End::CannotRemove, err};
    }
    if (!S_ISDIR(st.st_mode) || st.st_dev != dev_t(folder.device) ||
        st.st_ino != ino_t(folder.node))
        return notTheFolder(parent, st);
    // Between the look and the removal another program could put an empty
    // folder of its own there; the removal takes only an empty one, so
    // nothing is lost even then.
    if (::unlinkat(parent, name, AT_REMOVEDIR) == 0)
        return {End::Removed};
    const int err = errno;
    if (err == ENOTEMPTY || err == EEXIST)
        return {End::NotEmpty};
    if (err == ENOENT)
        return {End::Gone};
    return {End::CannotRemove, err};
}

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

void count(RemovalOutcome& outcome, const MadeFolder& folder, const Ending& e)
{
    switch (e.end) {
    case End::Removed:
        ++outcome.removed;
        break;
    case End::Gone:
        ++outcome.gone;
        break;
    case End::NotEmpty:
        outcome.kept.push_back({folder.hostPath, KeptFolder::Why::NotEmpty, 0});
        break;
    case End::CannotRemove:
        outcome.kept.push_back({folder.hostPath, KeptFolder::Why::CannotRemove, e.error});
        break;
    case End::OutOfReach:
        outcome.kept.push_back({folder.hostPath, KeptFolder::Why::OutOfReach, 0});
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
    ParentWalk walk;
    for (size_t done = 0; done < order.size(); ++done) {
        if (progress && progress->stopRequested && progress->stopRequested()) {
            outcome.left = untried(folders, order, done);
            break;
        }
        const MadeFolder& folder = folders[order[done].index];
        count(outcome, folder, removeOne(walk, folder, order[done].slash));
        if (progress && progress->update)
            progress->update(qsizetype(done + 1), qsizetype(order.size()));
    }
    return outcome;
}

} // namespace Undo
