/*
 * Process-wide setup before a run: SIGPIPE ignored, and a check of QT_QPA_PLATFORM and the display
 * variables for whether Qt can open a window.
 */
#include "app/process_setup.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <csignal>

namespace App {

void ignoreBrokenPipe()
{
    std::signal(SIGPIPE, SIG_IGN);
}

namespace {

// xcb and wayland plug-ins are the ones that need a display server.
bool needsDisplayServer(const QString& platformName)
{
    // Only the plug-in name before any ':' options counts; an empty name, from an unset variable
    // or an empty entry, is the default, which needs a display.
    const QString name = platformName.section(u':', 0, 0).trimmed();
    return name.isEmpty() || name == QLatin1String("xcb") ||
           name.startsWith(QLatin1String("wayland"));
}

} // namespace

bool displayAvailable()
{
    const QString asked = qEnvironmentVariable("QT_QPA_PLATFORM");
    // The variable may list fallbacks separated by ';'; one entry that needs no display server is
    // enough.
    for (const QString& platformName : asked.split(u';')) {
        if (!needsDisplayServer(platformName))
            return true;
    }
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace App
