/*
 * Pretends to create folders: makeFolder works out what mkdir() would answer from the host maker's
 * look-ups and the folders already pretended, then records the path instead of creating it. look
 * reports a recorded path as an existing folder, so later attempts beneath it can succeed. The
 * recorded set is guarded by m_mutex, which isMade, makeFolder and made each take.
 */
#include "core/pretending_folder_maker.h"

#include <cerrno>
#include <climits>

namespace Core {

bool PretendingFolderMaker::isMade(const QByteArray& host) const
{
    const QMutexLocker lock(&m_mutex);
    return m_made.contains(host);
}

int PretendingFolderMaker::wouldMakeIn(const QByteArray& parent)
{
    if (parent.isEmpty() || isMade(parent))
        return 0;
    const Platform::PathLook look = m_host.look(parent.constData());
    if (look.error != 0)
        return look.error;
    if (!look.isFolder)
        return ENOTDIR;
    return m_host.mayMakeIn(parent.constData());
}

int PretendingFolderMaker::makeFolder(QByteArrayView host, qsizetype)
{
    if (host.size() >= PATH_MAX)
        return ENAMETOOLONG;
    const QByteArray path = host.toByteArray();
    if (isMade(path) || m_host.look(path.constData(), Platform::Follow::NotLinks).error == 0)
        return EEXIST;
    const qsizetype slash = path.lastIndexOf('/');
    // The parent of "/a" is "/", and a path with no slash gets an empty parent, which wouldMakeIn
    // answers with 0.
    const QByteArray parent = slash > 0 ? path.left(slash) : QByteArray(slash == 0 ? "/" : "");
    if (const int err = wouldMakeIn(parent))
        return err;
    // Two calls for one folder: the first one makes it, as with mkdir().
    const QMutexLocker lock(&m_mutex);
    if (m_made.contains(path))
        return EEXIST;
    m_made.insert(path);
    return 0;
}

Platform::PathLook PretendingFolderMaker::look(const char* host, Platform::Follow follow)
{
    if (isMade(QByteArray(host)))
        return {0, true, {}};
    return m_host.look(host, follow);
}

std::vector<QByteArray> PretendingFolderMaker::made() const
{
    const QMutexLocker lock(&m_mutex);
    return {m_made.cbegin(), m_made.cend()};
}

} // namespace Core
