#include "platform/run_journal.h"

#include "platform/host_name.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

// "brimwell-journal 1 <ms since 1970, UTC>", then one record a line:
// "<check> <device> <node> <path>", numbers in hex, the check an FNV-1a hash
// of what follows it, "%" and line breaks in the path as %25, %0A and %0D.
constexpr char kMagic[] = "brimwell-journal 1 ";
const QString kPattern = QStringLiteral("run-*.journal");

quint32 fnv1a(QByteArrayView bytes)
{
    quint32 h = 2166136261u;
    for (const char c : bytes)
        h = (h ^ quint8(c)) * 16777619u;
    return h;
}

void appendEscaped(QByteArray& out, QByteArrayView path)
{
    for (const char c : path) {
        if (c == '%')
            out += "%25";
        else if (c == '\n')
            out += "%0A";
        else if (c == '\r')
            out += "%0D";
        else
            out += c;
    }
}

std::optional<QByteArray> unescaped(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        const QByteArray code = text.mid(i, 3);
        if (code == "%25")
            out += '%';
        else if (code == "%0A")
            out += '\n';
        else if (code == "%0D")
            out += '\r';
        else
            return std::nullopt;
        i += 2;
    }
    return out;
}

// An absolute path of plain names: no empty, "." or ".." part that a walk
// from the root would take anywhere else.
bool isPlainAbsolute(const QByteArray& path)
{
    if (!path.startsWith('/') || path.size() < 2 || path.contains('\0'))
        return false;
    for (const QByteArray& part : path.mid(1).split('/')) {
        if (part.isEmpty() || part == "." || part == "..")
            return false;
    }
    return true;
}

std::optional<MadeFolder> parseRecord(const QByteArray& line)
{
    const qsizetype space = line.indexOf(' ');
    if (space != 8)
        return std::nullopt;
    bool ok = false;
    const quint32 check = line.left(8).toUInt(&ok, 16);
    const QByteArray body = line.mid(9);
    if (!ok || check != fnv1a(body))
        return std::nullopt;
    const qsizetype afterDevice = body.indexOf(' ');
    const qsizetype afterNode = body.indexOf(' ', afterDevice + 1);
    if (afterDevice <= 0 || afterNode <= afterDevice + 1)
        return std::nullopt;
    MadeFolder folder;
    bool deviceOk = false;
    bool nodeOk = false;
    folder.device = body.left(afterDevice).toULongLong(&deviceOk, 16);
    folder.node = body.mid(afterDevice + 1, afterNode - afterDevice - 1).toULongLong(&nodeOk, 16);
    std::optional<QByteArray> path = unescaped(body.mid(afterNode + 1));
    if (!deviceOk || !nodeOk || !path || !isPlainAbsolute(*path))
        return std::nullopt;
    folder.hostPath = std::move(*path);
    return folder;
}

