#include "platform/run_journal.h"

#include "platform/host_name.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdio>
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
    qsizetype plain = 0; // where the run of bytes taken as they are starts
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char c = path[i];
        const char* code = c == '%' ? "%25" : c == '\n' ? "%0A" : c == '\r' ? "%0D" : nullptr;
        if (!code)
            continue;
        out.append(path.sliced(plain, i - plain));
        out.append(code);
        plain = i + 1;
    }
    out.append(path.sliced(plain));
}

std::optional<QByteArray> unescaped(const QByteArray& text)
{
    if (!text.contains('%'))
        return text;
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
    for (qsizetype start = 1; start <= path.size();) {
        qsizetype end = path.indexOf('/', start);
        if (end < 0)
            end = path.size();
        const QByteArrayView part = QByteArrayView(path).sliced(start, end - start);
        if (part.isEmpty() || part == "." || part == "..")
            return false;
        start = end + 1;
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

namespace {

std::atomic<quint64> g_runs{0};

// The drive's folder this thread resolved last, and for which run: the
// folders of a run are nearly all on one drive.
struct RealRoot {
    quint64 run = 0;
    QByteArray root;
    QByteArray real;
};
thread_local RealRoot t_realRoot;

} // namespace

RunJournal::RunJournal(const UserFolders& user)
    : m_run(++g_runs), m_folder(stateFolder(user)), m_started(QDateTime::currentDateTimeUtc())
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
    flush();
    if (m_fd >= 0)
        ::close(m_fd);
}

void RunJournal::writeInTime()
{
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            if (m_wake.wait_for(lock, kFlushAfter, [this] { return m_stop; }))
                return;
        }
        write(takePending());
    }
}

void RunJournal::folderMade(QByteArrayView hostPath, qsizetype rootSize, quint64 device,
                            quint64 node)
{
    if (!opened())
        return;
    const QByteArray record = journalRecord({withoutLinks(hostPath, rootSize), device, node});
    Slot& slot = slotOfThisThread();
    QByteArray full;
    {
        const std::lock_guard lock(slot.mutex);
        slot.records += record;
        if (slot.records.size() >= kBatchBytes)
            full.swap(slot.records);
    }
    write(full);
}

bool RunJournal::opened()
{
    std::call_once(m_openOnce, [this] {
        const std::lock_guard lock(m_mutex);
        if (!openFile())
            m_broken = true;
    });
    return !m_broken.load(std::memory_order_relaxed);
}

RunJournal::Slot& RunJournal::slotOfThisThread()
{
    // Which slot this thread appends to, in which run.
    thread_local quint64 run = 0;
    thread_local Slot* slot = nullptr;
    if (run != m_run) {
        auto fresh = std::make_unique<Slot>();
        slot = fresh.get();
        run = m_run;
        const std::lock_guard lock(m_mutex);
        m_slots.push_back(std::move(fresh));
    }
    return *slot;
}

QByteArray RunJournal::takePending()
{
    const std::lock_guard lock(m_mutex);
    QByteArray records;
    for (const std::unique_ptr<Slot>& slot : m_slots) {
        const std::lock_guard slotLock(slot->mutex);
        records += slot->records;
        slot->records.clear();
    }
    return records;
}

void RunJournal::flush()
{
    write(takePending());
}

void RunJournal::write(const QByteArray& records)
{
    if (records.isEmpty())
        return;
    int err = 0;
    {
        const std::lock_guard lock(m_writeMutex);
        if (m_fd < 0 || writeAll(m_fd, records))
            return;
        err = errno;
        ::close(m_fd.exchange(-1));
    }
    m_broken = true;
    const std::lock_guard lock(m_mutex);
    m_problem = m_file + QStringLiteral(": ") + errnoText(err);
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
    // Two runs of one process can start in the same millisecond: the run's
    // number keeps their names apart, and in order.
    const QString name = QStringLiteral("run-%1-%2-%3.journal")
                             .arg(m_started.toMSecsSinceEpoch(), 16, 10, QChar(u'0'))
                             .arg(::getpid())
                             .arg(m_run, 12, 10, QChar(u'0'));
    const QByteArray path = folder + '/' + QFile::encodeName(name);
    int fd = -1;
    if (makePrivateFolder(folder))
        fd = ::open(path.constData(),
                    O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 || !writeAll(fd, journalHeader(m_started))) {
        m_problem = m_folder + QStringLiteral(": ") + errnoText(errno);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    m_fd = fd;
    m_file = decodeHostName(path.constData());
    // The runs before this one can no longer be undone: this is the last.
    for (const QString& older : QDir(m_folder).entryList({kPattern}, QDir::Files, QDir::Name)) {
        if (older < name)
            ::unlink(QFile::encodeName(m_folder + u'/' + older).constData());
    }
    return true;
}

QByteArray RunJournal::withoutLinks(QByteArrayView hostPath, qsizetype rootSize) const
{
    // Only the drive's folder is resolved: below it, the path is the one the
    // run made, and undoing never follows a link there.
    if (rootSize <= 0)
        return hostPath.toByteArray();
    RealRoot& known = t_realRoot;
    const QByteArrayView root = hostPath.first(rootSize);
    if (known.run != m_run || QByteArrayView(known.root) != root) {
        known.run = m_run;
        known.root = root.toByteArray();
        char* real = ::realpath(known.root.constData(), nullptr);
        known.real = real ? QByteArray(real) : known.root;
        std::free(real);
    }
    QByteArray path;
    path.reserve(known.real.size() + hostPath.size() - rootSize);
    path.append(known.real);
    path.append(hostPath.sliced(rootSize));
    return path;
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
