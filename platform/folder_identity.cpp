#include "platform/folder_identity.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

std::optional<FolderIdentity> folderAt(int from, const char* name)
{
    struct stat st {};
    if (::fstatat(from, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    return FolderIdentity{quint64(st.st_dev), quint64(st.st_ino)};
}

} // namespace

HeldFolder::~HeldFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void HeldFolder::hold(QByteArrayView path)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_path = path.toByteArray();
    char* const real = ::realpath(m_path.constData(), nullptr);
    m_real = real ? QByteArray(real) : m_path;
    std::free(real);
    m_fd = ::open(m_path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

std::optional<FolderIdentity> HeldFolder::folderBelow(QByteArrayView below) const
{
    if (m_fd >= 0 && below.size() > 1 && below.front() == '/')
        return folderAt(m_fd, below.data() + 1);
    const QByteArray whole = m_path + below.toByteArray();
    return folderAt(AT_FDCWD, whole.constData());
}

std::optional<FolderIdentity> folderIdentity(const char* hostPath)
{
    return folderAt(AT_FDCWD, hostPath);
}

} // namespace Platform
