/*
 * Low-level calls for the program's own files, each answering 0 or an errno instead of throwing.
 * Readers look at what stands at the path again once it is open and take only regular files;
 * readRecordFile also refuses links and files above a size bound. AppendOnlyFile creates a new
 * 0600 file and takes a non-blocking exclusive flock on it, and removeFileNotInUse and
 * markFileNotInUse try that same lock to tell whether a writer still holds the file. replaceFile
 * writes a side file through AppendOnlyFile and renames it over the target.
 */
#include "platform/private_files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

std::optional<QByteArray> readOwnFile(const QByteArray& path, int* error)
{
    // Stores err where the caller asked for it and yields the empty optional, so each failure path
    // is a single return.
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
    // O_NONBLOCK keeps the open from waiting if a FIFO was put there after the stat() check;
    // O_NOCTTY keeps a terminal from becoming the controlling one.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return failed(errno);
    struct stat st {};
    // Checked again on the open descriptor: something other than a regular file swapped in after
    // stat() gives EINVAL, and nothing is read.
    int err = ::fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : EINVAL;
    QByteArray text;
    char buffer[65536];
    // Reads to end of file; EINTR retries, and any other error stops the loop and is returned
    // after close().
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
        // Each prefix up to a slash is made in turn, skipping the leading slash; for example,
        // "/h/u/s" tries "/h", then "/h/u", then "/h/u/s". Prefixes that already exist are passed
        // over, so only the missing ones get 0700.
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
    // O_EXCL together with O_NOFOLLOW refuses anything already there, link or file; O_APPEND makes
    // every write land at the current end.
    m_fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOFOLLOW,
                  0600);
    if (m_fd < 0)
        return errno;
    // Held while open, so that others can tell the file is in use.
    ::flock(m_fd, LOCK_EX | LOCK_NB);
    return 0;
}

int AppendOnlyFile::append(QByteArrayView bytes)
{
    if (m_fd < 0)
        return EBADF;
    qsizetype done = 0;
    // write() may take fewer bytes than asked, so the loop goes on from where it stopped. A return
    // of 0 is taken as EIO so that the loop cannot spin.
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        done += n;
    }
    return 0;
}

int AppendOnlyFile::empty()
{
    if (m_fd < 0)
        return EBADF;
    return ::ftruncate(m_fd, 0) == 0 ? 0 : errno;
}

void AppendOnlyFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Reset even when already closed, so close() may be called more than once, as create() and the
    // destructor both do.
    m_fd = -1;
}

int replaceFile(const QByteArray& path, QByteArrayView bytes)
{
    // The side file sits next to the target so that rename() swaps it in within one folder; for
    // example, "/x/conf" is written as "/x/conf.new-1234". A leftover side file with the same
    // process id is unlinked first, or O_EXCL would refuse it.
    const QByteArray aside = path + ".new-" + QByteArray::number(::getpid());
    ::unlink(aside.constData());
    AppendOnlyFile out;
    int err = out.create(aside);
    if (err == 0)
        err = out.append(bytes);
    out.close();
    if (err == 0 && ::rename(aside.constData(), path.constData()) != 0)
        err = errno;
    // On any failure the side file is removed, and whatever was at path stays as it was.
    if (err != 0)
        ::unlink(aside.constData());
    return err;
}

int removeFile(const QByteArray& path)
{
    return ::unlink(path.constData()) == 0 ? 0 : errno;
}

int removeFileNotInUse(const QByteArray& path)
{
    // A read-only open is enough to try the lock. O_NOFOLLOW fails on a symbolic link with ELOOP,
    // and then the link itself is removed with no lock check.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ELOOP ? removeFile(path) : errno;
    // Only EWOULDBLOCK means another descriptor holds the lock; any other flock failure lets the
    // removal go ahead. The lock taken here lasts until close(), after the unlink.
    const bool inUse = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    const int err = inUse ? EBUSY : removeFile(path);
    ::close(fd);
    return err;
}

int markFileNotInUse(const QByteArray& path, QByteArrayView mark)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat st {};
    int err = ::fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : EINVAL;
    // A held lock ends the call with that flock error, and the file is left untouched.
    if (err == 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0)
        err = errno;
    // Emptying first means the mark replaces the old contents rather than overwriting only their
    // start.
    if (err == 0 && ::ftruncate(fd, 0) != 0)
        err = errno;
    // The mark's words are a help; the empty file says enough without them.
    if (err == 0) [[maybe_unused]]
        const ssize_t written = ::write(fd, mark.data(), size_t(mark.size()));
    ::close(fd);
    return err;
}

std::optional<QByteArray> readRecordFile(const QByteArray& path, qint64 largest, int* error,
                                         qint64* modified)
{
    const auto failed = [error](int err) {
        if (error)
            *error = err;
        return std::nullopt;
    };
    const int fd =
        ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return failed(errno);
    struct stat st {};
    // The checks are made on the descriptor, so type and size belong to the file actually opened;
    // for example, largest 1048576 and a 2 MB file give EFBIG.
    int err = ::fstat(fd, &st) != 0  ? errno
              : !S_ISREG(st.st_mode) ? EINVAL
              : st.st_size > largest ? EFBIG
                                     : 0;
    QByteArray text;
    if (err == 0) {
        // Seconds and nanoseconds are folded into one count; for example, 5 s and 7 ns give
        // 5000000007.
        if (modified)
            *modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        // Read to the size seen, never on: a file that grows meanwhile
        // cannot keep the reader.
        text.resize(qsizetype(st.st_size));
        qsizetype done = 0;
        while (done < text.size()) {
            const ssize_t n = ::read(fd, text.data() + done, size_t(text.size() - done));
            if (n > 0)
                done += n;
            else if (n == 0)
                break;
            else if (errno != EINTR) {
                err = errno;
                break;
            }
        }
        // A file that shrank after fstat() ends the loop early at n == 0; truncate() keeps only
        // the bytes actually read.
        text.truncate(done);
    }
    ::close(fd);
    if (err != 0)
        return failed(err);
    return text;
}

} // namespace Platform
