#pragma once

#include "core/run_context.h"
#include "platform/fs_error.h"

#include <QString>

#include <optional>

namespace Platform::Fs {
class FolderLevels;
}

// Small path procedures every part of the program uses. MakeFolderTree
// answers every file-system failure with its result; only running out of
// memory escapes it. The probes of a path are Platform::Fs::exists() and
// Platform::Fs::isFolder().
namespace Main {

// Creates the folder and every missing folder above it, silently. When an
// attempt failed, `failure` (if given) receives the last failure's number,
// with what stopped the tree (a file in the way, a folder that refused),
// and is emptied otherwise.
// The folders are made through the context's folder maker.
bool MakeFolderTree(const Core::RunContext& context, const QString& path,
                    std::optional<Platform::FsFailure>* failure = nullptr);
// The same on a path already translated for creation.
bool MakeFolderTree(Platform::Fs::FolderLevels& levels,
                    std::optional<Platform::FsFailure>* failure = nullptr);
// Doubled backslashes made single; a leading run becomes exactly two.
QString CollapseBackslashes(const QString& path);
// True when the text is empty or does not start with a decimal digit.
bool IsNonNumeric(const QString& text);

} // namespace Main
