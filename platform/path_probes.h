#pragma once

#include "platform/environment.h"
#include "platform/fs_error.h"

#include <QString>

#include <optional>

// Questions about what a program-notation path names. attributes() throws
// Platform::FsError when it fails; the probes answer every failure with
// their own value. None of them opens the path, so they cannot block on a
// pipe or a device.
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

// The Windows attribute bits of a file or folder.
int attributes(const Environment& env, const QString& path);
// The same bits, or nothing where attributes() fails.
std::optional<int> probeAttributes(const Environment& env, const QString& path);

// Something exists there (after following links).
bool exists(const Environment& env, const QString& path);
// An existing regular file (after following links).
bool isRegularFile(const Environment& env, const QString& path);
// An existing folder (after following links): the directory bit of
// attributes(), with one probe.
bool isFolder(const Environment& env, const QString& path);

} // namespace Platform::Fs
