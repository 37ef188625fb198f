#include "platform/settings_store.h"

#include "platform/fs_error.h"

#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QVariant>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

// QSettings(IniFormat, UserScope, appName) names the same file, but it looks
// the configuration folder up once per process; asking for it at every call
// keeps the store where the environment points now.
QString storeFile(const QString& appName)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' +
           appName + QLatin1String(".ini");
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
    if (::access(folder.constData(), W_OK) != 0 &&
        (errno == EACCES || errno == EPERM || errno == EROFS))
        return FsError::permissionDenied();
    return FsError::accessError();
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

} // namespace

QString GetSetting(const QString& appName, const QString& section, const QString& key,
                   const QString& defaultValue)
{
    const QString file = storeFile(appName);
    if (!isUsableStore(QFile::encodeName(file)))
        return defaultValue;
    const QSettings settings(file, QSettings::IniFormat);
    const QVariant v = settings.value(settingsKey(section, key));
    if (!v.isValid())
        return defaultValue;
    // Only a hand-edited file holds an unquoted list; give its parts back
    // as they were written.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1String(", "));
    if (!v.canConvert<QString>())
        return defaultValue;
    return v.toString();
}

void SaveSetting(const QString& appName, const QString& section, const QString& key,
                 const QString& value)
{
    const QString file = storeFile(appName);
    const QByteArray hostFile = QFile::encodeName(file);
    if (!isUsableStore(hostFile))
        throw writeFailure(file);
    struct stat before {};
    const bool existed = ::stat(hostFile.constData(), &before) == 0;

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
