#pragma once

#include "core/run_context.h"
#include "platform/environment.h"
#include "platform/folder_listing.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QWidget;

namespace Platform {
class WindowServices;
}

// The file-system services the adding operations share: the folder browser,
// the sub-folder walk, the file listing and the file and name tests. None of
// them touches the input list.
namespace AddFolder {

// The system's path limit: the walk lists no folder whose path is this long
// or longer, and the adding operations take no files from one.
inline constexpr qsizetype kPathLimit = 260;

// What a long walk tells while it goes, and how it is stopped.
struct WalkProgress {
    // Folders reached so far and files found so far.
    std::function<void(qint64 folders, qint64 files)> update;
    // Asked between folders: true ends the walk, which then adds nothing.
    std::function<bool()> stopRequested = {};
};

// Lets the user choose one folder, starting at startFolder (empty or missing:
// the dialog's usual place). The chosen folder without trailing backslash,
// except a drive's root ("C:\"), or "" when the user cancelled.
QString BrowseForFolder(const Platform::Environment& env, QWidget* owner, const QString& prompt,
                        const QString& startFolder, Platform::WindowServices& services);

// Appends to folderSet every sub-folder of its folders (each item ends in a
// backslash), to any depth when recurse is true, breadth-first. Each folder
// is reached once: of several paths to it (links), the first the walk comes
// to is kept and the others are left out. A folder that
// cannot be listed for lack of rights or because it vanished is removed;
// paths of kPathLimit characters or more and names with unsafe characters are
// not walked (no folder here is a protected system folder: the system bit is
// never set). A folder on a pseudo file system (proc, sysfs, /dev...) is
// neither entered nor kept, whatever link leads there, nor is a starting one
// kept. Lets pending window events run between
// folders; other failures show the error report and the walk goes on.
// Tells `progress` of each folder reached; once it asks for a stop the walk
// ends early, its set left incomplete, and false is returned.
// The paths translate with the context's environment; its call policy
// spreads the listings over threads.
bool GetSubDirectories2016(const Core::RunContext& context, QStringList& folderSet, bool recurse,
                           Platform::WindowServices& services,
                           const WalkProgress* progress = nullptr);

// The names (not paths) of the files in folder that match pattern ("*.txt",
// "*.*"), in the order the folder lists them: hidden files included, folders
// and special files (pipes, sockets, devices) never. An empty list when there
// is none or the folder cannot be listed (in place of a one-element list
// holding "", which callers skipped anyway). The pattern is only matched
// against names, never used as a path.
QStringList ListFiles(const Platform::Environment& env, const QString& folder,
                      const QString& pattern);
// The same files as listed, with what the listing knew of each.
std::vector<Platform::Fs::DirEntry> ListFileEntries(const Platform::Environment& env,
                                                    const QString& folder, const QString& pattern);

// True when the path's attributes cannot be read (a missing path, a name the
// host cannot express).
bool HasBadCharacters(const Platform::Environment& env, const QString& path);

// True when the name holds a character whose code-page code is below 32, from
// 127 to 159, or 63 ("?"). A character the code page cannot represent counts
// as its own code (U+0080 is unsafe, U+4E00 is not).
bool HasUnsafeCharacters(const QString& name);

} // namespace AddFolder
