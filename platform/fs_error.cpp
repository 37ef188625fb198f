#include "platform/fs_error.h"

#include <cerrno>

namespace Platform {

FsError::FsError(int number, QString description)
    : m_number(number), m_description(std::move(description)), m_what(m_description.toStdString())
{
}

FsError FsError::fileNotFound()
{
    return {ErrorNumber::FileNotFound, QStringLiteral("File not found")};
}
FsError FsError::pathNotFound()
{
    return {ErrorNumber::PathNotFound, QStringLiteral("Path not found")};
}
FsError FsError::permissionDenied()
{
    return {ErrorNumber::PermissionDenied, QStringLiteral("Permission denied")};
}
FsError FsError::accessError()
{
    return {ErrorNumber::PathFileAccessError, QStringLiteral("Path/File access error")};
}
FsError FsError::deviceUnavailable()
{
    return {ErrorNumber::DeviceUnavailable, QStringLiteral("Device unavailable")};
}
FsError FsError::badFileName()
{
    return {ErrorNumber::BadFileName, QStringLiteral("Bad file name or number")};
}

FsError FsError::fromErrno(int err, bool openingFile)
{
    switch (err) {
    case ENOENT:
        return openingFile ? fileNotFound() : pathNotFound();
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return pathNotFound();
    case EACCES:
    case EPERM:
    case EROFS:
        return permissionDenied();
    default:
        return accessError();
    }
}

} // namespace Platform
