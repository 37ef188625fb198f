#pragma once

#include "platform/fs_error.h"

#include <QByteArray>
#include <QDateTime>
#include <QHashFunctions>
#include <QString>
#include <QVarLengthArray>

#include <optional>
#include <vector>

// File system calls on program-notation paths. The operations either answer
// or throw Platform::FsError, whose FsFailure holds the number and
// description the error report shows and what was found where; the probes
// answer every failure with their own value.
namespace Platform::Fs {

namespace Attr {
constexpr int ReadOnly = 1;
constexpr int Hidden = 2;
constexpr int System = 4;
constexpr int Directory = 16;
constexpr int Archive = 32;
constexpr int ReparsePoint = 1024;
// The system bit is never set here: no folder counts as the system's own.
} // namespace Attr

// Creates one folder. Fails with 76 ("Path not found") exactly when a folder
// above it is missing (or a file stands where a folder above it should be).
void createFolder(const QString& path);

// A folder path translated once, to be created one level at a time: level 0
// is the whole path, each next level its parent, the last one the level just
// below the drive's root (or the current folder). Linear in the path's length
// however many levels it has.
class FolderLevels {
public:
    explicit FolderLevels(const QString& path);
    qsizetype count();
    // Creates the folder of one level; fails as createFolder does. A drive's
    // root is never created. A parent level (above 0) that exists as a folder
    // when it is made counts as made.
    void create(qsizetype level);
    // The same, answering the failure instead of throwing it: a folder that
    // exists already is common, and an exception each would cost more than
    // the call itself. The failure's path is the path as given for level 0
    // (and then costs no copy); for a level above, or a cause found above
    // the level (a file in the way, a folder that refused), the drive and
    // the names as translated.
    std::optional<FsFailure> attempt(qsizetype level);
    // The whole path is a folder now (after following links): the folder as
    // creation names it, trailing spaces and dots dropped.
    bool isFolder() const;
    // Creation takes the path (no name refused, the drive there), so
    // isFolder() looks at what create(0) makes, and a failed attempt to
    // create it and isFolder() together answer whether it was there.
    bool isTranslated() const { return !m_failure; }

private:
    // The program path of the host path's first `hostSize` bytes.
    QString programPathOf(qsizetype hostSize) const;
    // The program path of a level: as given for level 0.
    QString levelPath(qsizetype level) const;
    // What a failed mkdir of a level found.
    FsFailure mkdirFailure(qsizetype level, int err);
    // Where a file stands in the way of a level.
    QString pathInTheWay(qsizetype level);
    // The folder whose permissions stopped a level being made.
    QString folderThatRefused(qsizetype level);

    QString m_program;
    QByteArray m_host;
    std::optional<FsFailure> m_failure; // the translation's
    bool m_isRoot = false;
    qsizetype m_rootSize = 0;              // the levels stop above this many bytes
    qsizetype m_longPartEnd = -1;          // where a name part the host can never hold ends
    QVarLengthArray<qsizetype, 16> m_ends; // the host path's length at each level
};

// The Windows attribute bits of a file or folder.
int attributes(const QString& path);
// The same bits, or nothing where attributes() fails.
std::optional<int> probeAttributes(const QString& path);

QDateTime lastModified(const QString& path);

// The whole content of a regular file, read in one pass; never more than the
// size the file had when it was opened, nor more than maxBytes when that is
// not negative. Folders and special files (pipes, sockets, devices) fail with
// 75 without being read.
QByteArray readFile(const QString& path, qsizetype maxBytes = -1);

// A regular file read from its start piece by piece, never past the size it
// had when it was opened. Opening and reading fail as readFile does.
class FileReader {
public:
    explicit FileReader(const QString& path);
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // The size when it was opened.
    qsizetype size() const { return m_size; }
    // Reads up to `most` bytes into `into`; fewer only at the end, 0 there.
    qsizetype read(char* into, qsizetype most);

private:
    QString m_path;
    qsizetype m_size = 0;
    qsizetype m_done = 0;
    int m_fd = -1;
};

// What makes a folder the same folder by whatever path, links included, it
// is reached: its device and node. Unknown when it could not be looked at.
struct FolderId {
    quint64 device = 0;
    quint64 node = 0;
    bool known = false;
    friend bool operator==(const FolderId&, const FolderId&) = default;
};
inline size_t qHash(const FolderId& id, size_t seed = 0)
{
    return qHashMulti(seed, id.device, id.node);
}

// The folder a path reaches (after following links); unknown for anything
// else or when it cannot be looked at.
FolderId folderId(const QString& path);

// The folder a path reaches (after following links) is on a file system the
// kernel makes up: proc, sysfs, devtmpfs, devpts, cgroup, debugfs and their
// kind, or /dev whatever it is mounted as. A walk that went in would find
// links back to the whole machine. False where it cannot be looked at.
bool isPseudoFileSystem(const QString& path);

struct DirEntry {
    QString name;
    bool isFolder = false; // after following links
    FolderId folder;       // for a folder: the one it reaches
    // An existing regular file (after following links) whose name maps back to
    // exactly this entry, so isRegularFile() of folder\name would answer true
    // without being asked. False says nothing: ask when it matters.
    bool knownRegularFile = false;
    // A folder on a pseudo file system (see isPseudoFileSystem).
    bool pseudoFileSystem = false;
};

// The entries of one folder ("." and ".." left out) in the order NTFS lists
// them: names compared case-insensitively. Names that program notation cannot
// express (holding "\") are left out. FoldersOnly and FilesOnly leave out the
// other kind as early as they can, before its name is even decoded.
enum class Listing { Everything, FoldersOnly, FilesOnly };
std::vector<DirEntry> listFolder(const QString& path, Listing listing = Listing::Everything);

// The probes below never open the path, so they cannot block on a pipe or a
// device, and answer false where the path cannot be looked at.

// Something exists there (after following links), as lastModified() sees it.
bool exists(const QString& path);

// An existing regular file (after following links).
bool isRegularFile(const QString& path);

// An existing folder (after following links): the directory bit of
// attributes(), with one probe.
bool isFolder(const QString& path);

// The folder that creating the path would make exists (after following
// links): names that lose trailing spaces or dots when made are looked at as
// made. A path creation refuses is looked at as written.
bool isFolderAsCreated(const QString& path);

} // namespace Platform::Fs
