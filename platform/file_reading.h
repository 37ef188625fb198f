#pragma once

#include "platform/environment.h"
#include "platform/fs_error.h"

#include <QByteArray>
#include <QString>

// Reading a regular file of a program-notation path. Folders and special
// files (pipes, sockets, devices) fail with 75 without being read, or even
// opened where the type is known first; other failures throw the FsError of
// the error table (53 "File not found", 76, 70, ...).
namespace Platform::Fs {

// The whole content, read in one pass; never more than the size the file had
// when it was opened, nor more than maxBytes when that is not negative.
QByteArray readFile(const Environment& env, const QString& path, qsizetype maxBytes = -1);

// A regular file read from its start piece by piece, never past the size it
// had when it was opened. Opening and reading fail as readFile does.
class FileReader {
public:
    FileReader(const Environment& env, const QString& path);
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // The size when it was opened.
    qsizetype size() const { return m_size; }
    // Reads up to `most` bytes into `into`; fewer only at the end, 0 there.
    qsizetype read(char* into, qsizetype most);

private:
    QString m_path;
    qsizetype m_size = 0;
    qsizetype m_done = 0;
    int m_fd = -1;
};

} // namespace Platform::Fs
