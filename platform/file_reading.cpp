#include "platform/file_reading.h"

#include "platform/host_paths.h"
#include "platform/large_block.h"
#include "platform/unique_fd.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform::Fs {

namespace {

// What stands where a regular file was to be read.
FsError notRegularFile(mode_t mode, const QString& path)
{
    return FsError({ErrorNumber::PathFileAccessError,
                    S_ISDIR(mode) ? Found::IsAFolder : Found::NotARegularFile, path});
}

// Opens a regular file for reading; the descriptor and the file's size.
int openRegularFile(const Environment& env, const QString& path, qsizetype& size)
{
    const QByteArray host = hostPathOrThrow(env, path);
    // Opening a device or a pipe can have effects of its own (or wait), so
    // the type is known before anything is opened.
    struct stat before {};
    int fd = -1;
    if (::stat(host.constData(), &before) == 0) {
        if (!S_ISREG(before.st_mode))
            throw notRegularFile(before.st_mode, path);
        // O_NONBLOCK: should the name have become a pipe since, opening it
        // must not wait for a writer.
        fd = ::open(host.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    }
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT) {
            // A missing folder on the way is "Path not found", as on Windows.
            const qsizetype slash = host.lastIndexOf('/');
            struct stat parent {};
            if (slash > 0 && ::stat(host.left(slash).constData(), &parent) != 0)
                throw FsError(FsFailure::fromErrno(FsOperation::FolderPath, err, path));
        }
        throw FsError(FsFailure::fromErrno(FsOperation::OpenFile, err, path));
    }
    UniqueFd closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw FsError(FsFailure::fromErrno(FsOperation::OpenFile, errno, path));
    if (!S_ISREG(st.st_mode))
        throw notRegularFile(st.st_mode, path);
    size = qsizetype(st.st_size);
    return closer.release();
}

// Reads up to `count` bytes; fewer only at the end of the file.
qsizetype readFully(int fd, char* into, qsizetype count, const QString& path)
{
    qsizetype done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd, into + done, size_t(count - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw FsError(FsFailure::fromErrno(FsOperation::OpenFile, errno, path));
        }
        if (n == 0)
            break; // the file shrank while it was read
        done += n;
    }
    return done;
}

} // namespace

QByteArray readFile(const Environment& env, const QString& path, qsizetype maxBytes)
{
    qsizetype size = 0;
    const UniqueFd closer{openRegularFile(env, path, size)};
    if (maxBytes >= 0)
        size = qMin(size, maxBytes);
    QByteArray data(size, Qt::Uninitialized);
    prepareLargeBlock(data.data(), size_t(size));
    data.truncate(readFully(closer.fd, data.data(), size, path));
    return data;
}

FileReader::FileReader(const Environment& env, const QString& path) : m_path(path)
{
    m_fd = openRegularFile(env, path, m_size);
}

FileReader::~FileReader()
{
    ::close(m_fd);
}

qsizetype FileReader::read(char* into, qsizetype most)
{
    const qsizetype got = readFully(m_fd, into, qMin(most, m_size - m_done), m_path);
    m_done += got;
    return got;
}

} // namespace Platform::Fs
