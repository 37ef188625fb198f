#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Drive letters mapped to host folders in the settings group [Drives]
// (S=/mnt/share), in the same store as the program's other settings. The
// table is read once, at the first path translation, and only read; each
// value literally (to the line's end, trimmed, one pair of surrounding
// quotes removed; ';' and '#' start a comment only at the start of a line).
namespace Platform {

// The host folder a letter is mapped to: nullopt when the letter is not
// mapped, "" when its mapping cannot name a folder (empty or relative), so
// the letter is a missing drive. `letter` is an upper-case A-Z.
std::optional<QString> mappedDriveFolder(char16_t letter);

// Reads the table again from the store where the environment points now.
void reloadDriveMap();

// A key of [Drives] that names no usable folder, with its value and what is
// wrong with it ("empty", "not an absolute path", ...); or a letter given more
// than once, which is mapped all the same (by the entry named).
struct DriveMapProblem {
    QString key;
    QString value;
    QString reason;
    bool mapped = false; // the letter given twice, mapped by this entry
};

// The keys of [Drives] that name no usable folder (not a single letter,
// empty, relative, missing or not a folder) and the letters given twice, as
// read by the last load; each named once.
QStringList driveMapProblems();
// The same, as the store lists them, each with its value and reason.
QList<DriveMapProblem> driveMapProblemDetails();

} // namespace Platform
