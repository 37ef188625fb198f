#pragma once

#include "platform/drive_map.h"
#include "platform/environment.h"
#include "platform/user_folders.h"

#include <QString>

#include <optional>

// The settings group [Drives] read into the drive table, and the
// environment a start of the program works with.
namespace Store {

// The table in the settings store of these user folders; empty when there is
// no store.
Platform::DriveMap readDriveMap(const Platform::UserFolders& user);

// The environment with the drive table read from the user's settings store.
Platform::Environment readEnvironment(Platform::UserFolders user,
                                      std::optional<QString> currentFolder);
// This process's: HOME, XDG_CONFIG_HOME, its current folder, [Drives].
Platform::Environment environmentOfProcess();

} // namespace Store
