#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// Drive letters mapped to host folders (S=/mnt/share), as the settings group
// [Drives] gives them (store/drive_map_reading.h reads it), with what is
// wrong with the keys that name no usable folder.
namespace Platform {

// A key of [Drives] that names no usable folder, with its value and what is
// wrong with it ("empty", "not an absolute path", ...); or a letter given more
// than once, which is mapped all the same (by the entry named).
struct DriveMapProblem {
    QString key;
    QString value;
    QString reason;
    bool mapped = false; // the letter given twice, mapped by this entry
};

struct DriveMap {
    // Per letter A-Z: nullopt when the letter is not mapped, "" when its
    // mapping cannot name a folder (empty or relative), so the letter is a
    // missing drive.
    std::array<std::optional<QString>, 26> folders;
    // The keys that name no usable folder (not a single letter, empty,
    // relative, missing or not a folder) and the letters given twice, each
    // named once, in the order of their keys.
    QList<DriveMapProblem> problems;

    // The host folder a letter is mapped to, as in `folders`; nullopt for
    // anything but an upper-case A-Z.
    std::optional<QString> mappedFolder(char16_t letter) const;
    // The keys of `problems`.
    QStringList problemKeys() const;
};

} // namespace Platform
