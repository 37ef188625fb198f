#include "platform/path_probes.h"

#include "platform/host_paths.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform::Fs {

namespace {

bool lastNameIsHidden(const QByteArray& host)
{
    const qsizetype slash = host.lastIndexOf('/');
    const QByteArray name = host.mid(slash + 1);
    return name.startsWith('.') && name != "." && name != "..";
}

// The attribute bits of a host path; 0 with `err` set when it cannot be
// looked at.
int hostAttributes(const QByteArray& host, int& err)
{
    err = 0;
    struct stat ls {};
    if (::lstat(host.constData(), &ls) != 0) {
        err = errno;
        return 0;
    }
    int attr = 0;
    struct stat st = ls;
    if (S_ISLNK(ls.st_mode)) {
        attr |= Attr::ReparsePoint;
        if (::stat(host.constData(), &st) != 0)
            return attr | Attr::Archive; // a dangling link reads as the link itself
    }
    if (S_ISDIR(st.st_mode))
        attr |= Attr::Directory;
    else if (S_ISREG(st.st_mode))
        attr |= Attr::Archive;
    if (lastNameIsHidden(host))
        attr |= Attr::Hidden;
    if (::access(host.constData(), W_OK) != 0)
        attr |= Attr::ReadOnly;
    return attr;
}

// The type bits of what the path names (after following links); 0 when it
// cannot be looked at.
mode_t fileType(const Environment& env, const QString& path)
{
    const HostPath h = toHostPath(env, path);
    struct stat st {};
    if (h.failure || ::stat(h.path.constData(), &st) != 0)
        return 0;
    return st.st_mode & S_IFMT;
}

} // namespace

int attributes(const Environment& env, const QString& path)
{
    int err = 0;
    const int attr = hostAttributes(hostPathOrThrow(env, path), err);
    if (err != 0)
        throw FsError(FsFailure::fromErrno(FsOperation::FolderPath, err, path));
    return attr;
}

std::optional<int> probeAttributes(const Environment& env, const QString& path)
{
    const HostPath h = toHostPath(env, path);
    if (h.failure)
        return std::nullopt;
    int err = 0;
    const int attr = hostAttributes(h.path, err);
    if (err != 0)
        return std::nullopt;
    return attr;
}

bool exists(const Environment& env, const QString& path)
{
    return fileType(env, path) != 0;
}

bool isRegularFile(const Environment& env, const QString& path)
{
    return fileType(env, path) == S_IFREG;
}

bool isFolder(const Environment& env, const QString& path)
{
    return fileType(env, path) == S_IFDIR;
}

} // namespace Platform::Fs
