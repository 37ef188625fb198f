#include "platform/private_files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

std::optional<QByteArray> readOwnFile(const QByteArray& path, int* error)
{
    const auto failed = [error](int err) {
        if (error)
            *error = err;
        return std::nullopt;
    };
    struct stat before {};
    if (::stat(path.constData(), &before) != 0)
        return failed(errno);
    if (!S_ISREG(before.st_mode))
        return failed(S_ISDIR(before.st_mode) ? EISDIR : EINVAL);
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return failed(errno);
    struct stat st {};
    int err = ::fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : EINVAL;
    QByteArray text;
    char buffer[65536];
    while (err == 0) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            text.append(buffer, n);
        else if (n == 0)
            break;
        else if (errno != EINTR)
            err = errno;
    }
    ::close(fd);
    if (err != 0)
        return failed(err);
    return text;
}

Standing standingAt(const QByteArray& path)
{
    struct stat st {};
    if (::stat(path.constData(), &st) != 0)
        return errno == ENOENT ? Standing::Nothing : Standing::Other;
    return S_ISREG(st.st_mode) ? Standing::RegularFile : Standing::Other;
}

int writeAccess(const QByteArray& path)
{
    return ::access(path.constData(), W_OK) == 0 ? 0 : errno;
}

int makePrivateFolder(const QByteArray& folder)
{
    for (qsizetype slash = folder.indexOf('/', 1); slash != -1;
         slash = folder.indexOf('/', slash + 1)) {
        if (::mkdir(folder.left(slash).constData(), 0700) != 0 && errno != EEXIST)
            return errno;
    }
    return ::mkdir(folder.constData(), 0700) == 0 || errno == EEXIST ? 0 : errno;
}

AppendOnlyFile::~AppendOnlyFile()
{
    close();
}

int AppendOnlyFile::create(const QByteArray& path)
{
    close();
    m_fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOFOLLOW,
                  0600);
    return m_fd >= 0 ? 0 : errno;
}

int AppendOnlyFile::append(QByteArrayView bytes)
{
    if (m_fd < 0)
        return EBADF;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int err = n < 0 ? errno : EIO;
            close();
            return err;
        }
        done += n;
    }
    return 0;
}

void AppendOnlyFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

int replaceFile(const QByteArray& path, QByteArrayView bytes)
{
    const QByteArray aside = path + ".new-" + QByteArray::number(::getpid());
    ::unlink(aside.constData());
    AppendOnlyFile out;
    int err = out.create(aside);
    if (err == 0)
        err = out.append(bytes);
    out.close();
    if (err == 0 && ::rename(aside.constData(), path.constData()) != 0)
        err = errno;
    if (err != 0)
        ::unlink(aside.constData());
    return err;
}

int removeFile(const QByteArray& path)
{
    return ::unlink(path.constData()) == 0 ? 0 : errno;
}

} // namespace Platform
