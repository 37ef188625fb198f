#include "platform/file_system.h"

#include "platform/environment.h"
#include "platform/fs_error.h"
#include "platform/host_paths.h"
#include "platform/large_block.h"
#include "platform/made_folders.h"
#include "platform/pretend_creation.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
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

struct FdCloser {
    int fd;
    ~FdCloser()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

bool isAscii(const char* s)
{
    for (; *s; ++s) {
        if (static_cast<unsigned char>(*s) >= 0x80)
            return false;
    }
    return true;
}

bool lastNameIsHidden(const QByteArray& host)
{
    const qsizetype slash = host.lastIndexOf('/');
    const QByteArray name = host.mid(slash + 1);
    return name.startsWith('.') && name != "." && name != "..";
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
    FdCloser closer{fd};
    struct stat st {};
    return ::fstat(fd, &st) == 0 && isPseudoFolder(fd, st);
}

// Tells the installed sink about a folder this call has just made; `host`
// is its path, cut short at the level made.
void reportMade(QByteArrayView host, qsizetype rootSize)
{
    if (MadeFolderSink* const sink = madeFolderSink())
        sink->folderMade(host, rootSize);
}

} // namespace

void createFolder(const QString& path)
{
    FolderLevels(path).create(0);
}

FolderLevels::FolderLevels(const QString& path) : m_program(path)
{
    HostPath h = toHostPath(environment(), path, PathPurpose::Create);
    m_host = std::move(h.path);
    m_failure = std::move(h.failure);
    m_isRoot = h.isRoot;
    m_rootSize = h.rootSize;
    m_ends.push_back(m_host.size());
    // Only a path longer than a name can hold one too long.
    if (m_host.size() <= NAME_MAX)
        return;
    const QByteArrayView host(m_host);
    for (qsizetype partStart = 0; partStart <= host.size();) {
        qsizetype end = host.indexOf('/', partStart);
        if (end < 0)
            end = host.size();
        if (end - partStart > NAME_MAX) {
            m_longPartEnd = end;
            return;
        }
        partStart = end + 1;
    }
}

qsizetype FolderLevels::count()
{
    // The parents are found only when asked for: creating one folder needs
    // no more than the one translation.
    if (m_ends.size() == 1 && !m_failure && !m_isRoot) {
        for (qsizetype pos = m_host.size() - 1; pos > m_rootSize; --pos) {
            if (m_host[pos] == '/')
                m_ends.push_back(pos);
        }
    }
    return qsizetype(m_ends.size());
}

void FolderLevels::create(qsizetype level)
{
    if (std::optional<FsFailure> failure = attempt(level))
        throw FsError(std::move(*failure));
}

