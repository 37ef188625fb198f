#include "platform/settings_store.h"

#include "platform/fs_error.h"

#include <QFile>
#include <QLockFile>
#include <QSettings>
#include <QStringList>
#include <QVariant>

#include <cerrno>
#include <chrono>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace Platform {

namespace {

// Without XDG_CONFIG_HOME the configuration folder is the home folder's
// ".config"; with no home folder (QStandardPaths would fall back to "/") or
// one that does not exist there is no store: "".
QString storeFile(const UserFolders& user, const QString& appName)
{
    QString folder = user.configHome;
    if (!folder.startsWith(u'/')) {
        const QString home = user.home;
        struct stat st {};
        if (home.isEmpty() || ::stat(QFile::encodeName(home).constData(), &st) != 0 ||
            !S_ISDIR(st.st_mode))
            return QString();
        folder = home + QLatin1String("/.config");
    }
    return folder + u'/' + appName + QLatin1String(".ini");
}

QString settingsKey(const QString& section, const QString& key)
{
    return section + u'/' + key;
}

// QSettings only says "access error"; the folder tells which one it was.
FsError writeFailure(const QString& file)
{
    const qsizetype slash = file.lastIndexOf(u'/');
    const QByteArray folder = QFile::encodeName(slash > 0 ? file.left(slash) : file);
    // The store is the program's own file, not one a program path names.
    if (::access(folder.constData(), W_OK) != 0 &&
        (errno == EACCES || errno == EPERM || errno == EROFS))
        return FsError(FsFailure::fromErrno(FsOperation::FolderPath, errno, QString()));
    return FsError({ErrorNumber::PathFileAccessError, Found::Other});
}

// QSettings opens the store without looking at what it is: a named pipe there
// would block it for good, and its save would replace a device (or whatever
// else a link points at) with a new file. Only a regular file, or nothing
// yet, is a store.
bool isUsableStore(const QByteArray& hostFile)
{
    struct stat st {};
    if (::stat(hostFile.constData(), &st) != 0)
        return errno == ENOENT;
    return S_ISREG(st.st_mode);
}

// QSettings waits for its lock file without end, and a lock it cannot parse
// counts as stale only after 30 s. So the lock is looked at first: a lock
// whose owner is gone, or that holds no owner at all, is taken over at once;
// one held by a running program is waited for a short while; anything else
// standing there (a folder, a link) is not ours to remove and fails the
// write. Returns false when the write must not go ahead.
bool lockIsFree(const QString& file)
{
    using namespace std::chrono;
    const QString lockName = file + QLatin1String(".lock");
    const QByteArray hostLock = QFile::encodeName(lockName);
    constexpr auto kWait = milliseconds(2000);
    constexpr auto kPoll = milliseconds(20);
    const auto deadline = steady_clock::now() + kWait;
    ino_t unreadable = 0; // a lock seen once without an owner
    for (;;) {
        struct stat st {};
        if (::lstat(hostLock.constData(), &st) != 0)
            return errno == ENOENT;
        if (!S_ISREG(st.st_mode))
            return false;
        QLockFile lock(lockName);
        qint64 pid = 0;
        QString host;
        QString app;
        if (!lock.getLockInfo(&pid, &host, &app)) {
            // A writer fills its lock right after making it: one that stays
            // without an owner was left behind.
            if (unreadable == st.st_ino) {
                ::unlink(hostLock.constData());
                continue;
            }
            unreadable = st.st_ino;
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

// A stored value as text; nullopt when there is none.
std::optional<QString> valueText(const QVariant& v)
{
    if (!v.isValid())
        return std::nullopt;
    // Only a hand-edited file holds an unquoted list; give its parts back
    // as they were written.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1String(", "));
    if (!v.canConvert<QString>())
        return std::nullopt;
    return v.toString();
}

} // namespace

QString GetSetting(const UserFolders& user, const QString& appName, const QString& section,
                   const QString& key, const QString& defaultValue)
{
    const QString file = storeFile(user, appName);
    if (file.isEmpty() || !isUsableStore(QFile::encodeName(file)))
        return defaultValue;
    const QSettings settings(file, QSettings::IniFormat);
    return valueText(settings.value(settingsKey(section, key))).value_or(defaultValue);
}

QList<QPair<QString, QString>> GetAllSettings(const UserFolders& user, const QString& appName,
                                              const QString& section)
{
    QList<QPair<QString, QString>> all;
    const QString file = storeFile(user, appName);
    if (file.isEmpty() || !isUsableStore(QFile::encodeName(file)))
        return all;
    QSettings settings(file, QSettings::IniFormat);
    settings.beginGroup(section);
    for (const QString& key : settings.childKeys()) {
        if (const auto text = valueText(settings.value(key)))
            all.append({key, *text});
    }
    return all;
}

void SaveSetting(const UserFolders& user, const QString& appName, const QString& section,
                 const QString& key, const QString& value)
{
    const QString file = storeFile(user, appName);
    if (file.isEmpty())
        throw FsError({ErrorNumber::PathNotFound, Found::Missing});
    const QByteArray hostFile = QFile::encodeName(file);
    if (!isUsableStore(hostFile))
        throw writeFailure(file);
    struct stat before {};
    const bool existed = ::stat(hostFile.constData(), &before) == 0;

    if (!lockIsFree(file))
        throw writeFailure(file);
    QSettings settings(file, QSettings::IniFormat);
    settings.setValue(settingsKey(section, key), value);
    settings.sync();
    const QSettings::Status status = settings.status();
    if (status == QSettings::AccessError)
        throw writeFailure(file);
    if (status != QSettings::NoError) {
        // QSettings keeps the first status it met, so a file it could not
        // parse hides a failed write. A written store is a new file (it is
        // saved beside and renamed over the old one).
        struct stat after {};
        const bool replaced =
            ::stat(hostFile.constData(), &after) == 0 && S_ISREG(after.st_mode) &&
            (!existed || after.st_ino != before.st_ino || after.st_dev != before.st_dev);
        if (!replaced)
            throw writeFailure(file);
    }
}

} // namespace Platform
