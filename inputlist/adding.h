#pragma once

#include "inputlist/add_folder.h"

#include <QString>
#include <QStringList>

#include <functional>

class QMimeData;
class QWidget;
namespace Core {
class ErrorTrap;
}
namespace Platform {
class WindowServices;
}

// The ways of adding list files to the input list: by the file dialog, by a
// whole folder tree and extension, and by dropping files and folders. The
// caller names the location its error reports show, and gives the
// environment (or the context of the walk) paths translate with.
namespace InputList {

class Model;

// "Add Text File(s)": the dialog, then each chosen file appended in the
// dialog's order; a file whose attributes cannot be read gets a notice.
void addFilesByDialog(const Platform::Environment& env, Model& list,
                      Platform::WindowServices& services, QWidget* owner, const QString& location);

// "Add All Text File(s) In Folder": asks for an extension and a folder,
// remembers both, and appends every matching file of the folder's tree.
// setBusy shows and clears the busy mark (the hourglass). A stop asked for
// through `progress` appends nothing.
void addAllInFolder(const Core::RunContext& context, Model& list,
                    Platform::WindowServices& services, QWidget* owner,
                    const std::function<void(bool)>& setBusy, const QString& location,
                    const AddFolder::WalkProgress* progress = nullptr);
// Its work once the folder is chosen: the busy mark on, every file of the
// folder's tree matching "*." + extension appended, the busy mark off. The
// steps report through trap, the operation's own.
void addFolderTree(const Core::RunContext& context, const QString& folder, const QString& extension,
                   Model& list, Platform::WindowServices& services, Core::ErrorTrap& trap,
                   const std::function<void(bool)>& setBusy,
                   const AddFolder::WalkProgress* progress = nullptr);

// True when the drag carries at least one local file or folder.
bool carriesFiles(const Platform::Environment& env, const QMimeData* data);
// The program-notation paths of the local files a drag carries, in order.
QStringList droppedPaths(const Platform::Environment& env, const QMimeData* data);
// Appends dropped files as given, and for each dropped folder every file of
// its tree, all at once at the end; nothing when a stop is asked for through
// `progress`. Throws nothing but std::bad_alloc: what cannot be looked at or
// listed is left out.
void addDropped(const Core::RunContext& context, const QStringList& paths, Model& list,
                Platform::WindowServices& services,
                const AddFolder::WalkProgress* progress = nullptr);

} // namespace InputList