bool FolderLevels::isFolder() const
{
    struct stat st {};
    return !m_failure && lookCall(m_host.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<FsFailure> FolderLevels::attempt(qsizetype level)
{
    if (m_failure)
        return m_failure;
    if (m_isRoot) {
        struct stat st {};
        if (::stat(m_host.constData(), &st) == 0)
            return FsFailure{ErrorNumber::PathFileAccessError, Found::AlreadyExists, m_program};
        return FsFailure{ErrorNumber::PathNotFound, Found::DriveFolderMissing, m_program};
    }
    // A folder with an over-long name part can never exist: every level fails
    // as the whole path's mkdir would, so no parent is made for it.
    if (m_longPartEnd >= 0)
        return FsFailure{ErrorNumber::PathFileAccessError, Found::NameTooLong,
                         programPathOf(m_longPartEnd), ENAMETOOLONG};
    // The level's path is the host path cut short in place.
    char* const cut = m_host.data() + m_ends.at(level);
    const char kept = *cut;
    *cut = '\0';
    const int err = makeFolderCall(m_host.constData());
    if (err == 0)
        reportMade(QByteArrayView(m_host.constData(), cut - m_host.constData()), m_rootSize);
    // A parent that stands as a folder by now was made by another call since
    // the level below found it missing: that is what this call was for. (A
    // file in the way, or a link to nothing, still fails.)
    struct stat st {};
    const bool madeMeanwhile =
        err == EEXIST && level > 0 && lookCall(m_host.constData(), &st) == 0 && S_ISDIR(st.st_mode);
    *cut = kept;
    if (err == 0 || madeMeanwhile)
        return std::nullopt;
    return mkdirFailure(level, err);
}

QString FolderLevels::programPathOf(qsizetype hostSize) const
{
    // The drive as the path names it ("" for a relative one), then the names.
    QString path;
    if (m_program.size() >= 2 && m_program[1] == u':' && m_program[0].unicode() < 128 &&
        m_program[0].isLetter())
        path = m_program[0].toUpper() + QStringLiteral(":\\");
    else if (m_program.startsWith(u'\\') || m_program.startsWith(u'/'))
        path = QStringLiteral("C:\\");
    if (hostSize > m_rootSize + 1) {
        const QByteArray names = m_host.mid(m_rootSize + 1, hostSize - m_rootSize - 1);
        path += decodeHostName(names).replace(u'/', u'\\');
    }
    return path;
}

QString FolderLevels::levelPath(qsizetype level) const
{
    return level == 0 ? m_program : programPathOf(m_ends.at(level));
}

QString FolderLevels::pathInTheWay(qsizetype level)
{
    // The nearest that exists above the level, up to the drive's folder itself.
    for (qsizetype above = level + 1; above <= count(); ++above) {
        const qsizetype size = above < count() ? m_ends.at(above) : m_rootSize;
        struct stat st {};
        if (size > 0 && lookCall(m_host.left(size).constData(), &st) == 0)
            return S_ISDIR(st.st_mode) ? levelPath(level) : programPathOf(size);
    }
    return levelPath(level);
}

QString FolderLevels::folderThatRefused(qsizetype level)
{
    // The folder the level is made in refused to be written when it can be
    // looked at; when it cannot, the nearest above that can refused the way
    // through.
    for (qsizetype above = level + 1; above < count(); ++above) {
        struct stat st {};
        if (lookCall(m_host.left(m_ends.at(above)).constData(), &st) == 0)
            return levelPath(above);
    }
    return programPathOf(0);
}

FsFailure FolderLevels::mkdirFailure(qsizetype level, int err)
{
    switch (err) {
    case EEXIST:
        // Level 0 is not looked at: the caller asks isFolder() when it cares.
        if (level == 0)
            return {ErrorNumber::PathFileAccessError, Found::AlreadyExists, m_program, err};
        return {ErrorNumber::PathFileAccessError, Found::FileInTheWay, levelPath(level), err};
    case ENOTDIR:
        return {ErrorNumber::PathNotFound, Found::FileInTheWay, pathInTheWay(level), err};
    case ENOENT:
        // Above the last level there is only the root (or the current folder).
        if (level + 1 == count()) {
            QString root = programPathOf(0);
            const Found found = root.isEmpty() ? Found::NoCurrentFolder : Found::DriveFolderMissing;
            return {ErrorNumber::PathNotFound, found, std::move(root), err};
        }
        break;
    case EACCES:
    case EPERM:
        return {ErrorNumber::PermissionDenied, Found::PermissionDenied, folderThatRefused(level),
                err};
    default:
        break;
    }
    return FsFailure::fromErrno(FsOperation::MakeFolder, err, levelPath(level));
}

namespace {

// The attribute bits of a host path; 0 with `err` set when it cannot be
// looked at.
int hostAttributes(const QByteArray& host, int& err)
{
    err = 0;
    struct stat ls {};
    if (::lstat(host.constData(), &ls) != 0) {
        err = errno;
        return 0;
    }
    int attr = 0;
    struct stat st = ls;
    if (S_ISLNK(ls.st_mode)) {
        attr |= Attr::ReparsePoint;
        if (::stat(host.constData(), &st) != 0)
            return attr | Attr::Archive; // a dangling link reads as the link itself
    }
    if (S_ISDIR(st.st_mode))
        attr |= Attr::Directory;
    else if (S_ISREG(st.st_mode))
        attr |= Attr::Archive;
    if (lastNameIsHidden(host))
        attr |= Attr::Hidden;
    if (::access(host.constData(), W_OK) != 0)
        attr |= Attr::ReadOnly;
    return attr;
}

} // namespace

int attributes(const QString& path)
{
    int err = 0;
    const int attr = hostAttributes(hostPathOrThrow(environment(), path), err);
    if (err != 0)
        throw FsError(FsFailure::fromErrno(FsOperation::FolderPath, err, path));
    return attr;
}

std::optional<int> probeAttributes(const QString& path)
{
    const HostPath h = toHostPath(environment(), path);
    if (h.failure)
        return std::nullopt;
    int err = 0;
    const int attr = hostAttributes(h.path, err);
    if (err != 0)
        return std::nullopt;
    return attr;
}

QDateTime lastModified(const QString& path)
{
    const QByteArray host = hostPathOrThrow(environment(), path);
    struct stat st {};
    if (::stat(host.constData(), &st) != 0)
        throw FsError(FsFailure::fromErrno(FsOperation::FolderPath, errno, path));
    return QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec);
}

namespace {

// What stands where a regular file was to be read.
FsError notRegularFile(mode_t mode, const QString& path)
{
    return FsError({ErrorNumber::PathFileAccessError,
                    S_ISDIR(mode) ? Found::IsAFolder : Found::NotARegularFile, path});
}

// Opens a regular file for reading; the descriptor and the file's size.
int openRegularFile(const QString& path, qsizetype& size)
{
    const QByteArray host = hostPathOrThrow(environment(), path);
    // Opening a device or a pipe can have effects of its own (or wait), so
    // the type is known before anything is opened.
    struct stat before {};
    int fd = -1;
    if (::stat(host.constData(), &before) == 0) {
        if (!S_ISREG(before.st_mode))
            throw notRegularFile(before.st_mode, path);
        // O_NONBLOCK: should the name have become a pipe since, opening it
        // must not wait for a writer.
        fd = ::open(host.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    }
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT) {
            // A missing folder on the way is "Path not found", as on Windows.
            const qsizetype slash = host.lastIndexOf('/');
            struct stat parent {};
            if (slash > 0 && ::stat(host.left(slash).constData(), &parent) != 0)
                throw FsError(FsFailure::fromErrno(FsOperation::FolderPath, err, path));
        }
        throw FsError(FsFailure::fromErrno(FsOperation::OpenFile, err, path));
    }
    FdCloser closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw FsError(FsFailure::fromErrno(FsOperation::OpenFile, errno, path));
    if (!S_ISREG(st.st_mode))
        throw notRegularFile(st.st_mode, path);
    size = qsizetype(st.st_size);
    closer.fd = -1;
    return fd;
}

// Reads up to `count` bytes; fewer only at the end of the file.
qsizetype readFully(int fd, char* into, qsizetype count, const QString& path)
{
    qsizetype done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd, into + done, size_t(count - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw FsError(FsFailure::fromErrno(FsOperation::OpenFile, errno, path));
        }
        if (n == 0)
            break; // the file shrank while it was read
        done += n;
    }
    return done;
}

} // namespace

