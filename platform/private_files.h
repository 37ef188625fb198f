#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// The program's own files (the settings store, the record of a run): read
// only where a regular file stands, without waiting; made for the user
// alone, never through a link, never over a file that stood there.
namespace Platform {

// The whole of a regular file, read without opening anything else (a pipe
// or a device there could block or act) and looked at again once open, in
// case it was swapped in between. Nothing, with `error` set, when it cannot
// be read: ENOENT when there is nothing there, EISDIR or EINVAL when
// something other than a regular file is.
std::optional<QByteArray> readOwnFile(const QByteArray& path, int* error = nullptr);

// What stands at a path: a regular file, nothing, or anything else.
enum class Standing { Nothing, RegularFile, Other };
Standing standingAt(const QByteArray& path);

// Whether this user may write to the file or folder: 0 or errno (EACCES,
// EROFS, ...).
int writeAccess(const QByteArray& path);

// Makes the folder and the missing ones above it, for the user alone; 0 or
// errno.
int makePrivateFolder(const QByteArray& folder);

// A file made anew and written only at its end.
class AppendOnlyFile {
public:
    AppendOnlyFile() = default;
    ~AppendOnlyFile();
    AppendOnlyFile(const AppendOnlyFile&) = delete;
    AppendOnlyFile& operator=(const AppendOnlyFile&) = delete;

    // Makes the file; 0 or errno (EEXIST when something stands there).
    int create(const QByteArray& path);
    bool isOpen() const { return m_fd >= 0; }
    // Writes all of `bytes` at the end; 0 or errno. A file that failed a
    // write is closed.
    int append(QByteArrayView bytes);
    void close();

private:
    int m_fd = -1;
};

// Puts a file of `bytes` in place of the one at `path`, whole: written aside
// first, so a crash meanwhile keeps the old one. 0 or errno.
int replaceFile(const QByteArray& path, QByteArrayView bytes);

// Removes a file; 0 or errno (ENOENT when it is gone already).
int removeFile(const QByteArray& path);

} // namespace Platform
