#include "core/plain_cause.h"

#include "platform/environment.h"

#include <memory>

namespace Core {

namespace {

using Platform::Found;

// "S:" of a drive's root ("S:\"), or of any path on that drive.
QString driveName(const QString& path)
{
    return path.left(2);
}

// The last name of a path: the one that the path was cut after.
QString lastName(const QString& path)
{
    return path.mid(path.lastIndexOf(u'\\') + 1);
}

// C: stands for the home folder unless [Drives] maps it.
bool isHomeDrive(const QString& drive)
{
    if (!drive.startsWith(u'C'))
        return false;
    const std::shared_ptr<const Platform::Environment> env = Platform::installedEnvironment();
    return !env || !env->drives().mappedFolder(u'C');
}

QString driveWords(const QString& path)
{
    const QString drive = driveName(path);
    if (isHomeDrive(drive))
        return QStringLiteral("drive C: has no home folder");
    return QStringLiteral("drive %1 is not mapped").arg(drive);
}

QString withPath(const char* words, const QString& path)
{
    QString text = QLatin1String(words);
    if (!path.isEmpty())
        text += QLatin1String(": ") + path;
    return text;
}

QString systemMessage(const RunFailure& failure)
{
    if (failure.cause && failure.cause->hostErrno != 0)
        return qt_error_string(failure.cause->hostErrno);
    return failure.description;
}

} // namespace

QString plainCause(const RunFailure& failure, FailedItem item)
{
    if (!failure.cause)
        return failure.description;
    const Platform::FsFailure& cause = *failure.cause;
    const bool folder = item == FailedItem::Folder;
    switch (cause.found) {
    case Found::FileInTheWay:
        // A list file's path names no file then: where it broke off adds
        // nothing the user can act on.
        if (!folder)
            return QStringLiteral("not found");
        return withPath("a file is in the way", cause.path);
    case Found::AlreadyExists:
        // Reported for a folder only when what stands there is no folder.
        if (folder)
            return withPath("a file is in the way", cause.path);
        break;
    case Found::Missing:
        if (!folder)
            return QStringLiteral("not found");
        break;
    case Found::DriveNotMapped:
    case Found::DriveFolderMissing:
        // A letter whose folder is gone stands for nothing, as one never mapped.
        return driveWords(cause.path);
    case Found::NameNotAllowed:
        return QStringLiteral("name not allowed: ") + lastName(cause.path);
    case Found::NameTooLong:
        return QStringLiteral("name too long");
    case Found::PathTooLong:
        return QStringLiteral("path too long");
    case Found::IsAFolder:
        if (!folder)
            return QStringLiteral("is a folder");
        break;
    case Found::NotARegularFile:
        if (!folder)
            return QStringLiteral("is not a regular file");
        break;
    case Found::PermissionDenied:
        // For a folder, the one that refused; a list file is the one refused.
        return folder ? withPath("permission denied", cause.path)
                      : QStringLiteral("permission denied");
    case Found::NoSpace:
        return QStringLiteral("no space left on the drive");
    case Found::ReadOnly:
        return QStringLiteral("the drive is read-only");
    case Found::ShareNotAnswering:
        return QStringLiteral("the share does not answer");
    case Found::Other:
    case Found::NoCurrentFolder:
    case Found::NetworkPath:
    case Found::EmptyPath:
    case Found::BadContent:
        break;
    }
    return systemMessage(failure);
}

} // namespace Core
