#include "platform/folder_listing.h"

#include "platform/host_name.h"
#include "platform/host_paths.h"
#include "platform/unique_fd.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace Platform::Fs {

namespace {

bool isAscii(const char* s)
{
    for (; *s; ++s) {
        if (static_cast<unsigned char>(*s) >= 0x80)
            return false;
    }
    return true;
}

bool sameNode(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// devtmpfs reads as tmpfs or ramfs: only the mount table tells them apart.
bool mountedAsDevtmpfs(dev_t device)
{
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QByteArray id =
        QByteArray::number(major(device)) + ':' + QByteArray::number(minor(device));
    // "36 35 0:5 / /dev rw,nosuid - devtmpfs udev rw,...": the third field
    // is the device, the one after " - " the type.
    for (const QByteArray& line : table.readAll().split('\n')) {
        if (line.split(' ').value(2) == id && line.contains(" - devtmpfs "))
            return true;
    }
    return false;
}

// The folder open as fd, whose status is st, is on a pseudo file system.
bool isPseudoFolder(int fd, const struct stat& st)
{
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0)
        return false;
    switch (quint32(fs.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case BPF_FS_MAGIC:
    case PSTOREFS_MAGIC:
    case EFIVARFS_MAGIC:
    case BINFMTFS_MAGIC:
    case SELINUX_MAGIC:
    case SMACK_MAGIC:
    case NSFS_MAGIC:
        return true;
    case TMPFS_MAGIC:
    case RAMFS_MAGIC: {
        // /dev in a container is a plain tmpfs; /dev/shm is one below it.
        struct stat dev {};
        struct stat parent {};
        if (::stat("/dev", &dev) == 0 &&
            (sameNode(st, dev) || (::fstatat(fd, "..", &parent, 0) == 0 && sameNode(parent, dev))))
            return true;
        return mountedAsDevtmpfs(st.st_dev);
    }
    default:
        return false;
    }
}

// The folder entry `name` of the folder open as dirFd leads to is on a pseudo
// file system.
bool leadsToPseudoFileSystem(int dirFd, const char* name)
{
    const int fd = ::openat(dirFd, name, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const UniqueFd closer{fd};
    struct stat st {};
    return ::fstat(fd, &st) == 0 && isPseudoFolder(fd, st);
}

} // namespace

namespace {

// A folder's entry with the key it is sorted by. An ASCII name is compared
// upper-cased on the fly, so it needs no key of its own unless it is sorted
// beside a name that is not ASCII.
struct Keyed {
    QString key; // the name upper-cased; empty for an ASCII name
    DirEntry entry;
    bool ascii = true;
};

// Opens a folder for listing.
int openFolder(const Environment& env, const QString& path)
{
    const QByteArray host = hostPathOrThrow(env, path);
    const int dfd = ::open(host.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0)
        throw FsError(FsFailure::fromErrno(FsOperation::FolderPath, errno, path));
    return dfd;
}

// The device of the folder being listed, looked up once it is needed.
struct OwnDevice {
    int dfd;
    bool known = false;
    dev_t device = 0;

    bool differsFrom(dev_t other)
    {
        if (!known) {
            struct stat st {};
            known = ::fstat(dfd, &st) == 0;
            device = st.st_dev;
        }
        return !known || other != device;
    }
};

// What one listed name is, or nothing when the listing leaves it out.
// `enterable`: what stands behind the names can be looked at.
std::optional<Keyed> listedEntry(int dfd, const dirent64& e, Listing listing, bool enterable,
                                 OwnDevice& own)
{
    const bool foldersOnly = listing == Listing::FoldersOnly;
    const bool filesOnly = listing == Listing::FilesOnly;
    const char* n = e.d_name;
    if ((n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'))) || std::strchr(n, '\\'))
        return std::nullopt;
    const bool maybeFolder = e.d_type == DT_DIR || e.d_type == DT_LNK || e.d_type == DT_UNKNOWN;
    if ((foldersOnly && !maybeFolder) || (filesOnly && e.d_type == DT_DIR))
        return std::nullopt;
    bool folder = false;
    bool regular = e.d_type == DT_REG;
    bool pseudo = false;
    FolderId id;
    if (maybeFolder) {
        // A folder is looked at for its identity, which the walk needs to
        // enter each folder once.
        struct stat st {};
        if (::fstatat(dfd, n, &st, 0) == 0) {
            folder = S_ISDIR(st.st_mode);
            regular = S_ISREG(st.st_mode);
            if (folder) {
                id = {quint64(st.st_dev), quint64(st.st_ino), true};
                pseudo = own.differsFrom(st.st_dev) && leadsToPseudoFileSystem(dfd, n);
            }
        } else {
            folder = e.d_type == DT_DIR;
        }
    }
    if ((foldersOnly && !folder) || (filesOnly && folder))
        return std::nullopt;
    Keyed k;
    k.ascii = isAscii(n);
    // An ASCII name needs no decoder: its bytes are its characters.
    k.entry.name = k.ascii ? QString::fromLatin1(n) : decodeHostName(QByteArray(n));
    k.entry.isFolder = folder;
    k.entry.folder = id;
    k.entry.pseudoFileSystem = pseudo;
    // A name that does not survive the trip through Unicode names another
    // file, or none, when the path is built from it again.
    k.entry.knownRegularFile =
        enterable && regular && (k.ascii || QFile::encodeName(k.entry.name) == n);
    if (!k.ascii)
        k.key = k.entry.name.toUpper();
    return k;
}

// Every entry the listing keeps, in the folder's own order. The entries are
// read in large blocks straight from the kernel: a walk lists every folder of
// a tree, and readdir() would add a status call and a heap block to each.
std::vector<Keyed> readEntries(int dfd, Listing listing, const QString& path)
{
    // In a folder that can be read but not entered the names are there but
    // nothing behind them can be looked at, so no entry is known to be a file.
    const bool enterable =
        listing != Listing::FoldersOnly && ::faccessat(dfd, ".", X_OK, AT_EACCESS) == 0;
    // Only a folder on another device than this one can be on a pseudo file
    // system, so the type is asked at mount points alone.
    OwnDevice own{dfd};
    std::vector<Keyed> items;
    alignas(dirent64) char block[32768];
    for (;;) {
        const ssize_t filled = ::getdents64(dfd, block, sizeof block);
        if (filled < 0)
            throw FsError(FsFailure::fromErrno(FsOperation::FolderPath, errno, path));
        if (filled == 0)
            return items;
        for (ssize_t at = 0; at < filled;) {
            const auto* e = reinterpret_cast<const dirent64*>(block + at);
            at += e->d_reclen;
            if (std::optional<Keyed> k = listedEntry(dfd, *e, listing, enterable, own))
                items.push_back(std::move(*k));
        }
    }
}

char16_t upperAscii(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
}

// Two ASCII names compared upper-cased, code by code, then as they are.
bool asciiBefore(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = upperAscii(a[i].unicode());
        const char16_t y = upperAscii(b[i].unicode());
        if (x != y)
            return x < y;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

// NTFS's order: names compared upper-cased, code by code.
std::vector<DirEntry> inNtfsOrder(std::vector<Keyed> items)
{
    // Beside a name that is not ASCII, every name is compared by its key.
    const bool allAscii =
        std::all_of(items.begin(), items.end(), [](const Keyed& k) { return k.ascii; });
    if (!allAscii) {
        for (Keyed& k : items) {
            if (k.ascii)
                k.key = k.entry.name.toUpper();
        }
    }
    std::sort(items.begin(), items.end(), [allAscii](const Keyed& a, const Keyed& b) {
        if (allAscii)
            return asciiBefore(a.entry.name, b.entry.name);
        const int c = QString::compare(a.key, b.key, Qt::CaseSensitive);
        return c != 0 ? c < 0 : a.entry.name < b.entry.name;
    });
    std::vector<DirEntry> out;
    out.reserve(items.size());
    for (Keyed& k : items)
        out.push_back(std::move(k.entry));
    return out;
}

} // namespace

std::vector<DirEntry> listFolder(const Environment& env, const QString& path, Listing listing)
{
    const UniqueFd closer{openFolder(env, path)};
    return inNtfsOrder(readEntries(closer.fd, listing, path));
}

FolderId folderId(const Environment& env, const QString& path)
{
    const HostPath h = toHostPath(env, path);
    struct stat st {};
    if (h.failure || ::stat(h.path.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return {};
    return {quint64(st.st_dev), quint64(st.st_ino), true};
}

bool isPseudoFileSystem(const Environment& env, const QString& path)
{
    const HostPath h = toHostPath(env, path);
    if (h.failure)
        return false;
    const int fd = ::open(h.path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const UniqueFd closer{fd};
    struct stat st {};
    return ::fstat(fd, &st) == 0 && isPseudoFolder(fd, st);
}

} // namespace Platform::Fs
