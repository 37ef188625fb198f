/*
 * Turns a host errno into a failure to report: foundForErrno tells what was found at the path, and
 * numberForErrno picks the error number, which for a missing name and an over-long one also
 * depends on the operation. fromErrno joins both with the path and the errno. text() prefers the
 * host's own wording of the errno over the number's description, and FsError keeps the failure
 * together with its description as a standard string.
 */
#include "platform/fs_error.h"

#include <QFile>

#include <cerrno>
#include <climits>

namespace Platform {

namespace {

// A part of the path is longer than a host name may be (else the whole path
// is too long).
bool hasOverlongName(const QString& path)
{
    qsizetype start = 0;
    // Either separator ends a part, and running i up to the size measures the last part too. Each
    // part is measured in host bytes, as NAME_MAX counts them: a name of 200 characters of two
    // bytes each encodes to 400 bytes, over the usual 255.
    for (qsizetype i = 0; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != u'\\' && path[i] != u'/')
            continue;
        if (QFile::encodeName(path.mid(start, i - start)).size() > NAME_MAX)
            return true;
        start = i + 1;
    }
    return false;
}

Found foundForErrno(int err, const QString& path)
{
    switch (err) {
    case ENOENT:
        return Found::Missing;
    case ENOTDIR:
        return Found::FileInTheWay;
    case EEXIST:
        return Found::AlreadyExists;
    case EISDIR:
        return Found::IsAFolder;
    case ENAMETOOLONG:
        // The kernel gives the same errno for both cases, so the lengths of the path's parts
        // decide which one it was.
        return hasOverlongName(path) ? Found::NameTooLong : Found::PathTooLong;
    case EACCES:
    case EPERM:
        return Found::PermissionDenied;
    case EROFS:
        return Found::ReadOnly;
    case ENOSPC:
    case EDQUOT:
        return Found::NoSpace;
    case ENOTCONN:
    case ECONNABORTED: // what a user-space file system gives once its server is gone
    case EIO:
    case ETIMEDOUT:
    case EHOSTDOWN:
        return Found::ShareNotAnswering;
    default:
        return Found::Other;
    }
}

int numberForErrno(FsOperation operation, int err)
{
    switch (err) {
    case ENOENT:
        // Only opening a file reports a missing name as a missing file; every other operation
        // reports it as a missing path.
        return operation == FsOperation::OpenFile ? ErrorNumber::FileNotFound
                                                  : ErrorNumber::PathNotFound;
    case ENAMETOOLONG:
        // A folder that can never exist is refused outright, not as a
        // missing parent, so no parent is made for it.
        return operation == FsOperation::MakeFolder ? ErrorNumber::PathFileAccessError
                                                    : ErrorNumber::PathNotFound;
    case ENOTDIR:
    case ELOOP:
        return ErrorNumber::PathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
        return ErrorNumber::PermissionDenied;
    default:
        return ErrorNumber::PathFileAccessError;
    }
}

} // namespace

QString FsFailure::description() const
{
    switch (number) {
    case ErrorNumber::BadFileName:
        return QStringLiteral("Bad file name or number");
    case ErrorNumber::FileNotFound:
        return QStringLiteral("File not found");
    case ErrorNumber::DeviceUnavailable:
        return QStringLiteral("Device unavailable");
    case ErrorNumber::PermissionDenied:
        return QStringLiteral("Permission denied");
    case ErrorNumber::PathFileAccessError:
        return QStringLiteral("Path/File access error");
    case ErrorNumber::PathNotFound:
        return QStringLiteral("Path not found");
    case ErrorNumber::InvalidFileFormat:
        return QStringLiteral("Invalid file format");
    case ErrorNumber::InvalidPicture:
        return QStringLiteral("Invalid picture");
    default:
        return QStringLiteral("Application-defined or object-defined error");
    }
}

FsFailure FsFailure::fromErrno(FsOperation operation, int hostErrno, QString path)
{
    const Found found = foundForErrno(hostErrno, path);
    return {numberForErrno(operation, hostErrno), found, std::move(path), hostErrno};
}

QString FsFailure::text() const
{
    // A failure made without an errno, such as missingRoot's by default, falls back on the
    // number's description; an empty path leaves just the reason.
    const QString why = hostErrno != 0 ? errnoText(hostErrno) : description();
    return path.isEmpty() ? why : path + QStringLiteral(": ") + why;
}

QString errnoText(int hostErrno)
{
    return qt_error_string(hostErrno);
}

FsError::FsError(FsFailure failure)
    : m_failure(std::move(failure)), m_what(m_failure.description().toStdString())
{
}

} // namespace Platform
