#include "platform/host_paths.h"

#include "platform/fs_error.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <unistd.h>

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

QString currentDirectory()
{
    QByteArray buf(4096, '\0');
    while (::getcwd(buf.data(), size_t(buf.size())) == nullptr) {
        if (errno != ERANGE)
            return QStringLiteral("/");
        buf.resize(buf.size() * 2);
    }
    return QFile::decodeName(buf.constData());
}

} // namespace

QString homeFolder()
{
    QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty())
        home = QDir::homePath();
    while (home.size() > 1 && home.endsWith(u'/'))
        home.chop(1);
    return home;
}

HostPath toHostPath(const QString& programPath, PathPurpose purpose)
{
    HostPath result;
    const bool create = purpose == PathPurpose::Create;
    if (programPath.contains(QChar(0))) {
        result.error = ErrorNumber::BadFileName;
        return result;
    }
    QString p = programPath;
    p.replace(u'/', u'\\');
    if (p.isEmpty()) {
        result.error = ErrorNumber::PathNotFound;
        return result;
    }
    if (p.startsWith(QLatin1String("\\\\"))) {
        result.error = ErrorNumber::DeviceUnavailable;
        return result;
    }

    QString base;
    QStringView rest;
    bool relative = false;
    if (p.size() >= 2 && p[1] == u':' && p[0].unicode() < 128 && p[0].isLetter()) {
        const char16_t drive = p[0].toUpper().unicode();
        if (drive == u'C') {
            base = homeFolder();
        } else if (drive == u'Z') {
            base = QStringLiteral("/");
        } else {
            result.error = ErrorNumber::PathNotFound;
            return result;
        }
        rest = QStringView(p).mid(2);
    } else if (p.startsWith(u'\\')) {
        base = homeFolder();
        rest = QStringView(p).mid(1);
    } else {
        base = currentDirectory();
        rest = QStringView(p);
        relative = true;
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
                    result.error = ErrorNumber::BadFileName;
                    return result;
                }
            }
            name = stripTrailingSpacesAndDots(name);
            if (name.isEmpty())
                continue;
        }
        segments.append(name);
    }

    result.isRoot = !relative && segments.isEmpty();
    QString host = base;
    for (const QString& s : segments) {
        if (!host.endsWith(u'/'))
            host += u'/';
        host += s;
    }
    result.path = QFile::encodeName(host);
    return result;
}

QByteArray hostPathOrThrow(const QString& programPath, PathPurpose purpose)
{
    HostPath h = toHostPath(programPath, purpose);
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

QString fromHostPath(const QString& hostPath)
{
    QString abs = hostPath;
    if (!abs.startsWith(u'/'))
        abs = currentDirectory() + u'/' + abs;
    abs = QDir::cleanPath(abs);
    if (abs.contains(u'\\'))
        return QString();
    const QString home = homeFolder();
    QString rest;
    QString drive;
    if (home != QLatin1String("/") && (abs == home || abs.startsWith(home + u'/'))) {
        drive = QStringLiteral("C:\\");
        rest = abs.mid(home.size() + 1);
    } else {
        drive = QStringLiteral("Z:\\");
        rest = abs.mid(1);
    }
    rest.replace(u'/', u'\\');
    return drive + rest;
}

bool isDriveRoot(const QString& programPath)
{
    const HostPath h = toHostPath(programPath);
    return h.error == 0 && h.isRoot;
}

} // namespace Platform
