#include "platform/empty_folder_removal.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

ParentWalk::~ParentWalk()
{
    closeFrom(0);
}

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

int ParentWalk::open(const QByteArray& path, qsizetype slash, quint64& reached)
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
            reached = ::fstat(m_levels.back().fd, &st) == 0 ? quint64(st.st_dev) : 0;
            errno = err;
            return -1;
        }
        if (m_levels.size() > m_keptOpen && m_levels.back().fd >= 0) {
            ::close(m_levels.back().fd);
            m_levels.back().fd = -1;
        }
        m_levels.push_back({end, fd});
        start = end + 1;
    }
    return m_levels.back().fd;
}

namespace {

// A name that now stands for something else than the folder made: nothing
// of the run is there, unless a file system was mounted over the folder.
RemovalEnd notTheFolder(int parent, const struct stat& st)
{
    struct stat above {};
    if (S_ISDIR(st.st_mode) && ::fstat(parent, &above) == 0 && above.st_dev != st.st_dev)
        return {Removal::OutOfReach};
    return {Removal::Gone};
}

// The parent could not be opened: its path is missing on the folder's own
// drive (the folder went with it), or the walk met a link, a file, or
// another drive on the way.
RemovalEnd parentUnopened(int err, quint64 reached, const FolderIdentity& folder)
{
    if (err == ENOENT && reached == folder.device)
        return {Removal::Gone};
    if (err == ENOENT || err == ENOTDIR || err == ELOOP)
        return {Removal::OutOfReach};
    return {Removal::CannotRemove, err};
}

} // namespace

RemovalEnd removeEmptyFolder(ParentWalk& walk, const QByteArray& path, qsizetype slash,
                             const FolderIdentity& folder)
{
    quint64 reached = 0;
    const int parent = walk.open(path, slash, reached);
    if (parent < 0)
        return parentUnopened(errno, reached, folder);
    // The path's last name, ended by the path's own terminating zero.
    const char* const name = path.constData() + slash + 1;
    struct stat st {};
    if (::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        const int err = errno;
        struct stat here {};
        if (err == ENOENT && ::fstat(parent, &here) == 0 && here.st_dev == dev_t(folder.device))
            return {Removal::Gone};
        return err == ENOENT ? RemovalEnd{Removal::OutOfReach}
                             : RemovalEnd{Removal::CannotRemove, err};
    }
    if (!S_ISDIR(st.st_mode) || st.st_dev != dev_t(folder.device) ||
        st.st_ino != ino_t(folder.node))
        return notTheFolder(parent, st);
    // Between the look and the removal another program could put an empty
    // folder of its own there; the removal takes only an empty one, so
    // nothing is lost even then.
    if (::unlinkat(parent, name, AT_REMOVEDIR) == 0)
        return {Removal::Removed};
    const int err = errno;
    if (err == ENOTEMPTY || err == EEXIST)
        return {Removal::NotEmpty};
    if (err == ENOENT)
        return {Removal::Gone};
    return {Removal::CannotRemove, err};
}

} // namespace Platform
