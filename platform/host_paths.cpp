#include "platform/host_paths.h"

#include "platform/drive_map.h"
#include "platform/fs_error.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringList>

#include <cerrno>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

// nullopt when the current directory has been removed (or cannot be named).
std::optional<QString> currentDirectory()
{
    QByteArray buf(4096, '\0');
    while (::getcwd(buf.data(), size_t(buf.size())) == nullptr) {
        if (errno != ERANGE)
            return std::nullopt;
        buf.resize(buf.size() * 2);
    }
    return decodeHostName(buf.constData());
}

QString withoutTrailingSlashes(QString folder)
{
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
}

// The user's own home: $HOME, or the password database's when HOME is unset
// or empty (QDir::homePath() would give "/" there). "" when there is none.
QString userHome()
{
    QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty()) {
        // The reentrant form: paths are translated on worker threads too.
        passwd entry{};
        passwd* pw = nullptr;
        std::vector<char> buffer(16384);
        if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &pw) == 0 && pw &&
            pw->pw_dir)
            home = decodeHostName(pw->pw_dir);
    }
    if (!home.startsWith(u'/'))
        return QString();
    return withoutTrailingSlashes(home);
}

// The host folder a drive letter stands for; "" for a missing drive.
QString driveFolder(char16_t drive)
{
    if (const std::optional<QString> mapped = mappedDriveFolder(drive))
        return *mapped;
    if (drive == u'C')
        return userHome();
    if (drive == u'Z')
        return QStringLiteral("/");
    return QString();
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

bool isFolderOnHost(const QString& folder)
{
    struct stat st {};
    return ::stat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

QString decodeHostName(const QByteArray& name)
{
    // QFile::decodeName drops a leading byte-order mark; a host name keeps it.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder(name);
}

QString homeFolder()
{
    return driveFolder(u'C');
}

QString userHomeFolder()
{
    return userHome();
}

HostPath toHostPath(const QString& programPath, PathPurpose purpose)
{
    HostPath result;
    const bool create = purpose == PathPurpose::Create;
    QString p = programPath;
    p.replace(u'/', u'\\');
    if (const qsizetype nul = p.indexOf(QChar(0)); nul >= 0) {
        result.failure = nameNotAllowed(p, nul);
        return result;
    }
    if (p.isEmpty()) {
        result.failure = {ErrorNumber::PathNotFound, Found::EmptyPath};
        return result;
    }
    if (p.startsWith(QLatin1String("\\\\"))) {
        result.failure = {ErrorNumber::DeviceUnavailable, Found::NetworkPath, p};
        return result;
    }

    QString base;
    QStringView rest;
    bool relative = false;
    if (p.size() >= 2 && p[1] == u':' && p[0].unicode() < 128 && p[0].isLetter()) {
        base = driveFolder(p[0].toUpper().unicode());
        rest = QStringView(p).mid(2);
    } else if (p.startsWith(u'\\')) {
        base = driveFolder(u'C');
        rest = QStringView(p).mid(1);
    } else {
        base = currentDirectory().value_or(QString());
        rest = QStringView(p);
        relative = true;
    }
    if (base.isEmpty()) {
        result.failure = noBaseFolder(p, relative);
        return result;
    }

    QStringList segments;
    for (QStringView seg : rest.split(u'\\', Qt::SkipEmptyParts)) {
        if (seg == u".")
            continue;
        if (seg == u"..") {
            if (!segments.isEmpty())
                segments.removeLast();
            continue;
        }
        QString name = seg.toString();
        if (create) {
            for (QChar c : name) {
                if (isInvalidNameChar(c)) {
                    result.failure = nameNotAllowed(p, seg.data() - p.constData());
                    return result;
                }
            }
            const qsizetype size = name.size();
            name = stripTrailingSpacesAndDots(name);
            result.renamed = result.renamed || name.size() != size;
            if (name.isEmpty())
                continue;
        }
        segments.append(name);
    }

    result.isRoot = !relative && segments.isEmpty();
    // A drive whose folder is missing is a missing drive: its root is never
    // made, nor anything below it. Creation never makes the root, so the
    // parents it tries below a missing one fail as a missing path without
    // this look.
    if (!relative && result.isRoot && base != u'/' && !isFolderOnHost(base)) {
        result.failure = {ErrorNumber::PathNotFound, Found::DriveFolderMissing, driveOf(p)};
        result.isRoot = false;
        return result;
    }
    QString host = base;
    for (const QString& s : segments) {
        if (!host.endsWith(u'/'))
            host += u'/';
        host += s;
    }
    result.path = QFile::encodeName(host);
    result.rootSize = QFile::encodeName(base).size() - (base.endsWith(u'/') ? 1 : 0);
    return result;
}

QByteArray hostPathOrThrow(const QString& programPath, PathPurpose purpose)
{
    HostPath h = toHostPath(programPath, purpose);
    if (h.failure)
        throw FsError(std::move(*h.failure));
    return h.path;
}

QString fromHostPath(const QString& hostPath)
{
    QString abs = hostPath;
    if (!abs.startsWith(u'/')) {
        const std::optional<QString> cwd = currentDirectory();
        if (!cwd)
            return QString();
        abs = *cwd + u'/' + abs;
    }
    abs = QDir::cleanPath(abs);
    if (abs.contains(u'\\'))
        return QString();
    // The drive whose folder is the longest one holding the path; on a tie
    // the first letter. An unmapped C: whose home is "/" claims nothing.
    char16_t best = 0;
    QString bestFolder;
    for (char16_t letter = u'A'; letter <= u'Z'; ++letter) {
        const std::optional<QString> mapped = mappedDriveFolder(letter);
        QString folder;
        if (mapped)
            folder = *mapped;
        else if (letter == u'C' && userHome() != u'/')
            folder = userHome();
        else if (letter == u'Z')
            folder = QStringLiteral("/");
        if (folder.isEmpty() || (best && folder.size() <= bestFolder.size()))
            continue;
        if (abs == folder || folder == u'/' || abs.startsWith(folder + u'/')) {
            best = letter;
            bestFolder = folder;
        }
    }
    if (!best)
        return QString();
    QString rest = abs.mid(bestFolder.size());
    if (rest.startsWith(u'/'))
        rest.remove(0, 1);
    rest.replace(u'/', u'\\');
    return QChar(best) + QLatin1String(":\\") + rest;
}

bool isDriveRoot(const QString& programPath)
{
    const HostPath h = toHostPath(programPath);
    return !h.failure && h.isRoot;
}

} // namespace Platform
