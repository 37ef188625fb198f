#pragma once

#include <QString>

// The user's own folders, as the process was started: the home folder that
// drive C: stands for unless [Drives] maps it, and where the settings store
// lives. Read once; the folders themselves are looked at when used.
namespace Platform {

struct UserFolders {
    // $HOME, or the password database's home when HOME is unset or empty;
    // "" when there is none (never a relative path).
    QString home;
    // $XDG_CONFIG_HOME when it is an absolute path, else "" (the settings
    // store then lives in home's ".config").
    QString configHome;

    // From the values of HOME and XDG_CONFIG_HOME ("" for unset).
    static UserFolders resolve(const QString& homeVariable, const QString& configVariable);
    // From this process's HOME and XDG_CONFIG_HOME.
    static UserFolders fromProcess();
};

} // namespace Platform
