/*
 * Answers folder creation's three asks with the host's own calls, each giving 0 or the errno the
 * call left.
 */
#include "platform/folder_maker.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

int HostFolderMaker::makeFolder(QByteArrayView host, qsizetype)
{
    // mkdir reads the path up to the zero byte just past the view's size, so the root size is not
    // needed here.
    return ::mkdir(host.data(), 0777) == 0 ? 0 : errno;
}

PathLook HostFolderMaker::look(const char* host, Follow follow)
{
    struct stat st {};
    // With NotLinks a link itself is looked at, so it reads as something there that is not a
    // folder.
    const int result = follow == Follow::Links ? ::stat(host, &st) : ::lstat(host, &st);
    if (result != 0)
        return {errno, false, {}};
    const bool folder = S_ISDIR(st.st_mode);
    return {0, folder,
            folder ? Fs::FolderId{quint64(st.st_dev), quint64(st.st_ino), true} : Fs::FolderId{}};
}

int HostFolderMaker::mayMakeIn(const char* folder)
{
    return ::access(folder, W_OK | X_OK) == 0 ? 0 : errno;
}

} // namespace Platform
