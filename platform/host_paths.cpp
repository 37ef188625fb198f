#include "platform/host_paths.h"

#include "platform/fs_error.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <sys/stat.h>

namespace Platform {

namespace {

bool isInvalidNameChar(QChar c)
{
    const ushort u = c.unicode();
    if (u < 32)
        return true;
    switch (u) {
    case '<':
    case '>':
    case ':':
    case '"':
    case '|':
    case '?':
    case '*':
        return true;
    default:
        return false;
    }
}

// Windows drops trailing spaces and dots of a name when it creates it.
QString stripTrailingSpacesAndDots(const QString& name)
{
    qsizetype n = name.size();
    while (n > 0 && (name[n - 1] == u' ' || name[n - 1] == u'.'))
        --n;
    return name.left(n);
}

bool isFolderOnHost(const QString& folder)
{
    struct stat st {};
    return ::stat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// What the text alone rules out (`p` with "/" already made "\"): the
// FsError number, or 0.
int textFailure(const QString& p)
{
    if (p.contains(QChar(0)))
        return ErrorNumber::BadFileName;
    if (p.isEmpty())
        return ErrorNumber::PathNotFound;
    if (p.startsWith(QLatin1String("\\\\")))
        return ErrorNumber::DeviceUnavailable;
    return 0;
}

// Where a path starts: the host folder of its drive (or the current folder)
// and the rest below it. `base` is "" where there is none.
struct Start {
    QString base;
    QStringView rest;
    bool relative = false;
};

Start startOf(const Environment& env, const QString& p)
{
    if (p.size() >= 2 && p[1] == u':' && p[0].unicode() < 128 && p[0].isLetter())
        return {env.driveFolder(p[0].toUpper().unicode()), QStringView(p).mid(2), false};
    if (p.startsWith(u'\\'))
        return {env.driveFolder(u'C'), QStringView(p).mid(1), false};
    return {env.currentFolder().value_or(QString()), QStringView(p), true};
}

// The names below the start, `.` and `..` resolved on the text, so they never
// climb above it; for creation refused or trimmed as Windows does.
struct Names {
    QStringList names;
    int error = 0;        // the FsError number when a name is refused
    bool renamed = false; // a name lost trailing spaces or dots, or was dropped
};

Names resolveNames(QStringView rest, bool create)
{
    Names out;
    for (QStringView seg : rest.split(u'\\', Qt::SkipEmptyParts)) {
        if (seg == u".")
            continue;
        if (seg == u"..") {
            if (!out.names.isEmpty())
                out.names.removeLast();
            continue;
        }
        QString name = seg.toString();
        if (create) {
            if (std::any_of(name.cbegin(), name.cend(), isInvalidNameChar)) {
                out.error = ErrorNumber::BadFileName;
                return out;
            }
            const qsizetype size = name.size();
            name = stripTrailingSpacesAndDots(name);
            out.renamed = out.renamed || name.size() != size;
            if (name.isEmpty())
                continue;
        }
        out.names.append(name);
    }
    return out;
}

QString joined(const QString& base, const QStringList& names)
{
    QString host = base;
    for (const QString& s : names) {
        if (!host.endsWith(u'/'))
            host += u'/';
        host += s;
    }
    return host;
}

// The folder a letter claims when host paths are turned back: its drive's
// folder, except that an unmapped C: whose home is "/" claims nothing.
QString claimedFolder(const Environment& env, char16_t letter)
{
    const QString& folder = env.driveFolder(letter);
    if (letter == u'C' && folder == u'/' && !env.drives().mappedFolder(u'C'))
        return QString();
    return folder;
}

// The drive whose folder is the longest one holding `abs`; on a tie the
// first letter. 0 when none holds it.
char16_t holdingDrive(const Environment& env, const QString& abs, QString& holder)
{
    char16_t best = 0;
    for (char16_t letter = u'A'; letter <= u'Z'; ++letter) {
        const QString folder = claimedFolder(env, letter);
        if (folder.isEmpty() || (best && folder.size() <= holder.size()))
            continue;
        if (abs == folder || folder == u'/' || abs.startsWith(folder + u'/')) {
            best = letter;
            holder = folder;
        }
    }
    return best;
}

} // namespace

QString homeFolder(const Environment& env)
{
    return env.driveFolder(u'C');
}

HostPath toHostPath(const Environment& env, const QString& programPath, PathPurpose purpose)
{
    HostPath result;
    QString p = programPath;
    p.replace(u'/', u'\\');
    result.error = textFailure(p);
    if (result.error != 0)
        return result;
    const Start start = startOf(env, p);
    if (start.base.isEmpty()) {
        result.error = ErrorNumber::PathNotFound;
        return result;
    }
    const Names resolved = resolveNames(start.rest, purpose == PathPurpose::Create);
    result.error = resolved.error;
    result.renamed = resolved.renamed;
    if (result.error != 0)
        return result;
    const QStringList& names = resolved.names;

    result.isRoot = !start.relative && names.isEmpty();
    // A drive whose folder is missing is a missing drive: its root is never
    // made, nor anything below it; nor is the current folder once it is
    // gone. Creation never makes the folder it starts from, so the parents
    // it tries below a missing one fail as a missing path without this look.
    if (names.isEmpty() && start.base != u'/' && !isFolderOnHost(start.base)) {
        result.error = ErrorNumber::PathNotFound;
        result.isRoot = false;
        return result;
    }
    result.path = QFile::encodeName(joined(start.base, names));
    result.rootSize = QFile::encodeName(start.base).size() - (start.base.endsWith(u'/') ? 1 : 0);
    return result;
}

QByteArray hostPathOrThrow(const Environment& env, const QString& programPath, PathPurpose purpose)
{
    HostPath h = toHostPath(env, programPath, purpose);
    if (h.error != 0) {
        switch (h.error) {
        case ErrorNumber::BadFileName:
            throw FsError::badFileName();
        case ErrorNumber::DeviceUnavailable:
            throw FsError::deviceUnavailable();
        default:
            throw FsError::pathNotFound();
        }
    }
    return h.path;
}

QString fromHostPath(const Environment& env, const QString& hostPath)
{
    QString abs = hostPath;
    if (!abs.startsWith(u'/')) {
        if (!env.currentFolder())
            return QString();
        abs = *env.currentFolder() + u'/' + abs;
    }
    abs = QDir::cleanPath(abs);
    if (abs.contains(u'\\'))
        return QString();
    QString holder;
    const char16_t drive = holdingDrive(env, abs, holder);
    if (!drive)
        return QString();
    QString rest = abs.mid(holder.size());
    if (rest.startsWith(u'/'))
        rest.remove(0, 1);
    rest.replace(u'/', u'\\');
    return QChar(drive) + QLatin1String(":\\") + rest;
}

bool isDriveRoot(const Environment& env, const QString& programPath)
{
    const HostPath h = toHostPath(env, programPath);
    return h.error == 0 && h.isRoot;
}

} // namespace Platform
