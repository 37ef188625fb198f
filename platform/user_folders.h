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
    // $XDG_STATE_HOME when it is an absolute path, else "" (state then
    // lives in home's ".local/state").
    QString stateHome;

    // From the values of HOME, XDG_CONFIG_HOME and XDG_STATE_HOME ("" for unset).
    static UserFolders resolve(const QString& homeVariable, const QString& configVariable,
                               const QString& stateVariable = QString());
    // From this process's HOME, XDG_CONFIG_HOME and XDG_STATE_HOME.
    static UserFolders fromProcess();
};

// The host folder that holds the program's own state (the record of the last
// run), never the settings: $XDG_STATE_HOME/brimwell, else
// ~/.local/state/brimwell; "" when there is neither.
QString stateFolder(const UserFolders& user);

} // namespace Platform
