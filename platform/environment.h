#pragma once

#include "platform/drive_map.h"
#include "platform/user_folders.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

// What path translation starts from: the user's folders, the folder the
// program was started from and the drive table. Built once at start (the
// settings store reads it: store/drive_map_reading.h) and handed to whatever
// translates paths; never changed, so paths translate the same on every
// thread; a changed HOME or [Drives] counts from the next start.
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
    // The same as host bytes, encoded once: every line of a run starts from
    // one of them.
    const QByteArray& encodedDriveFolder(char16_t letter) const;
    // The current folder as host bytes; empty where there is none.
    const QByteArray& encodedCurrentFolder() const { return m_encodedCurrentFolder; }

private:
    UserFolders m_user;
    std::optional<QString> m_currentFolder;
    DriveMap m_drives;
    std::array<QString, 26> m_driveFolders;
    std::array<QByteArray, 26> m_encodedDriveFolders;
    QByteArray m_encodedCurrentFolder;
};

} // namespace Platform
