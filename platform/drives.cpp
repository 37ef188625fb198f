#include "platform/drives.h"

#include "platform/unique_fd.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace Platform {

namespace {

// File systems that keep names as Windows does: case folded, names counted
// in UTF-16 units, the Windows names refused.
bool keepsWindowsNames(const QString& type, const QByteArray& folder)
{
    // fuseblk: exfat-fuse and ntfs-3g, which give no subtype.
    static const char* const kTypes[] = {"vfat", "msdos",        "exfat",        "fuse.exfat",
                                         "ntfs", "ntfs3",        "fuseblk",      "cifs",
                                         "smb3", "fuse.fusefat", "fuse.smbnetfs"};
    for (const char* t : kTypes) {
        if (type == QLatin1String(t))
            return true;
    }
    // gvfs mounts every kind of share in one place: its SMB shares keep
    // Windows' names.
    return type == QLatin1String("fuse.gvfsd-fuse") && folder.contains("/smb-share:");
}

// File systems whose node numbers are kept on the disk itself, and so
// survive a remount.
bool keepsNodes(const QString& type)
{
    static const char* const kTypes[] = {"ext2", "ext3",     "ext4", "xfs", "btrfs", "f2fs",
                                         "jfs",  "reiserfs", "zfs",  "nfs", "nfs4",  "tmpfs"};
    for (const char* t : kTypes) {
        if (type == QLatin1String(t))
            return true;
    }
    return false;
}

struct Mount {
    quint64 id = 0;
    QByteArray point;
    QString type;
};

// A line of /proc/self/mountinfo: "36 35 98:0 /root /mnt/point opts... -
// type source opts". The mount point escapes blanks as \040.
std::optional<Mount> parseMount(const QByteArray& line, quint64 device)
{
    const QList<QByteArray> fields = line.split(' ');
    const qsizetype dash = fields.indexOf("-");
    if (fields.size() < 5 || dash < 0 || dash + 1 >= fields.size())
        return std::nullopt;
    const QList<QByteArray> numbers = fields[2].split(':');
    if (numbers.size() != 2 || makedev(numbers[0].toUInt(), numbers[1].toUInt()) != dev_t(device))
        return std::nullopt;
    Mount m;
    m.id = fields[0].toULongLong();
    m.point = QByteArray(fields[4])
                  .replace("\\040", " ")
                  .replace("\\011", "\t")
                  .replace("\\012", "\n")
                  .replace("\\134", "\\");
    m.type = QString::fromUtf8(fields[dash + 1]);
    return m;
}

// The mount a folder is on: by its number where the system tells it, else
// the deepest mount of its device that holds it.
std::optional<Mount> mountOf(const QByteArray& realFolder, quint64 device, quint64 mountId)
{
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::optional<Mount> best;
    for (const QByteArray& line : table.readAll().split('\n')) {
        std::optional<Mount> m = parseMount(line, device);
        if (!m)
            continue;
        if (mountId != 0 && m->id == mountId)
            return m;
        const bool holds =
            realFolder == m->point || m->point == "/" || realFolder.startsWith(m->point + '/');
        if (holds && (!best || m->point.size() > best->point.size()))
            best = std::move(m);
    }
    return best;
}

// The name with the case of its ASCII letters turned over; "" when it has
// none.
QByteArray otherCase(const QByteArray& name)
{
    QByteArray flipped = name;
    bool any = false;
    for (char& c : flipped) {
        if (c >= 'a' && c <= 'z') {
            c = char(c - 32);
            any = true;
        } else if (c >= 'A' && c <= 'Z') {
            c = char(c + 32);
            any = true;
        }
    }
    return any ? flipped : QByteArray();
}

// Reads a folder's names (open as dirFd) until `stop` says so.
template <typename Stop> void readNames(int dirFd, Stop&& stop)
{
    const int fd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR* const dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    while (const dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0 &&
            stop(QByteArray(e->d_name)))
            break;
    }
    ::closedir(dir);
}

// A name among the first entries of a folder that holds a letter; "" when
// none does.
QByteArray nameWithALetter(int dirFd)
{
    QByteArray found;
    int seen = 0;
    readNames(dirFd, [&](const QByteArray& name) {
        if (!otherCase(name).isEmpty())
            found = name;
        return !found.isEmpty() || ++seen == 64;
    });
    return found;
}

bool isListed(int dirFd, const QByteArray& name)
{
    bool listed = false;
    readNames(dirFd, [&](const QByteArray& n) { return listed = n == name; });
    return listed;
}

