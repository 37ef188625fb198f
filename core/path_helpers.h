#pragma once

#include <QString>

// Small path procedures every part of the program uses. The probes never
// throw: every failure is their answer.
namespace Main {

// A file or folder of that name exists.
bool PathExists(const QString& path) noexcept;
// The path exists and is a folder.
bool IsFolder(const QString& path) noexcept;
// Creates the folder and every missing folder above it, silently.
bool MakeFolderTree(const QString& path) noexcept;
// Doubled backslashes made single; a leading run becomes exactly two.
QString CollapseBackslashes(const QString& path);
// True when the text is empty or does not start with a decimal digit.
bool IsNonNumeric(const QString& text);

} // namespace Main
