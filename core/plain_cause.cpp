#include "core/plain_cause.h"

#include <optional>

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

QString driveWords(const QString& path)
{
    return QStringLiteral("drive %1 is not mapped").arg(driveName(path));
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
        return Platform::errnoText(failure.cause->hostErrno);
    return failure.description;
}

// The words that only a folder that could not be made gets.
std::optional<QString> folderWords(const Platform::FsFailure& cause)
{
    switch (cause.found) {
    case Found::FileInTheWay:
    case Found::AlreadyExists: // reported only when what stands there is no folder
        return withPath("a file is in the way", cause.path);
    case Found::PermissionDenied: // the folder that refused
        return withPath("permission denied", cause.path);
    default:
        return std::nullopt;
    }
}

// The words that only a list file that could not be read gets.
std::optional<QString> listFileWords(const Platform::FsFailure& cause)
{
    switch (cause.found) {
    case Found::FileInTheWay: // where the path broke off adds nothing to act on
    case Found::Missing:
        return QStringLiteral("not found");
    case Found::IsAFolder:
        return QStringLiteral("is a folder");
    case Found::NotARegularFile:
        return QStringLiteral("is not a regular file");
    case Found::PermissionDenied:
        return QStringLiteral("permission denied");
    default:
        return std::nullopt;
    }
}

std::optional<QString> commonWords(const Platform::FsFailure& cause)
{
    switch (cause.found) {
    case Found::NoHomeFolder:
        return QStringLiteral("drive C: has no home folder");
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
    case Found::NoSpace:
        return QStringLiteral("no space left on the drive");
    case Found::ReadOnly:
        return QStringLiteral("the drive is read-only");
    case Found::ShareNotAnswering:
        return QStringLiteral("the share does not answer");
    default:
        return std::nullopt;
    }
}

} // namespace

QString plainCause(const RunFailure& failure, FailedItem item)
{
    if (!failure.cause)
        return failure.description;
    const Platform::FsFailure& cause = *failure.cause;
    std::optional<QString> words =
        item == FailedItem::Folder ? folderWords(cause) : listFileWords(cause);
    if (!words)
        words = commonWords(cause);
    return words ? *words : systemMessage(failure);
}

} // namespace Core
