#include "platform/host_paths.h"

#include "platform/fs_error.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cstring>
#include <sys/stat.h>

namespace Platform {

namespace {

constexpr bool isInvalidNameChar(QChar c)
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
FsFailure noBaseFolder(const Environment& env, const QString& p, bool relative)
{
    if (relative)
        return {ErrorNumber::PathNotFound, Found::NoCurrentFolder, p};
    const QString drive = driveOf(p);
    return {ErrorNumber::PathNotFound, missingDrive(env, drive[0].unicode()), drive};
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
    if (p.size() >= 2 && p[0] == u'\\' && p[1] == u'\\')
        return FsFailure{ErrorNumber::DeviceUnavailable, Found::NetworkPath, p};
    return std::nullopt;
}

// Where a path starts: the host folder of its drive (or the current folder),
// as text and as host bytes, and the rest below it. `base` is "" where there
// is none.
struct Start {
    const QString& base;
    const QByteArray& encoded;
    QStringView rest;
    char16_t drive = 0; // 0 for a relative path
};

Start startOf(const Environment& env, const QString& p)
{
    static const QString none;
    if (p.size() >= 2 && p[1] == u':' && p[0].unicode() < 128 && p[0].isLetter()) {
        const char16_t letter = p[0].unicode();
        const char16_t upper = letter >= u'a' ? char16_t(letter - (u'a' - u'A')) : letter;
        return {env.driveFolder(upper), env.encodedDriveFolder(upper), QStringView(p).mid(2),
                upper};
    }
    if (p.startsWith(u'\\'))
        return {env.driveFolder(u'C'), env.encodedDriveFolder(u'C'), QStringView(p).mid(1), u'C'};
    return {env.currentFolder() ? *env.currentFolder() : none, env.encodedCurrentFolder(),
            QStringView(p), 0};
}

// The host path: the start's folder and the names below it, `.` and `..`
// resolved on the text, so they never climb above it; for creation refused
// or trimmed as Windows does. Built as bytes in one pass into a buffer sized
// once, as every line of a run comes through here.
struct Joined {
    QByteArray host;
    bool hasNames = false;
    qsizetype rootSize = 0;           // the start's folder on the host, without a closing "/"
    std::optional<FsFailure> failure; // a name is refused
};

qsizetype nameEnd(QStringView rest, qsizetype from)
{
    while (from < rest.size() && rest[from] != u'\\')
        ++from;
    return from;
}

// The ASCII characters a name holds as they are: not a backslash, nor one
// the host cannot hold.
constexpr std::array<bool, 0x80> kPlainByte = [] {
    std::array<bool, 0x80> plain{};
    for (char16_t c = 0; c < 0x80; ++c)
        plain[c] = c != u'\\' && !isInvalidNameChar(QChar(c));
    return plain;
}();

// Copies a few bytes, a word at a time. The drive's folder is copied into
// every line's path; profiles of runs on our benchmark machine put about
// 0.1 us a line on the library's copy there, many times what it should
// cost, and this loop took it away. It holds the figure "create when all
// 100,000 exist vs bare_exists" of bench/compare.sh: with memcpy() the run
// took 1.03 times as long (40 interleaved rounds, 14 Dec 2026).
void copyBytes(char* to, const char* from, qsizetype size)
{
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        std::memcpy(&word, from + i, 8);
        std::memcpy(to + i, &word, 8);
    }
    for (; i < size; ++i)
        to[i] = from[i];
}

class HostBytes {
public:
    // Room for the base and for `units` UTF-16 units of names: three bytes
    // at most for each, and a separator before each name.
    HostBytes(QByteArray& host, const QByteArray& base, qsizetype units) : m_host(host)
    {
        m_host = QByteArray(base.size() + 4 * units + 1, Qt::Uninitialized);
        m_data = m_host.data();
        copyBytes(m_data, base.constData(), base.size());
        m_size = base.size();
    }
    qsizetype size() const { return m_size; }
    void truncate(qsizetype size) { m_size = size; }
    void separate()
    {
        if (m_size == 0 || m_data[m_size - 1] != '/')
            m_data[m_size++] = '/';
    }
    // Writes the bytes of the name that starts at `from` in `rest`, up to
    // the next backslash or the end, and answers where it ends. Plain ASCII
    // names, nearly all, go byte by byte in the same pass that finds their
    // end and, when `refuse` is set, a character the host cannot hold:
    // `bad` is then where it is in `rest`.
    qsizetype putName(QStringView rest, qsizetype from, bool refuse, qsizetype& bad)
    {
        char* const out = m_data + m_size;
        qsizetype i = from;
        for (; i < rest.size(); ++i) {
            const char16_t c = rest[i].unicode();
            if (c < 0x80 && kPlainByte[c]) {
                out[i - from] = char(c);
                continue;
            }
            if (c == u'\\')
                break;
            if (c >= 0x80)
                return putEncoded(rest, from, refuse, bad);
            if (refuse) {
                bad = i;
                return nameEnd(rest, i);
            }
            out[i - from] = char(c);
        }
        m_size += i - from;
        return i;
    }
    QByteArrayView since(qsizetype from) const { return {m_data + from, m_size - from}; }
    // Drops the spaces and dots that end the bytes back to `from`, as
    // Windows drops them from a name it creates; they are ASCII, and end
    // the bytes as they end the name.
    void dropTrailingSpacesAndDots(qsizetype from)
    {
        while (m_size > from && (m_data[m_size - 1] == ' ' || m_data[m_size - 1] == '.'))
            --m_size;
    }
    void finish() { m_host.truncate(m_size); }

private:
    qsizetype putEncoded(QStringView rest, qsizetype from, bool refuse, qsizetype& bad)
    {
        const qsizetype end = nameEnd(rest, from);
        const QStringView name = rest.sliced(from, end - from);
        if (refuse) {
            const auto found = std::find_if(name.cbegin(), name.cend(), isInvalidNameChar);
            if (found != name.cend()) {
                bad = from + (found - name.cbegin());
                return end;
            }
        }
        const QByteArray encoded = QFile::encodeName(name.toString());
        std::memcpy(m_data + m_size, encoded.constData(), size_t(encoded.size()));
        m_size += encoded.size();
        return end;
    }

