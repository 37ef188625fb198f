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

    // Makes the file and holds it as in use until it is closed; 0 or errno
    // (EEXIST when something stands there).
    int create(const QByteArray& path);
    bool isOpen() const { return m_fd >= 0; }
    // Writes all of `bytes` at the end; 0 or errno.
    int append(QByteArrayView bytes);
    // Takes all that was written away; 0 or errno. Works on a full disk.
    int empty();
    void close();

private:
    int m_fd = -1;
};

// Puts a file of `bytes` in place of the one at `path`, whole: written aside
// first, so a crash meanwhile keeps the old one. 0 or errno.
int replaceFile(const QByteArray& path, QByteArrayView bytes);

// Removes a file; 0 or errno (ENOENT when it is gone already).
int removeFile(const QByteArray& path);
// The same, unless an AppendOnlyFile holds it open (EBUSY).
int removeFileNotInUse(const QByteArray& path);
// Empties a regular file that no AppendOnlyFile holds and writes `mark` in
// it; 0 or errno. Works on a full disk and in a folder this user may not
// write to, as long as the file itself is the user's.
int markFileNotInUse(const QByteArray& path, QByteArrayView mark);

// A record file, never through a link and only where a regular file of at
// most `largest` bytes stands (EINVAL, EFBIG otherwise); its last write time
// in ns since 1970 in `modified`.
std::optional<QByteArray> readRecordFile(const QByteArray& path, qint64 largest, int* error,
                                         qint64* modified);

} // namespace Platform
