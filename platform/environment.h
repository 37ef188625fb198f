#pragma once

#include "platform/drive_map.h"
#include "platform/user_folders.h"

#include <QString>

#include <array>
#include <memory>
#include <optional>

// What path translation starts from: the user's folders, the folder the
// program was started from and the drive table. Built once and never changed,
// so paths translate the same on every thread; a changed HOME or [Drives]
// counts from the next start.
namespace Platform {

class Environment {
public:
    Environment(UserFolders user, std::optional<QString> currentFolder, DriveMap drives);

    // The process's current folder; nullopt when it has been removed (or
    // cannot be named).
    static std::optional<QString> currentFolderOfProcess();

    const UserFolders& user() const { return m_user; }
    // Where relative paths start; nullopt: nowhere, they are missing paths.
    // Only the folder's path is kept: should the folder go later, the file
    // system answers for what was below it.
    const std::optional<QString>& currentFolder() const { return m_currentFolder; }
    const DriveMap& drives() const { return m_drives; }
    // The host folder a drive letter (upper-case A-Z) stands for: its mapped
    // folder, else the home folder for C:, "/" for Z:; "" for a missing drive.
    const QString& driveFolder(char16_t letter) const;

private:
    UserFolders m_user;
    std::optional<QString> m_currentFolder;
    DriveMap m_drives;
    std::array<QString, 26> m_driveFolders;
};

// The process's environment. Installed by the program at start, before any of
// its threads runs, and replaced only while none runs (tests do so between
// cases): the file system calls and the window services translate with it,
// so a run never sees it change.
void installEnvironment(std::shared_ptr<const Environment> environment);
// The installed one; null when none is.
std::shared_ptr<const Environment> installedEnvironment();
// The installed one; ends the process when none is, rather than guess the
// user's home.
const Environment& environment();

} // namespace Platform
