/*
 * Gathers the facts that tell one folder from another over time: device and node, mount number,
 * change time, and birth time, or the node's generation when no birth time is given. The statx
 * call comes first and the generation ioctl only after it finds no birth time, so most folders
 * cost one call. FactsTaker remembers, in a fixed array shared between threads, mounts whose file
 * system refused the ioctl, so they are not asked again. HeldFolder keeps a descriptor on a folder
 * so paths below it are looked up from there.
 */
#include "platform/folder_identity.h"

#include "platform/unique_fd.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace Platform {

namespace {

// The mount's number that is never given to another mount (Linux 6.8 on);
// the older number is handed out again once a mount goes, and a stick put
// back in may get the very number it had.
#ifndef STATX_MNT_ID_UNIQUE
constexpr unsigned kMountIdUnique = 0x4000U;
#else
constexpr unsigned kMountIdUnique = STATX_MNT_ID_UNIQUE;
#endif

// Seconds and nanoseconds as one count: 2 s and 5 ns give 2000000005.
qint64 nanoseconds(const struct statx_timestamp& t)
{
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

std::optional<FolderFacts> statxFacts(int from, const char* hostPath)
{
    struct statx sx {};
    // A link is looked at as itself, so a link to a folder fails the folder test below; no
    // automount is set off by the look.
    if (::statx(from, hostPath, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                STATX_TYPE | STATX_INO | STATX_CTIME | STATX_BTIME | STATX_MNT_ID | kMountIdUnique,
                &sx) != 0)
        return std::nullopt;
    if (!S_ISDIR(sx.stx_mode)) {
        // The caller sees why nothing came back, as after a failed statx.
        errno = ENOTDIR;
        return std::nullopt;
    }
    FolderFacts facts;
    facts.identity = {quint64(makedev(sx.stx_dev_major, sx.stx_dev_minor)), quint64(sx.stx_ino)};
    if (sx.stx_mask & (STATX_MNT_ID | kMountIdUnique))
        facts.mountId = sx.stx_mnt_id;
    // Some drivers fill in zero rather than leave the birth time out.
    if ((sx.stx_mask & STATX_BTIME) && (sx.stx_btime.tv_sec != 0 || sx.stx_btime.tv_nsec != 0))
        facts.birth = nanoseconds(sx.stx_btime);
    facts.changed = nanoseconds(sx.stx_ctime);
    return facts;
}

// The node's generation: nothing where the file system hands none out.
std::optional<quint32> generationOf(int from, const char* hostPath, bool* unsupported)
{
    const UniqueFd fd(::openat(from, hostPath, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.fd < 0)
        return std::nullopt;
    int generation = 0;
    if (::ioctl(fd.fd, FS_IOC_GETVERSION, &generation) != 0) {
        *unsupported = errno == ENOTTY || errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL;
        return std::nullopt;
    }
    return quint32(generation);
}

} // namespace

std::optional<FolderFacts> folderFacts(const char* hostPath)
{
    std::optional<FolderFacts> facts = statxFacts(AT_FDCWD, hostPath);
    // A birth time already tells a new folder from an old one, so the generation is not needed
    // then.
    if (facts && !facts->birth) {
        bool unsupported = false;
        facts->generation = generationOf(AT_FDCWD, hostPath, &unsupported);
    }
    return facts;
}

std::optional<FolderFacts> FactsTaker::take(const char* hostPath)
{
    return takeAt(AT_FDCWD, hostPath);
}

std::optional<FolderFacts> FactsTaker::takeAt(int from, const char* path)
{
    std::optional<FolderFacts> facts = statxFacts(from, path);
    // A mount known to hand out no generation skips the open and ioctl.
    if (!facts || facts->birth || knownWithoutGeneration(facts->mountId))
        return facts;
    bool unsupported = false;
    facts->generation = generationOf(from, path, &unsupported);
    if (unsupported)
        rememberWithoutGeneration(facts->mountId);
    return facts;
}

HeldFolder::~HeldFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void HeldFolder::hold(QByteArrayView path)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_path = path.toByteArray();
    m_real = resolvedFolder(m_path);
    m_fd = ::open(m_path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

std::optional<FolderFacts> HeldFolder::factsBelow(QByteArrayView below, FactsTaker& taker) const
{
    // "/a/b" is looked up as "a/b" from the held folder; a bare "/", or a folder that could not be
    // opened, falls back to the joined path.
    if (m_fd >= 0 && below.size() > 1 && below.front() == '/')
        return taker.takeAt(m_fd, below.data() + 1);
    const QByteArray whole = m_path + below.toByteArray();
    return taker.take(whole.constData());
}

bool answersAtOnce(const QByteArray& folder)
{
    struct statfs fs {};
    if (::statfs(folder.constData(), &fs) != 0)
        return false;
    // FUSE drivers (sticks, sshfs, smbnetfs, gvfs) and network file systems.
    static constexpr unsigned long kFarTypes[] = {0x65735546, 0x6969,     0x517B,     0xFF534D42,
                                                  0xFE534D42, 0x00C36400, 0x01021997, 0x5346414F};
    for (const unsigned long type : kFarTypes) {
        if ((unsigned long)(fs.f_type) == type)
            return false;
    }
    return true;
}

bool FactsTaker::knownWithoutGeneration(quint64 mountId) const
{
    if (mountId == 0)
        return false;
    // Slots fill from the front, so the first empty one ends the search.
    for (const std::atomic<quint64>& known : m_without) {
        const quint64 id = known.load(std::memory_order_relaxed);
        if (id == mountId)
            return true;
        if (id == 0)
            return false;
    }
    return false;
}

void FactsTaker::rememberWithoutGeneration(quint64 mountId)
{
    if (mountId == 0)
        return;
    for (std::atomic<quint64>& place : m_without) {
        quint64 expected = 0;
        // An empty slot is claimed, or one already holding this number stops the search; once
        // every slot is taken the mount is simply not remembered.
        if (place.compare_exchange_strong(expected, mountId, std::memory_order_relaxed) ||
            expected == mountId)
            return;
    }
}

QByteArray resolvedFolder(const QByteArray& path)
{
    char* const real = ::realpath(path.constData(), nullptr);
    // Where the path cannot be resolved, it is kept as given.
    QByteArray out = real ? QByteArray(real) : path;
    std::free(real);
    return out;
}

} // namespace Platform