// Makes the folder and the missing ones above it, for the user alone.
bool makePrivateFolder(const QByteArray& folder)
{
    for (qsizetype slash = folder.indexOf('/', 1); slash != -1;
         slash = folder.indexOf('/', slash + 1)) {
        if (::mkdir(folder.left(slash).constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return ::mkdir(folder.constData(), 0700) == 0 || errno == EEXIST;
}

bool writeAll(int fd, QByteArrayView bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

QString errnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

} // namespace

QByteArray journalHeader(const QDateTime& started)
{
    return kMagic + QByteArray::number(started.toMSecsSinceEpoch()) + '\n';
}

QByteArray journalRecord(const MadeFolder& folder)
{
    QByteArray body =
        QByteArray::number(folder.device, 16) + ' ' + QByteArray::number(folder.node, 16) + ' ';
    appendEscaped(body, folder.hostPath);
    return QByteArray::number(fnv1a(body), 16).rightJustified(8, '0') + ' ' + body + '\n';
}

RunJournal::RunJournal(const UserFolders& user)
    : m_folder(stateFolder(user)), m_started(QDateTime::currentDateTimeUtc())
{
    if (Fs::madeFolderSink())
        return;
    Fs::setMadeFolderSink(this);
    m_installed = true;
    m_writer = std::thread([this] { writeInTime(); });
}

RunJournal::~RunJournal()
{
    if (!m_installed)
        return;
    Fs::setMadeFolderSink(nullptr);
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_writer.join();
    const std::lock_guard lock(m_mutex);
    writePending();
    if (m_fd >= 0)
        ::close(m_fd);
}

void RunJournal::writeInTime()
{
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        m_wake.wait_for(lock, kFlushAfter);
        writePending();
    }
}

void RunJournal::folderMade(QByteArrayView hostPath, qsizetype rootSize, quint64 device,
                            quint64 node)
{
    const std::lock_guard lock(m_mutex);
    if (!m_problem.isEmpty() || (m_fd < 0 && !openFile()))
        return;
    m_pending += journalRecord({withoutLinks(hostPath, rootSize), device, node});
    if (m_pending.size() >= kBatchBytes)
        writePending();
}

void RunJournal::flush()
{
    const std::lock_guard lock(m_mutex);
    writePending();
}

QString RunJournal::problem() const
{
    const std::lock_guard lock(m_mutex);
    return m_problem;
}

QString RunJournal::file() const
{
    const std::lock_guard lock(m_mutex);
    return m_file;
}

bool RunJournal::openFile()
{
    if (m_folder.isEmpty()) {
        m_problem = QStringLiteral("there is no home folder to keep it in");
        return false;
    }
    const QByteArray folder = QFile::encodeName(m_folder);
    const QString name = QStringLiteral("run-%1-%2.journal")
                             .arg(m_started.toMSecsSinceEpoch(), 16, 10, QChar(u'0'))
                             .arg(::getpid());
    const QByteArray path = folder + '/' + QFile::encodeName(name);
    if (makePrivateFolder(folder))
        m_fd = ::open(path.constData(),
                      O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0 || !writeAll(m_fd, journalHeader(m_started))) {
        m_problem = m_folder + QStringLiteral(": ") + errnoText(errno);
        return false;
    }
    m_file = decodeHostName(path.constData());
    // The runs before this one can no longer be undone: this is the last.
    for (const QString& older : QDir(m_folder).entryList({kPattern}, QDir::Files, QDir::Name)) {
        if (older < name)
            ::unlink(QFile::encodeName(m_folder + u'/' + older).constData());
    }
    return true;
}

QByteArray RunJournal::withoutLinks(QByteArrayView hostPath, qsizetype rootSize)
{
    // Only the drive's folder is resolved (once a run): below it, the path is
    // the one the run made, and undoing never follows a link there.
    const QByteArray root = hostPath.first(rootSize).toByteArray();
    if (root.isEmpty())
        return hostPath.toByteArray();
    auto known = m_realRoots.constFind(root);
    if (known == m_realRoots.cend()) {
        char* real = ::realpath(root.constData(), nullptr);
        known = m_realRoots.insert(root, real ? QByteArray(real) : root);
        std::free(real);
    }
    QByteArray path = *known;
    path.append(hostPath.sliced(rootSize));
    return path;
}

void RunJournal::writePending()
{
    if (m_pending.isEmpty() || m_fd < 0)
        return;
    if (!writeAll(m_fd, m_pending)) {
        m_problem = m_file + QStringLiteral(": ") + errnoText(errno);
        ::close(m_fd);
        m_fd = -1;
    }
    m_pending.clear();
}

std::optional<LastRun> readLastRun(const UserFolders& user)
{
    const QString folder = stateFolder(user);
    if (folder.isEmpty())
        return std::nullopt;
    const QStringList journals = QDir(folder).entryList({kPattern}, QDir::Files, QDir::Name);
    if (journals.isEmpty())
        return std::nullopt;
    LastRun run;
    run.file = folder + u'/' + journals.last();
    QFile file(run.file);
    if (!file.open(QIODevice::ReadOnly))
        return run;
    const QByteArray data = file.readAll();
    const QList<QByteArray> lines = data.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        if (i == 0 && line.startsWith(kMagic)) {
            bool ok = false;
            const qint64 ms = line.mid(qsizetype(sizeof kMagic) - 1).toLongLong(&ok);
            if (ok)
                run.started = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
        } else if (std::optional<MadeFolder> folder = parseRecord(line)) {
            run.folders.push_back(std::move(*folder));
        } else if (!line.isEmpty() && i > 0) {
            ++run.unreadable;
        }
    }
    return run;
}

bool forgetRun(const LastRun& run, QString* problem)
{
    if (::unlink(QFile::encodeName(run.file).constData()) == 0 || errno == ENOENT)
        return true;
    if (problem)
        *problem = run.file + QStringLiteral(": ") + errnoText(errno);
    return false;
}

} // namespace Platform
