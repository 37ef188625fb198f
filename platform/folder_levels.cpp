#include "platform/folder_levels.h"

#include "platform/host_name.h"
#include "platform/host_paths.h"

#include <cerrno>
#include <climits>
#include <utility>

namespace Platform::Fs {

void createFolder(const Environment& env, FolderMaker& maker, const QString& path)
{
    FolderLevels(env, maker, path).create(0);
}

FolderLevels::FolderLevels(const Environment& env, FolderMaker& maker, const QString& path)
    : m_env(env), m_maker(maker), m_program(path)
{
    HostPath h = toHostPath(env, path, PathPurpose::Create);
    m_host = std::move(h.path);
    m_failure = std::move(h.failure);
    m_isRoot = h.isRoot;
    m_drive = h.drive;
    m_rootSize = h.rootSize;
    m_ends.push_back(m_host.size());
    // Only a path longer than a name can hold one too long.
    if (m_host.size() <= NAME_MAX)
        return;
    const QByteArrayView host(m_host);
    for (qsizetype partStart = 0; partStart <= host.size();) {
        qsizetype end = host.indexOf('/', partStart);
        if (end < 0)
            end = host.size();
        if (end - partStart > NAME_MAX) {
            m_longPartEnd = end;
            return;
        }
        partStart = end + 1;
    }
}

qsizetype FolderLevels::count()
{
    // The parents are found only when asked for: creating one folder needs
    // no more than the one translation.
    if (m_ends.size() == 1 && !m_failure && !m_isRoot) {
        for (qsizetype pos = m_host.size() - 1; pos > m_rootSize; --pos) {
            if (m_host[pos] == '/')
                m_ends.push_back(pos);
        }
    }
    return qsizetype(m_ends.size());
}

void FolderLevels::create(qsizetype level)
{
    if (std::optional<FsFailure> failure = attempt(level))
        throw FsError(std::move(*failure));
}

bool FolderLevels::isFolder() const
{
    return !m_failure && m_maker.look(m_host.constData()).isFolder;
}

FsFailure FolderLevels::missingRoot(QString root, int err) const
{
    const Found found = m_drive == 0 ? Found::NoCurrentFolder : missingDrive(m_env, m_drive);
    return {ErrorNumber::PathNotFound, found, std::move(root), err};
}

std::optional<FsFailure> FolderLevels::attempt(qsizetype level)
{
    if (m_failure)
        return m_failure;
    if (m_isRoot) {
        if (m_maker.look(m_host.constData()).error == 0)
            return FsFailure{ErrorNumber::PathFileAccessError, Found::AlreadyExists, m_program};
        return missingRoot(m_program);
    }
    // A folder with an over-long name part can never exist: every level fails
    // as the whole path's mkdir would, so no parent is made for it.
    if (m_longPartEnd >= 0)
        return FsFailure{ErrorNumber::PathFileAccessError, Found::NameTooLong,
                         programPathOf(m_longPartEnd), ENAMETOOLONG};
    // The level's path is the host path cut short in place.
    char* const cut = m_host.data() + m_ends.at(level);
    const char kept = *cut;
    *cut = '\0';
    const int err = m_maker.makeFolder(QByteArrayView(m_host.constData(), cut), m_rootSize);
    // A parent that stands as a folder by now was made by another call since
    // the level below found it missing: that is what this call was for. (A
    // file in the way, or a link to nothing, still fails.)
    const bool madeMeanwhile =
        err == EEXIST && level > 0 && m_maker.look(m_host.constData()).isFolder;
    *cut = kept;
    if (err == 0 || madeMeanwhile)
        return std::nullopt;
    return mkdirFailure(level, err);
}

QString FolderLevels::programPathOf(qsizetype hostSize) const
{
    // The drive as the path names it ("" for a relative one), then the names.
    QString path;
    if (m_drive != 0)
        path = QChar(m_drive) + QStringLiteral(":\\");
    if (hostSize > m_rootSize + 1) {
        const QByteArray names = m_host.mid(m_rootSize + 1, hostSize - m_rootSize - 1);
        path += decodeHostName(names).replace(u'/', u'\\');
    }
    return path;
}

QString FolderLevels::levelPath(qsizetype level) const
{
    return level == 0 ? m_program : programPathOf(m_ends.at(level));
}

QString FolderLevels::pathInTheWay(qsizetype level)
{
    // The nearest that exists above the level, up to the drive's folder itself.
    for (qsizetype above = level + 1; above <= count(); ++above) {
        const qsizetype size = above < count() ? m_ends.at(above) : m_rootSize;
        if (size <= 0)
            continue;
        const PathLook look = m_maker.look(m_host.left(size).constData());
        if (look.error == 0)
            return look.isFolder ? levelPath(level) : programPathOf(size);
    }
    return levelPath(level);
}

QString FolderLevels::folderThatRefused(qsizetype level)
{
    // The folder the level is made in refused to be written when it can be
    // looked at; when it cannot, the nearest above that can refused the way
    // through.
    for (qsizetype above = level + 1; above < count(); ++above) {
        if (m_maker.look(m_host.left(m_ends.at(above)).constData()).error == 0)
            return levelPath(above);
    }
    return programPathOf(0);
}

FsFailure FolderLevels::mkdirFailure(qsizetype level, int err)
{
    switch (err) {
    case EEXIST:
        // Level 0 is not looked at: the caller asks isFolder() when it cares.
        if (level == 0)
            return {ErrorNumber::PathFileAccessError, Found::AlreadyExists, m_program, err};
        return {ErrorNumber::PathFileAccessError, Found::FileInTheWay, levelPath(level), err};
    case ENOTDIR:
        return {ErrorNumber::PathNotFound, Found::FileInTheWay, pathInTheWay(level), err};
    case ENOENT:
        // Above the last level there is only the root (or the current folder).
        if (level + 1 == count())
            return missingRoot(programPathOf(0), err);
        break;
    case EACCES:
    case EPERM:
        return {ErrorNumber::PermissionDenied, Found::PermissionDenied, folderThatRefused(level),
                err};
    default:
        break;
    }
    return FsFailure::fromErrno(FsOperation::MakeFolder, err, levelPath(level));
}

} // namespace Platform::Fs