    QByteArray& m_host;
    char* m_data = nullptr;
    qsizetype m_size = 0;
};

Joined joinNames(const QString& p, const Start& start, bool create)
{
    Joined out;
    const QStringView rest = start.rest;
    const QByteArray& base = start.encoded;
    out.rootSize = base.size() - (base.endsWith('/') ? 1 : 0);
    HostBytes host(out.host, base, rest.size());
    // Where each name's separator starts, for ".." to take it away again.
    QVarLengthArray<qsizetype, 32> names;
    for (qsizetype from = 0; from <= rest.size();) {
        const qsizetype separator = host.size();
        host.separate();
        const qsizetype nameStart = host.size();
        qsizetype bad = -1;
        const qsizetype end = host.putName(rest, from, create, bad);
        if (bad >= 0) {
            out.failure = nameNotAllowed(p, rest.data() + bad - p.constData());
            return out;
        }
        from = end + 1;
        // A name's bytes are "." or ".." only when the name is.
        const QByteArrayView name = host.since(nameStart);
        const bool dot = name.size() == 1 && name[0] == '.';
        const bool dotDot = name.size() == 2 && name[0] == '.' && name[1] == '.';
        if (name.isEmpty() || dot) {
            host.truncate(separator);
            continue;
        }
        if (dotDot) {
            host.truncate(separator);
            if (!names.isEmpty()) {
                host.truncate(names.back());
                names.removeLast();
            }
            continue;
        }
        if (create) {
            host.dropTrailingSpacesAndDots(nameStart);
            if (host.size() == nameStart) {
                host.truncate(separator);
                continue;
            }
        }
        names.push_back(separator);
    }
    host.finish();
    out.hasNames = !names.isEmpty();
    return out;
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

Found missingDrive(const Environment& env, char16_t letter)
{
    const char16_t upper = QChar(letter).toUpper().unicode();
    if (upper == u'C' && !env.drives().mappedFolder(u'C'))
        return Found::NoHomeFolder;
    return env.driveFolder(upper).isEmpty() ? Found::DriveNotMapped : Found::DriveFolderMissing;
}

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
    const bool relative = start.drive == 0;
    if (start.base.isEmpty()) {
        result.failure = noBaseFolder(env, p, relative);
        return result;
    }
    Joined joined = joinNames(p, start, purpose == PathPurpose::Create);
    result.failure = std::move(joined.failure);
    if (result.failure)
        return result;

    result.drive = start.drive;
    result.isRoot = !relative && !joined.hasNames;
    // A drive whose folder is missing is a missing drive: its root is never
    // made, nor anything below it; nor is the current folder once it is
    // gone. Creation never makes the folder it starts from, so the parents
    // it tries below a missing one fail as a missing path without this look.
    if (!joined.hasNames && start.base != u'/' && !isFolderOnHost(start.base)) {
        result.failure = relative ? FsFailure{ErrorNumber::PathNotFound, Found::NoCurrentFolder, p}
                                  : FsFailure{ErrorNumber::PathNotFound,
                                              missingDrive(env, start.drive), driveOf(p)};
        result.isRoot = false;
        return result;
    }
    result.path = std::move(joined.host);
    result.rootSize = joined.rootSize;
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
