#include "platform/host_paths.h"

#include "platform/fs_error.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QVarLengthArray>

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
QStringView withoutTrailingSpacesAndDots(QStringView name)
{
    qsizetype n = name.size();
    while (n > 0 && (name[n - 1] == u' ' || name[n - 1] == u'.'))
        --n;
    return name.first(n);
}

bool isFolderOnHost(const QString& folder)
{
    struct stat st {};
    return ::stat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The root of the drive a path (with backslashes) is on, as S:\; a path
// rooted without a drive is on C:.
QString driveOf(const QString& p)
{
    const QChar letter = p.startsWith(u'\\') ? QChar(u'C') : p[0].toUpper();
    return letter + QStringLiteral(":\\");
}

// A path whose drive, or current folder, stands for no folder here. A
// mapping that names no folder counts as no mapping.
FsFailure noBaseFolder(const QString& p, bool relative)
{
    if (relative)
        return {ErrorNumber::PathNotFound, Found::NoCurrentFolder, p};
    const QString drive = driveOf(p);
    return {ErrorNumber::PathNotFound,
            drive.startsWith(u'C') ? Found::DriveFolderMissing : Found::DriveNotMapped, drive};
}

// The name holding the character at `at` is one the host cannot hold: the
// path up to the end of that name.
FsFailure nameNotAllowed(const QString& p, qsizetype at)
{
    const qsizetype end = p.indexOf(u'\\', at);
    return {ErrorNumber::BadFileName, Found::NameNotAllowed, end < 0 ? p : p.left(end)};
}

// What the text alone rules out (`p` with "/" already made "\").
std::optional<FsFailure> textFailure(const QString& p)
{
    if (const qsizetype nul = p.indexOf(QChar(0)); nul >= 0)
        return nameNotAllowed(p, nul);
    if (p.isEmpty())
        return FsFailure{ErrorNumber::PathNotFound, Found::EmptyPath};
    if (p.startsWith(QLatin1String("\\\\")))
        return FsFailure{ErrorNumber::DeviceUnavailable, Found::NetworkPath, p};
    return std::nullopt;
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

// The host bytes of a start's folder: the few drive folders are encoded
// once a thread, not once a line.
const QByteArray& encodedBase(const QString& base)
{
    thread_local QString known;
    thread_local QByteArray encoded;
    if (known.isNull() || known != base) {
        known = base;
        encoded = QFile::encodeName(base);
    }
    return encoded;
}

// Appends a name's host bytes; plain ASCII names, nearly all, byte by byte.
void appendName(QByteArray& host, QStringView name)
{
    const bool ascii =
        std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (!ascii) {
        host += QFile::encodeName(name.toString());
        return;
    }
    const qsizetype at = host.size();
    host.resize(at + name.size());
    char* out = host.data() + at;
    for (const QChar c : name)
        *out++ = char(c.unicode());
}

// The host path: the start's folder and the names below it, `.` and `..`
// resolved on the text, so they never climb above it; for creation refused
// or trimmed as Windows does. Built as bytes in one pass, as every line of
// a run comes through here.
struct Joined {
    QByteArray host;
    bool hasNames = false;
    std::optional<FsFailure> failure; // a name is refused
};

Joined joinNames(const QString& p, const Start& start, bool create)
{
    Joined out;
    const QByteArray& base = encodedBase(start.base);
    out.host.reserve(base.size() + start.rest.size() + 1);
    out.host.append(base);
    // Where each name's separator starts, for ".." to take it away again.
    QVarLengthArray<qsizetype, 32> names;
    const QStringView rest = start.rest;
    for (qsizetype from = 0; from <= rest.size();) {
        qsizetype end = rest.indexOf(u'\\', from);
        if (end < 0)
            end = rest.size();
        QStringView name = rest.sliced(from, end - from);
        from = end + 1;
        if (name.isEmpty() || name == u".")
            continue;
        if (name == u"..") {
            if (!names.isEmpty()) {
                out.host.truncate(names.back());
                names.removeLast();
            }
            continue;
        }
        if (create) {
            if (const auto bad = std::find_if(name.cbegin(), name.cend(), isInvalidNameChar);
                bad != name.cend()) {
                out.failure = nameNotAllowed(p, bad - p.constData());
                return out;
            }
            name = withoutTrailingSpacesAndDots(name);
            if (name.isEmpty())
                continue;
        }
        names.push_back(out.host.size());
        if (!out.host.endsWith('/'))
            out.host += '/';
        appendName(out.host, name);
    }
    out.hasNames = !names.isEmpty();
    return out;
}

// The size of the start's folder on the host.
qsizetype rootSizeOf(const QString& base)
{
    return encodedBase(base).size() - (base.endsWith(u'/') ? 1 : 0);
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
    result.failure = textFailure(p);
    if (result.failure)
        return result;
    const Start start = startOf(env, p);
    if (start.base.isEmpty()) {
        result.failure = noBaseFolder(p, start.relative);
        return result;
    }
    Joined joined = joinNames(p, start, purpose == PathPurpose::Create);
    result.failure = std::move(joined.failure);
    if (result.failure)
        return result;

    result.isRoot = !start.relative && !joined.hasNames;
    // A drive whose folder is missing is a missing drive: its root is never
    // made, nor anything below it; nor is the current folder once it is
    // gone. Creation never makes the folder it starts from, so the parents
    // it tries below a missing one fail as a missing path without this look.
    if (!joined.hasNames && start.base != u'/' && !isFolderOnHost(start.base)) {
        result.failure =
            start.relative
                ? FsFailure{ErrorNumber::PathNotFound, Found::NoCurrentFolder, p}
                : FsFailure{ErrorNumber::PathNotFound, Found::DriveFolderMissing, driveOf(p)};
        result.isRoot = false;
        return result;
    }
    result.path = std::move(joined.host);
    result.rootSize = rootSizeOf(start.base);
    return result;
}

QByteArray hostPathOrThrow(const Environment& env, const QString& programPath, PathPurpose purpose)
{
    HostPath h = toHostPath(env, programPath, purpose);
    if (h.failure)
        throw FsError(std::move(*h.failure));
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
    return !h.failure && h.isRoot;
}

} // namespace Platform
