#pragma once

#include "platform/user_folders.h"

#include <QByteArray>
#include <QString>

// The per-user settings store: text values addressed by application name,
// section and key. One INI file per application name in the user's
// configuration folder (<configHome>/<appName>.ini, else
// <home>/.config/<appName>.ini, of the user folders given), the section being
// its group. Every write reaches the disk before the call returns, so ending
// the process at any moment loses nothing written.
namespace Store {

// This program's settings: the application name that names its file
// (Quillfen.ini) and the section of the program's own keys.
inline constexpr char16_t kSettingsApp[] = u"Quillfen";
inline constexpr char16_t kSettingsSection[] = u"Brimwell";

// The text a read returns for the Boolean false; callers pass it as the
// default where the program reads a Boolean default.
inline constexpr char16_t kFalseText[] = u"False";

// The stored value, or defaultValue when the value (or its section, or the
// whole file) is absent or cannot be read. Never fails and creates nothing.
QString GetSetting(const Platform::UserFolders& user, const QString& appName,
                   const QString& section, const QString& key, const QString& defaultValue);

// The bytes of the whole store as the user left them, for groups read in
// their own way; empty when the file is absent or cannot be read.
QByteArray settingsFileText(const Platform::UserFolders& user, const QString& appName);

// Stores the value exactly as given (any characters, blanks and line breaks
// included), replacing an earlier one. Only that key's line changes (or one
// is added): every other byte of the file stays as it was. Nothing is written
// when the value is already stored so. Throws Platform::FsError (70
// "Permission denied" or 75 "Path/File access error") when the store cannot
// be written.
void SaveSetting(const Platform::UserFolders& user, const QString& appName, const QString& section,
                 const QString& key, const QString& value);

} // namespace Store
