/*
 * Shows a file selected in the desktop's file manager through a session-bus ShowItems call, and
 * otherwise opens the folder that holds the file through QDesktopServices. When D-Bus is built in
 * and there is both a connected session bus and an application object, the call goes out
 * asynchronously and a watcher parented to the application handles the reply. An error reply runs
 * the fallback at that point. Without D-Bus, a bus or an application, the fallback runs at once.
 */
#include "platform/ui/show_in_folder.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#ifdef BRIMWELL_HAVE_DBUS
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#endif

namespace Platform {

namespace {

// Opens the holding folder, not the file itself: for "/home/u/a.txt" the URL names "/home/u".
void openHoldingFolder(const QString& hostFile)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(hostFile).absolutePath()));
}

} // namespace

void showFileInFileManager(const QString& hostFile)
{
#ifdef BRIMWELL_HAVE_DBUS
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The application instance is needed twice here: as the watcher's parent, and for the event
    // loop that delivers the reply.
    if (bus.isConnected() && QCoreApplication::instance()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"),
            QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        // ShowItems takes a list of file URIs and a startup id; the id is passed empty.
        call << QStringList{QUrl::fromLocalFile(hostFile).toString(QUrl::FullyEncoded)}
             << QString();
        // Asynchronous: a file manager that is started for the call takes a
        // while, and the window must not freeze meanwhile.
        auto* watcher =
            new QDBusPendingCallWatcher(bus.asyncCall(call), QCoreApplication::instance());
        // The watcher is also the connection's context, so the slot goes away with it once
        // deleteLater removes it.
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                         [hostFile](QDBusPendingCallWatcher* w) {
                             // Only an error reply falls back to the folder; a successful reply
                             // does nothing further.
                             if (w->isError())
                                 openHoldingFolder(hostFile);
                             w->deleteLater();
                         });
        // This return keeps the fallback below from also opening the folder while the call is
        // pending.
        return;
    }
#endif
    openHoldingFolder(hostFile);
}

} // namespace Platform
