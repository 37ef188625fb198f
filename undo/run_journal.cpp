#include "undo/run_journal.h"

#include "platform/host_name.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

namespace Undo {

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

std::optional<QByteArray> unescaped(QByteArrayView text)
{
    if (!text.contains('%'))
        return text.toByteArray();
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        const QByteArrayView code = text.sliced(i, std::min<qsizetype>(3, text.size() - i));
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

std::optional<MadeFolder> parseRecord(QByteArrayView line)
{
    if (line.size() < 9 || line[8] != ' ')
        return std::nullopt;
    bool ok = false;
    const quint32 check = line.first(8).toUInt(&ok, 16);
    const QByteArrayView body = line.sliced(9);
    if (!ok || check != fnv1a(body))
        return std::nullopt;
    const qsizetype afterDevice = body.indexOf(' ');
    const qsizetype afterNode = body.indexOf(' ', afterDevice + 1);
    if (afterDevice <= 0 || afterNode <= afterDevice + 1)
        return std::nullopt;
    MadeFolder folder;
    bool deviceOk = false;
    bool nodeOk = false;
    folder.device = body.first(afterDevice).toULongLong(&deviceOk, 16);
    folder.node =
        body.sliced(afterDevice + 1, afterNode - afterDevice - 1).toULongLong(&nodeOk, 16);
    std::optional<QByteArray> path = unescaped(body.sliced(afterNode + 1));
    if (!deviceOk || !nodeOk || !path || !isPlainAbsolute(*path))
        return std::nullopt;
    folder.hostPath = std::move(*path);
    return folder;
}

template <typename T> void appendRaw(QByteArray& out, T value)
{
    out.append(reinterpret_cast<const char*>(&value), qsizetype(sizeof value));
}

template <typename T> T takeRaw(QByteArrayView& in)
{
    T value;
    std::memcpy(&value, in.data(), sizeof value);
    in = in.sliced(sizeof value);
    return value;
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

// One record; the path is `head` followed by `tail`.
void appendRecord(QByteArray& out, QByteArrayView head, QByteArrayView tail, quint64 device,
                  quint64 node)
{
    const qsizetype start = out.size();
    out += "00000000 "; // the check, filled in once the rest is there
    out += QByteArray::number(device, 16);
    out += ' ';
    out += QByteArray::number(node, 16);
    out += ' ';
    appendEscaped(out, head);
    appendEscaped(out, tail);
    const quint32 check = fnv1a(QByteArrayView(out).sliced(start + 9));
    const QByteArray hex = QByteArray::number(check, 16).rightJustified(8, '0');
    std::memcpy(out.data() + start, hex.constData(), 8);
    out += '\n';
}

std::atomic<quint64> g_runs{0};

} // namespace

QByteArray journalHeader(const QDateTime& started)
{
    return kMagic + QByteArray::number(started.toMSecsSinceEpoch()) + '\n';
}

QByteArray journalRecord(const MadeFolder& folder)
{
    QByteArray record;
    appendRecord(record, folder.hostPath, {}, folder.device, folder.node);
    return record;
}

RunJournal::RunJournal(const Platform::UserFolders& user)
    : m_run(++g_runs), m_folder(Platform::stateFolder(user)),
      m_started(QDateTime::currentDateTimeUtc())
{
    m_writer = std::thread([this] { writeInTime(); });
}

RunJournal::~RunJournal()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    // What is left is recorded here at once, not after the writer woke (on a
    // busy machine that alone can take a millisecond): it sees the stop and
    // ends without a round of its own.
    flush();
    m_writer.join();
}

void RunJournal::writeInTime()
{
    auto wait = kRecordEvery;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait_for(lock, wait, [this] { return m_stop; });
            if (m_stop)
                return;
        }
        // While folders come, the rounds are short, so that few are left
        // for the end of the run; with none, the longest wait allowed.
        wait = record() ? kRecordEvery : kFlushAfter;
    }
}

void RunJournal::folderMade(QByteArrayView hostPath, qsizetype rootSize)
{
    bool full = false;
    {
        const std::lock_guard lock(m_waitingMutex);
        if (m_broken)
            return;
        appendRaw(m_waiting, rootSize);
        appendRaw(m_waiting, hostPath.size());
        m_waiting.append(hostPath.data(), hostPath.size());
        m_waiting.append('\0');
        full = m_waiting.size() > kMostWaiting;
    }
    // The journal's thread has fallen far behind: the maker records.
    if (full)
        record();
}

void RunJournal::flush()
{
    record();
}

bool RunJournal::record()
{
    const std::lock_guard lock(m_writeMutex);
    {
        const std::lock_guard waiting(m_waitingMutex);
        std::swap(m_waiting, m_taking);
    }
    if (m_taking.isEmpty())
        return false;
    if (opened()) {
        removeOlderRuns();
        appendRecords(m_taking);
        write(m_records);
    }
    m_records.resize(0);
    m_taking.resize(0);
    return true;
}

void RunJournal::fail(Platform::FsFailure failure)
{
    {
        const std::lock_guard waiting(m_waitingMutex);
        m_broken = true;
        m_waiting = QByteArray();
    }
    const std::lock_guard lock(m_mutex);
    if (!m_problem)
        m_problem = std::move(failure);
}

