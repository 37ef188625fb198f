#pragma once

// Every file-system failure is one value, FsFailure: the error table's
// number, the host's errno, what was found and where. It travels as a value
// where a failure is an ordinary answer (HostPath, FolderLevels::attempt,
// MakeFolderTree, the walk's listings, the run's result), and inside FsError
// where an operation throws.
//
// The operations that act (read a file, list a folder, create one folder,
// attributes, last modified, save a setting, load a skin or a pointer) throw
// FsError when they fail and let nothing else escape but std::bad_alloc.
// Path translation, FolderLevels::attempt and the probes (exists, isFolder,
// isRegularFile, probeAttributes, folderId) answer every failure with their
// value and never throw it; a caller that needs a failure as an answer
// catches FsError around an operation, never anything broader.

#include <QString>

#include <cstdint>
#include <exception>
#include <string>
#include <utility>

namespace Platform {

namespace ErrorNumber {
constexpr int BadFileName = 52;
constexpr int FileNotFound = 53;
constexpr int DeviceUnavailable = 68;
constexpr int PermissionDenied = 70;
constexpr int PathFileAccessError = 75;
constexpr int PathNotFound = 76;
constexpr int InvalidFileFormat = 321;
constexpr int InvalidPicture = 481;
} // namespace ErrorNumber

// What a failure found: the cause a user can be told, finer than the number.
enum class Found : std::uint8_t {
    Other,              // anything else: hostErrno says what
    Missing,            // the file, or a folder on its path, does not exist
    FileInTheWay,       // a file (or anything but a folder) stands where a folder must be
    AlreadyExists,      // the folder to make stands there already (a folder, or a file
                        // where the caller has not looked)
    DriveNotMapped,     // the letter stands for no folder here
    DriveFolderMissing, // the drive's mapped folder is missing
    NoHomeFolder,       // C: is not mapped, and there is no home folder for it
    NoCurrentFolder,    // a relative path, and the current folder is gone
    NetworkPath,        // a UNC path, which is not supported
    EmptyPath,
    NameNotAllowed,  // a name the host cannot hold (after the run's cleaning)
    NameTooLong,     // a name longer than the host allows (255 bytes)
    PathTooLong,     // the whole path longer than the host allows
    IsAFolder,       // a file was to be read, and a folder stands there
    NotARegularFile, // a pipe, socket or device where a file was to be read
    PermissionDenied,
    NoSpace,           // the drive is full, or the quota used up
    ReadOnly,          // a read-only file system
    ShareNotAnswering, // a network file system that stopped answering
    BadContent,        // read, but it holds no valid skin or picture
};

// What the failed call was doing, which decides the number some errno values get.
enum class FsOperation : std::uint8_t {
    OpenFile,   // a missing name is 53 "File not found"
    FolderPath, // a missing name is 76 "Path not found"
    MakeFolder, // as FolderPath; and one standing there, or too long, is 75
};

struct FsFailure {
    FsFailure() = default;
    FsFailure(int number, Found found, QString path = QString(), int hostErrno = 0)
        : number(number), found(found), path(std::move(path)), hostErrno(hostErrno)
    {
    }

    int number = ErrorNumber::PathFileAccessError; // the error table's
    Found found = Found::Other;
    // Where, in program notation (C:\a\b), or as a host path for the
    // program's own files (a record of a run): the file or folder the cause is
    // about: the file in the way, the folder that refused, the path up to
    // the name not allowed or too long, the drive's root (S:\) for a drive.
    // Empty where there is none to name: an empty path, the current folder,
    // the settings file.
    QString path;
    int hostErrno = 0; // 0 when no host call failed (a name refused before it)

    // The error table's description of the number, as the error report shows it.
    QString description() const;

    // "path: why" in the system's words (the description where no host call
    // failed), for the program's own files, whose path is the host's.
    QString text() const;

    // The failure an errno value means for the operation; `path` is the
    // path it was working on.
    static FsFailure fromErrno(FsOperation operation, int hostErrno, QString path);

    friend bool operator==(const FsFailure&, const FsFailure&) = default;
};

// The system's own words for an errno value ("Permission denied").
QString errnoText(int hostErrno);

// A failure thrown by an operation that acts. The error trap shows its
// description.
class FsError : public std::exception {
public:
    explicit FsError(FsFailure failure);

    const FsFailure& failure() const noexcept { return m_failure; }
    int number() const noexcept { return m_failure.number; }
    QString description() const { return m_failure.description(); }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    FsFailure m_failure;
    std::string m_what;
};

} // namespace Platform