// Whether names that differ by case are one name: a name is looked up with
// its case turned over. It is one name when the same node answers, or, where
// a FUSE driver hands out a new number at each look-up, when the folder
// lists no entry of that spelling. nullopt where no name could be tried (an
// empty root of a drive).
std::optional<bool> foldsCase(const QByteArray& realFolder, const QByteArray& mountPoint,
                              int folderFd)
{
    // One of its entries, or the folder's own name when it has none and is
    // inside its mount.
    int from = folderFd;
    QByteArray name = nameWithALetter(folderFd);
    UniqueFd parent;
    if (name.isEmpty() && realFolder != mountPoint && realFolder != "/") {
        const qsizetype slash = realFolder.lastIndexOf('/');
        parent.fd = ::open(slash > 0 ? realFolder.left(slash).constData() : "/",
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        from = parent.fd;
        name = realFolder.mid(slash + 1);
    }
    const QByteArray turnedName = otherCase(name);
    if (from < 0 || turnedName.isEmpty())
        return std::nullopt;
    struct stat asNamed {};
    struct stat turned {};
    if (::fstatat(from, name.constData(), &asNamed, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    if (::fstatat(from, turnedName.constData(), &turned, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? std::optional<bool>(false) : std::nullopt;
    if (turned.st_dev == asNamed.st_dev && turned.st_ino == asNamed.st_ino)
        return true;
    return !isListed(from, turnedName);
}

quint64 mountIdOf(const struct statx& st)
{
    return (st.stx_mask & STATX_MNT_ID) ? quint64(st.stx_mnt_id) : 0;
}

// What tells one mount from another: its number, or where the system does
// not give one, its device. Nothing when the folder cannot be looked at.
std::optional<quint64> mountKey(const QByteArray& hostFolder)
{
    struct statx sx {};
    if (::statx(AT_FDCWD, hostFolder.constData(), 0, STATX_MNT_ID, &sx) != 0)
        return std::nullopt;
    const quint64 id = mountIdOf(sx);
    return id != 0 ? id : quint64(makedev(sx.stx_dev_major, sx.stx_dev_minor));
}

} // namespace

std::optional<FileSystemFacts> probeFileSystem(const QByteArray& hostFolder)
{
    const UniqueFd folder(::open(hostFolder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    struct statfs fs {};
    if (folder.fd < 0 || ::fstat(folder.fd, &st) != 0 || ::fstatfs(folder.fd, &fs) != 0)
        return std::nullopt;
    FileSystemFacts facts;
    facts.device = quint64(st.st_dev);
    struct statx sx {};
    if (::statx(folder.fd, "", AT_EMPTY_PATH, STATX_BTIME | STATX_MNT_ID, &sx) == 0) {
        facts.givesBirthTime = sx.stx_mask & STATX_BTIME;
        facts.mountId = mountIdOf(sx);
    }
    char* const real = ::realpath(hostFolder.constData(), nullptr);
    const QByteArray realFolder = real ? QByteArray(real) : hostFolder;
    std::free(real);
    if (const std::optional<Mount> m = mountOf(realFolder, facts.device, facts.mountId)) {
        facts.type = m->type;
        facts.mountPoint = m->point;
        if (facts.mountId == 0)
            facts.mountId = m->id;
    }
    const long nameMax = ::fpathconf(folder.fd, _PC_NAME_MAX);
    facts.nameMax = nameMax > 0 ? qsizetype(nameMax) : qsizetype(fs.f_namelen);
    facts.windowsNames = keepsWindowsNames(facts.type, realFolder);
    facts.nameUnit = facts.windowsNames ? NameUnit::Utf16Units : NameUnit::Bytes;
    facts.stableNodes = keepsNodes(facts.type);
    // Where no name can be tried, what the file system is known to do.
    facts.foldsCase =
        foldsCase(realFolder, facts.mountPoint, folder.fd).value_or(facts.windowsNames);
    return facts;
}

const Drive& Drives::drive(char16_t letter)
{
    if (letter < u'A' || letter > u'Z')
        return m_none;
    const std::lock_guard lock(m_mutex);
    std::optional<Drive>& known = m_drives[size_t(letter - u'A')];
    if (known)
        return *known;
    Drive d;
    d.letter = letter;
    d.hostFolder = m_env.driveFolder(letter);
    const QByteArray host = m_env.encodedDriveFolder(letter);
    // Two letters on one mount share its probe. gvfs holds shares of every
    // kind under one mount, so each of its folders is probed on its own.
    const std::optional<quint64> key = host.isEmpty() ? std::nullopt : mountKey(host);
    if (key) {
        const auto same = m_mounts.find(*key);
        if (same != m_mounts.end() && same->second.type != QLatin1String("fuse.gvfsd-fuse"))
            d.fileSystem = same->second;
        else if ((d.fileSystem = probeFileSystem(host)))
            m_mounts.insert_or_assign(*key, *d.fileSystem);
    }
    known = std::move(d);
    return *known;
}

} // namespace Platform
