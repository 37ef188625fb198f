#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <vector>

// File system calls on program-notation paths. Each either answers or throws
// Platform::FsError with the number and description the error report shows.
namespace Platform::Fs {

namespace Attr {
constexpr int ReadOnly = 1;
constexpr int Hidden = 2;
constexpr int System = 4;
constexpr int Directory = 16;
constexpr int Archive = 32;
constexpr int ReparsePoint = 1024;
// This platform never sets the system bit.
constexpr bool SystemReported = false;
} // namespace Attr

// Creates one folder. Fails with 76 ("Path not found") exactly when a folder
// above it is missing (or a file stands where a folder above it should be).
void createFolder(const QString& path);

// The Windows attribute bits of a file or folder.
int attributes(const QString& path);

QDateTime lastModified(const QString& path);

// The whole content of a regular file, read in one pass; never more than the
// size the file had when it was opened, nor more than maxBytes when that is
// not negative. Folders and special files (pipes, sockets, devices) fail with
// 75 without being read.
QByteArray readFile(const QString& path, qsizetype maxBytes = -1);

struct DirEntry {
    QString name;
    bool isFolder = false; // after following links
    // An existing regular file (after following links) whose name maps back to
    // exactly this entry, so isRegularFile() of folder\name would answer true
    // without being asked. False says nothing: ask when it matters.
    bool knownRegularFile = false;
};

// The entries of one folder ("." and ".." left out) in the order NTFS lists
// them: names compared case-insensitively. Names that program notation cannot
// express (holding "\") are left out.
std::vector<DirEntry> listFolder(const QString& path);

// An existing regular file (after following links). Never opens the path,
// so it cannot block on a pipe or a device.
bool isRegularFile(const QString& path) noexcept;

// An existing folder (after following links): the directory bit of
// attributes(), with one probe and no failure.
bool isFolder(const QString& path) noexcept;

} // namespace Platform::Fs
