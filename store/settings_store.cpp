#include "store/settings_store.h"

#include "platform/fs_error.h"
#include "platform/private_files.h"
#include "store/ini_text.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>

#include <cerrno>
#include <chrono>
#include <optional>
#include <thread>

namespace Store {

namespace {

using Platform::Found;
using Platform::FsError;
using Platform::FsFailure;
using Platform::FsOperation;
namespace ErrorNumber = Platform::ErrorNumber;

// Without XDG_CONFIG_HOME the configuration folder is the home folder's
// ".config"; with no home folder (QStandardPaths would fall back to "/") or
// one that does not exist there is no store: "".
QString storeFile(const Platform::UserFolders& user, const QString& appName)
{
    QString folder = user.configHome;
    if (!folder.startsWith(u'/')) {
        const QString home = user.home;
        if (home.isEmpty() || !QFileInfo(home).isDir())
            return QString();
        folder = home + QLatin1String("/.config");
    }
    return folder + u'/' + appName + QLatin1String(".ini");
}

// Which failure a write met: the folder tells.
FsError writeFailure(const QString& file)
{
    const qsizetype slash = file.lastIndexOf(u'/');
    const QByteArray folder = QFile::encodeName(slash > 0 ? file.left(slash) : file);
    // The store is the program's own file, not one a program path names.
    const int err = Platform::writeAccess(folder);
    if (err == EACCES || err == EPERM || err == EROFS)
        return FsError(FsFailure::fromErrno(FsOperation::FolderPath, err, QString()));
    return FsError({ErrorNumber::PathFileAccessError, Found::Other});
}

// Only a regular file, or nothing yet, is a store: a named pipe there would
// block a reader for good, and a save would replace a device (or whatever
// else a link points at) with a new file.
bool isUsableStore(const QByteArray& hostFile)
{
    return Platform::standingAt(hostFile) != Platform::Standing::Other;
}

// How long a write waits for the lock of a running program.
constexpr auto kLockWait = std::chrono::milliseconds(2000);

// QLockFile waits for its lock file without end, and a lock it cannot parse
// counts as stale only after 30 s. So the lock is looked at first: a lock
// whose owner is gone, or that holds no owner at all, is taken over at once;
// one held by a running program is waited for a short while; anything else
// standing there (a folder, a link) is not ours to remove and fails the
// write. Returns false when the write must not go ahead.
bool lockIsFree(const QString& file)
{
    using namespace std::chrono;
    const QString lockName = file + QLatin1String(".lock");
    constexpr auto kPoll = milliseconds(20);
    const auto deadline = steady_clock::now() + kLockWait;
    QDateTime unreadable; // when the lock seen once without an owner was made
    for (;;) {
        const QFileInfo info(lockName);
        if (!info.exists() && !info.isSymLink())
            return true;
        if (info.isSymLink() || !info.isFile())
            return false;
        QLockFile lock(lockName);
        qint64 pid = 0;
        QString host;
        QString app;
        if (!lock.getLockInfo(&pid, &host, &app)) {
            // A writer fills its lock right after making it: one that stays
            // without an owner was left behind.
            const QDateTime made = info.lastModified();
            if (unreadable.isValid() && unreadable == made) {
                QFile::remove(lockName);
                continue;
            }
            unreadable = made;
        } else if (lock.tryLock(0)) {
            lock.unlock(); // its owner was gone: taken over and let go again
            return true;
        } else if (lock.error() != QLockFile::LockFailedError) {
            return false;
        }
        if (steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(kPoll);
    }
}

// The bytes of the store: empty when there is none yet, nullopt when it is
// not a regular file or cannot be read.
std::optional<QByteArray> readStore(const QByteArray& hostFile)
{
    int err = 0;
    std::optional<QByteArray> text = Platform::readOwnFile(hostFile, &err);
    if (!text && err == ENOENT)
        return QByteArray();
    return text;
}

} // namespace

QString GetSetting(const Platform::UserFolders& user, const QString& appName,
                   const QString& section, const QString& key, const QString& defaultValue)
{
    const QString file = storeFile(user, appName);
    if (file.isEmpty())
        return defaultValue;
    const std::optional<QByteArray> text = readStore(QFile::encodeName(file));
    if (!text)
        return defaultValue;
    return Ini::readValue(*text, section, key).value_or(defaultValue);
}

QByteArray settingsFileText(const Platform::UserFolders& user, const QString& appName)
{
    const QString file = storeFile(user, appName);
    if (file.isEmpty())
        return QByteArray();
    return readStore(QFile::encodeName(file)).value_or(QByteArray());
}

void SaveSetting(const Platform::UserFolders& user, const QString& appName, const QString& section,
                 const QString& key, const QString& value)
{
    const QString file = storeFile(user, appName);
    if (file.isEmpty())
        throw Platform::FsError({Platform::ErrorNumber::PathNotFound, Platform::Found::Missing});
    const QByteArray hostFile = QFile::encodeName(file);
    if (!isUsableStore(hostFile) || !QDir().mkpath(file.left(file.lastIndexOf(u'/'))))
        throw writeFailure(file);

    if (!lockIsFree(file))
        throw writeFailure(file);
    QLockFile lock(file + QLatin1String(".lock"));
    if (!lock.tryLock(int(kLockWait.count())))
        throw writeFailure(file);
    // Read under the lock, so a write of another program in between is kept.
    const std::optional<QByteArray> old = readStore(hostFile);
    if (!old)
        throw writeFailure(file);
    const QByteArray text = Ini::withValue(*old, section, key, value);
    if (text == *old)
        return;
    // A store the user may not write stays as it is, though its folder
    // would let a new file replace it.
    if (Platform::standingAt(hostFile) == Platform::Standing::RegularFile &&
        Platform::writeAccess(hostFile) != 0)
        throw writeFailure(file);
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit())
        throw writeFailure(file);
}

} // namespace Store