QByteArray readFile(const QString& path, qsizetype maxBytes)
{
    qsizetype size = 0;
    FdCloser closer{openRegularFile(path, size)};
    if (maxBytes >= 0)
        size = qMin(size, maxBytes);
    QByteArray data(size, Qt::Uninitialized);
    prepareLargeBlock(data.data(), size_t(size));
    data.truncate(readFully(closer.fd, data.data(), size, path));
    return data;
}

FileReader::FileReader(const QString& path) : m_path(path)
{
    m_fd = openRegularFile(path, m_size);
}

FileReader::~FileReader()
{
    ::close(m_fd);
}

qsizetype FileReader::read(char* into, qsizetype most)
{
    const qsizetype got = readFully(m_fd, into, qMin(most, m_size - m_done), m_path);
    m_done += got;
    return got;
}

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
int openFolder(const QString& path)
{
    const QByteArray host = hostPathOrThrow(environment(), path);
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

std::vector<DirEntry> listFolder(const QString& path, Listing listing)
{
    const FdCloser closer{openFolder(path)};
    return inNtfsOrder(readEntries(closer.fd, listing, path));
}

namespace {
// The type bits of what the path names (after following links); 0 when it
// cannot be looked at.
mode_t fileType(const QString& path)
{
    const HostPath h = toHostPath(environment(), path);
    struct stat st {};
    if (h.failure || ::stat(h.path.constData(), &st) != 0)
        return 0;
    return st.st_mode & S_IFMT;
}
} // namespace

FolderId folderId(const QString& path)
{
    const HostPath h = toHostPath(environment(), path);
    struct stat st {};
    if (h.failure || ::stat(h.path.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return {};
    return {quint64(st.st_dev), quint64(st.st_ino), true};
}

bool isPseudoFileSystem(const QString& path)
{
    const HostPath h = toHostPath(environment(), path);
    if (h.failure)
        return false;
    const int fd = ::open(h.path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    FdCloser closer{fd};
    struct stat st {};
    return ::fstat(fd, &st) == 0 && isPseudoFolder(fd, st);
}

bool exists(const QString& path)
{
    return fileType(path) != 0;
}

bool isRegularFile(const QString& path)
{
    return fileType(path) == S_IFREG;
}

bool isFolder(const QString& path)
{
    return fileType(path) == S_IFDIR;
}

bool isFolderAsCreated(const QString& path)
{
    const FolderLevels levels(path);
    return levels.isTranslated() ? levels.isFolder() : isFolder(path);
}

} // namespace Platform::Fs
