#pragma once

#include "platform/environment.h"
#include "platform/fs_error.h"
#include "platform/host_name.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The one place that turns the program's Windows notation (C:\test\a) into
// host paths and back, for a given environment. Drive C: is the user's home
// folder, Z: is the host's root, letters mapped in the settings group
// [Drives] are their folders (C: and Z: too, when mapped), every other letter
// is a missing drive, UNC paths are unsupported.
namespace Platform {

enum class PathPurpose {
    Probe,  // looking at what exists: host names are taken as they are
    Create, // making a folder: Windows name rules apply
};

struct HostPath {
    QByteArray path; // the host path, valid when there is no failure
    // Why there is no host path: what an operation on it fails with.
    std::optional<FsFailure> failure;
    bool isRoot = false; // the path names a drive's root (C:\, Z:\)
    char16_t drive = 0;  // the drive's letter, upper-case; 0 for a relative path
    // The bytes of `path` that are the drive's root (or, for a relative
    // path, the current folder), without a trailing "/".
    qsizetype rootSize = 0;
};

// Never throws. `.` and `..` are resolved on the text and never climb above
// the drive's root (or, for a relative path, above the current folder). A
// drive whose folder does not exist fails with 76 for its root (creation
// below it fails at its first level, as the root is never made); so does a
// relative path in an environment without a current folder.
HostPath toHostPath(const Environment& env, const QString& programPath,
                    PathPurpose purpose = PathPurpose::Probe);

// The same, throwing the FsError that the failure maps to.
QByteArray hostPathOrThrow(const Environment& env, const QString& programPath,
                           PathPurpose purpose = PathPurpose::Probe);

// A host path in program notation: the drive whose folder holds it (the
// longest such folder wins), so under the home folder gives C:\..., anything
// else Z:\... . "" when the host path cannot be expressed (a name holding
// "\", no drive holding it, a relative path without a current folder).
QString fromHostPath(const Environment& env, const QString& hostPath);

// What a path on this drive meets when the drive's folder is not there: C:
// unmapped stands for a home folder there is none of; another letter is not
// mapped, or its folder is missing.
Found missingDrive(const Environment& env, char16_t letter);

// The folder that drive C: stands for; "" when there is none.
QString homeFolder(const Environment& env);

// True for C:\, C:, Z:\ and the like (a drive that exists here).
bool isDriveRoot(const Environment& env, const QString& programPath);

} // namespace Platform
