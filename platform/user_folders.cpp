/*
 * Resolves the user's home, config and state folders from the values of their environment
 * variables, and derives the program's state folder from them. An unset or empty HOME falls back
 * to the password database. Only absolute values are kept; any other value leaves its field empty.
 */
#include "platform/user_folders.h"

#include "platform/host_name.h"

#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace Platform {

namespace {

// Strips trailing slashes down to a lone "/": "/home/u//" becomes "/home/u", and "/" stays "/".
QString withoutTrailingSlashes(QString folder)
{
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
}

// QDir::homePath() would give "/" where there is no home.
QString passwordDatabaseHome()
{
    passwd entry{};
    passwd* pw = nullptr;
    // Holds the entry's strings. If getpwuid_r cannot fit them in this buffer it returns an error,
    // and the home stays "".
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &pw) == 0 && pw &&
        pw->pw_dir)
        return decodeHostName(pw->pw_dir);
    return QString();
}

} // namespace

UserFolders UserFolders::resolve(const QString& homeVariable, const QString& configVariable,
                                 const QString& stateVariable)
{
    UserFolders folders;
    // An empty HOME counts as unset, so it is replaced by the password database's home.
    const QString home = homeVariable.isEmpty() ? passwordDatabaseHome() : homeVariable;
    // A relative home, or no home at all, leaves folders.home empty.
    if (home.startsWith(u'/'))
        folders.home = withoutTrailingSlashes(home);
    if (configVariable.startsWith(u'/'))
        folders.configHome = configVariable;
    if (stateVariable.startsWith(u'/'))
        folders.stateHome = withoutTrailingSlashes(stateVariable);
    return folders;
}

UserFolders UserFolders::fromProcess()
{
    return resolve(qEnvironmentVariable("HOME"), qEnvironmentVariable("XDG_CONFIG_HOME"),
                   qEnvironmentVariable("XDG_STATE_HOME"));
}

// The state variable wins over the home. stateHome "/s" gives "/s/brimwell"; otherwise home
// "/home/u" gives "/home/u/.local/state/brimwell".
QString stateFolder(const UserFolders& user)
{
    if (!user.stateHome.isEmpty())
        return user.stateHome + QLatin1String("/brimwell");
    if (!user.home.isEmpty())
        return user.home + QLatin1String("/.local/state/brimwell");
    return QString();
}

} // namespace Platform
