#pragma once

#include "platform/environment.h"
#include "platform/folder_id.h"
#include "platform/fs_error.h"

#include <QString>

#include <vector>

// Listing the entries of a folder of a program-notation path, and what a
// walk needs to know of a folder: which one it is, and whether the kernel
// makes it up.
namespace Platform::Fs {

// The folder a path reaches (after following links); unknown for anything
// else or when it cannot be looked at.
FolderId folderId(const Environment& env, const QString& path);

// The folder a path reaches (after following links) is on a file system the
// kernel makes up: proc, sysfs, devtmpfs, devpts, cgroup, debugfs and their
// kind, or /dev whatever it is mounted as. A walk that went in would find
// links back to the whole machine. False where it cannot be looked at.
bool isPseudoFileSystem(const Environment& env, const QString& path);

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
// other kind as early as they can, before its name is even decoded. Throws
// FsError when the folder cannot be listed.
enum class Listing { Everything, FoldersOnly, FilesOnly };
std::vector<DirEntry> listFolder(const Environment& env, const QString& path,
                                 Listing listing = Listing::Everything);

} // namespace Platform::Fs