void RunJournal::write(const QByteArray& records)
{
    if (records.isEmpty() || !m_out.isOpen())
        return;
    if (const int err = m_out.append(records))
        fail(Platform::FsFailure::fromErrno(Platform::FsOperation::OpenFile, err, file()));
}

std::optional<Platform::FsFailure> RunJournal::problem() const
{
    const std::lock_guard lock(m_mutex);
    return m_problem;
}

QString RunJournal::file() const
{
    const std::lock_guard lock(m_mutex);
    return m_file;
}

bool RunJournal::opened()
{
    if (m_triedOpen)
        return m_out.isOpen();
    m_triedOpen = true;
    if (m_folder.isEmpty()) {
        fail({Platform::ErrorNumber::PathNotFound, Platform::Found::NoHomeFolder,
              QStringLiteral("there is no home folder to keep it in")});
        return false;
    }
    const QByteArray folder = QFile::encodeName(m_folder);
    // Two runs of one process can start in the same millisecond: the run's
    // number keeps their names apart, and in order.
    const QString name = QStringLiteral("run-%1-%2-%3.journal")
                             .arg(m_started.toMSecsSinceEpoch(), 16, 10, QChar(u'0'))
                             .arg(QCoreApplication::applicationPid())
                             .arg(m_run, 12, 10, QChar(u'0'));
    const QByteArray path = folder + '/' + QFile::encodeName(name);
    int err = Platform::makePrivateFolder(folder);
    if (err == 0)
        err = m_out.create(path);
    if (err == 0)
        err = m_out.append(journalHeader(m_started));
    if (err != 0) {
        m_out.close();
        fail(Platform::FsFailure::fromErrno(Platform::FsOperation::FolderPath, err, m_folder));
        return false;
    }
    {
        const std::lock_guard lock(m_mutex);
        m_file = Platform::decodeHostName(path);
    }
    m_name = name;
    return true;
}

void RunJournal::removeOlderRuns()
{
    // Once the first records are written, the runs before this one can no
    // longer be undone: this is the last.
    if (m_name.isEmpty())
        return;
    for (const QString& older : QDir(m_folder).entryList({kPattern}, QDir::Files, QDir::Name)) {
        if (older < m_name)
            Platform::removeFile(QFile::encodeName(m_folder + u'/' + older));
    }
    m_name.clear();
}

void RunJournal::appendRecords(QByteArrayView made)
{
    while (!made.isEmpty()) {
        const auto rootSize = takeRaw<qsizetype>(made);
        const auto size = takeRaw<qsizetype>(made);
        const QByteArrayView host = made.first(size);
        made = made.sliced(size + 1);
        // Only the drive's folder is resolved: below it, the path is the one
        // the run made, and undoing never follows a link there. The look-up
        // starts from the drive's folder, held open, rather than walking its
        // whole path again for every folder.
        std::optional<Platform::FolderIdentity> id;
        QByteArrayView head = host;
        QByteArrayView tail;
        if (rootSize > 0) {
            if (QByteArrayView(m_root.path()) != host.first(rootSize))
                m_root.hold(host.first(rootSize));
            head = m_root.realPath();
            tail = host.sliced(rootSize);
            id = m_root.folderBelow(QByteArrayView(tail.data(), tail.size()));
        } else {
            id = Platform::folderIdentity(host.data());
        }
        if (id)
            appendRecord(m_records, head, tail, id->device, id->node);
    }
}

std::optional<LastRun> readLastRun(const Platform::UserFolders& user)
{
    const QString folder = Platform::stateFolder(user);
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
    const QByteArrayView all(data);
    for (qsizetype start = 0, i = 0; start < all.size(); ++i) {
        qsizetype end = all.indexOf('\n', start);
        if (end < 0)
            end = all.size();
        const QByteArrayView line = all.sliced(start, end - start);
        start = end + 1;
        if (i == 0 && line.startsWith(kMagic)) {
            bool ok = false;
            const qint64 ms = line.sliced(qsizetype(sizeof kMagic) - 1).toLongLong(&ok);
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

std::optional<Platform::FsFailure> forgetRun(const LastRun& run)
{
    const int err = Platform::removeFile(QFile::encodeName(run.file));
    if (err == 0 || err == ENOENT)
        return std::nullopt;
    return Platform::FsFailure::fromErrno(Platform::FsOperation::OpenFile, err, run.file);
}

std::optional<Platform::FsFailure> keepOnly(const LastRun& run,
                                            const std::vector<MadeFolder>& folders)
{
    // A damaged first line stays unreadable, so the question names no date.
    QByteArray text =
        run.started.isValid() ? journalHeader(run.started) : QByteArray(kMagic) + "?\n";
    for (const MadeFolder& folder : folders)
        appendRecord(text, folder.hostPath, {}, folder.device, folder.node);
    // Put in place whole: a crash meanwhile keeps the old record, which names
    // every folder still left.
    const int err = Platform::replaceFile(QFile::encodeName(run.file), text);
    if (err == 0)
        return std::nullopt;
    return Platform::FsFailure::fromErrno(Platform::FsOperation::OpenFile, err, run.file);
}

} // namespace Undo
