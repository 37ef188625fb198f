/*
 * Keeps a journal of the folders a run makes, so that a later run can list them and undo them.
 * While a RunJournal lives it is the process's made-folder sink: folderMade() buffers each path in
 * a slot of its own thread, and a writer thread collects all the slots, checks with lstat() that
 * each path is still a folder, and appends a checksummed line with its device and inode. The
 * writer wakes after every kWakeAfter records on a thread, or after kFlushAfter at most. The file
 * is opened on the first record, and opening it deletes older journals in the same folder.
 * readLastRun() parses the newest journal back, counting lines it cannot read, and forgetRun()
 * deletes it.
 */
#include "platform/run_journal.h"

#include "platform/host_name.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace Platform {

namespace {

// "brimwell-journal 1 <ms since 1970, UTC>", then one record a line:
// "<check> <device> <node> <path>", numbers in hex, the check an FNV-1a hash
// of what follows it, "%" and line breaks in the path as %25, %0A and %0D.
constexpr char kMagic[] = "brimwell-journal 1 ";
// Journal names begin with the start time padded to 16 digits, so sorting them by name puts
// earlier starts first.
const QString kPattern = QStringLiteral("run-*.journal");

quint32 fnv1a(QByteArrayView bytes)
{
    // The 32-bit FNV-1a offset basis and prime. The check is this hash of the body after the
    // space, so an edited or cut-off line fails to parse.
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
        // Only '%', LF and CR are coded, which keeps a record on one line and leaves '%' free to
        // start a code; for example, "a%b\nc" becomes "a%25b%0Ac".
        const char* code = c == '%' ? "%25" : c == '\n' ? "%0A" : c == '\r' ? "%0D" : nullptr;
        if (!code)
            continue;
        // Runs of plain bytes are copied as whole slices rather than byte by byte.
        out.append(path.sliced(plain, i - plain));
        out.append(code);
        plain = i + 1;
    }
    out.append(path.sliced(plain));
}

std::optional<QByteArray> unescaped(QByteArrayView text)
{
    // Text with no '%' is returned whole.
    if (!text.contains('%'))
        return text.toByteArray();
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Only the three codes that appendEscaped() writes are accepted; any other '%' sequence,
        // or one cut short at the end, rejects the whole path.
        const QByteArrayView code = text.sliced(i, std::min<qsizetype>(3, text.size() - i));
        if (code == "%25")
            out += '%';
        else if (code == "%0A")
            out += '\n';
        else if (code == "%0D")
            out += '\r';
        else
            return std::nullopt;
        // Skips the two code characters; the loop's ++i then moves past them.
        i += 2;
    }
    return out;
}

// An absolute path of plain names: no empty, "." or ".." part that a walk
// from the root would take anywhere else.
bool isPlainAbsolute(const QByteArray& path)
{
    // Refuses relative paths, a bare "/", and any path holding a NUL, which would end the C string
    // early at lstat() or unlink().
    if (!path.startsWith('/') || path.size() < 2 || path.contains('\0'))
        return false;
    // For example, "/a/b" passes, while "/a//b", "/a/./b" and "/a/" each give an empty or dot part
    // and fail.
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
    // The first eight characters are the hex check and the ninth is a space; shorter lines are not
    // records.
    if (line.size() < 9 || line[8] != ' ')
        return std::nullopt;
    bool ok = false;
    const quint32 check = line.first(8).toUInt(&ok, 16);
    const QByteArrayView body = line.sliced(9);
    // A check that does not match the hash of the body rejects the line before any field is read.
    if (!ok || check != fnv1a(body))
        return std::nullopt;
    const qsizetype afterDevice = body.indexOf(' ');
    const qsizetype afterNode = body.indexOf(' ', afterDevice + 1);
    // Device and node must both be non-empty. The path is everything after the second space, so
    // spaces inside it survive.
    if (afterDevice <= 0 || afterNode <= afterDevice + 1)
        return std::nullopt;
    MadeFolder folder;
    bool deviceOk = false;
    bool nodeOk = false;
    folder.device = body.first(afterDevice).toULongLong(&deviceOk, 16);
    folder.node =
        body.sliced(afterDevice + 1, afterNode - afterDevice - 1).toULongLong(&nodeOk, 16);
    std::optional<QByteArray> path = unescaped(body.sliced(afterNode + 1));
    // A hex field that fails to parse, a bad escape, or a path that is not plain and absolute
    // rejects the line.
    if (!deviceOk || !nodeOk || !path || !isPlainAbsolute(*path))
        return std::nullopt;
    folder.hostPath = std::move(*path);
    return folder;
}

// Makes the folder and the missing ones above it, for the user alone.
bool makePrivateFolder(const QByteArray& folder)
{
    // Makes each missing prefix with 0700; prefixes that already exist are passed over, whatever
    // their rights.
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
        // A short write goes on from where it stopped, and EINTR retries. A zero return counts as
        // failure so that the loop cannot spin.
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
    // strerror() text is in the locale's encoding, hence fromLocal8Bit().
    return QString::fromLocal8Bit(std::strerror(err));
}

} // namespace

QByteArray journalHeader(const QDateTime& started)
{
    // For example, a start at 1000 ms gives kMagic, then "1000", then a line break; readLastRun()
    // parses this back into started.
    return kMagic + QByteArray::number(started.toMSecsSinceEpoch()) + '\n';
}

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void appendHex(QByteArray& out, quint64 value, int width)
{
    // Sixteen hex digits cover any quint64. Digits are produced lowest first, padded with zeros up
    // to width, then copied out in reverse; for example, 0x2a with width 1 gives "2a".
    char digits[16];
    int n = 0;
    do {
        digits[n++] = kHexDigits[value & 0xf];
        value >>= 4;
    } while (value != 0);
    while (n < width)
        digits[n++] = '0';
    while (n > 0)
        out.append(digits[--n]);
}

// Formats in place: a run records a folder for every one it makes.
void appendRecord(QByteArray& out, QByteArrayView hostPath, quint64 device, quint64 node)
{
    // The check is written as eight placeholder zeros and overwritten once the body is known, so
    // the record is built straight into out.
    const qsizetype check = out.size();
    out.append("00000000 ");
    const qsizetype body = out.size();
    appendHex(out, device, 1);
    out.append(' ');
    appendHex(out, node, 1);
    out.append(' ');
    appendEscaped(out, hostPath);
    quint32 sum = fnv1a(QByteArrayView(out).sliced(body));
    // Fills the eight check characters from the last one backwards, lowest nibble first, giving
    // the hash as eight lowercase hex digits with leading zeros.
    for (qsizetype i = check + 7; i >= check; --i, sum >>= 4)
        out[i] = kHexDigits[sum & 0xf];
    out.append('\n');
}

// Numbers the journals within the process. It starts at 1, so a thread's stored run of 0 never
// matches a live journal.
std::atomic<quint64> g_runs{0};

template <typename T> void appendRaw(QByteArray& out, T value)
{
    // Native byte order and width: these buffers pass only between threads of one process and are
    // never written to the file.
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <typename T> T takeRaw(QByteArrayView& in)
{
    T value;
    // memcpy, because bytes inside a QByteArray need not be aligned for T.
    std::memcpy(&value, in.data(), sizeof value);
    in = in.sliced(sizeof value);
    return value;
}

} // namespace

QByteArray journalRecord(const MadeFolder& folder)
{
    QByteArray record;
    appendRecord(record, folder.hostPath, folder.device, folder.node);
    return record;
}

RunJournal::RunJournal(const UserFolders& user)
    : m_run(++g_runs), m_folder(stateFolder(user)), m_started(QDateTime::currentDateTimeUtc())
{
    // Only one journal is installed at a time. If a sink is already set, this one stays inert,
    // with no writer thread and no file.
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
    // The sink is unset first, so that later folder creation stops reporting here. Then the writer
    // is stopped and joined, and the final flush() collects what the slots still hold.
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
            // Wakes on stop, when a maker sets m_waiting, or after kFlushAfter at most, so records
            // reach the file within that time even when few arrive.
            m_wake.wait_for(lock, kFlushAfter, [this] { return m_stop || m_waiting.load(); });
            if (m_stop)
                return;
        }
        // Cleared before collecting, so a signal a maker raises during record() starts the next
        // round instead of being lost.
        m_waiting = false;
        record(nullptr);
    }
}

void RunJournal::folderMade(QByteArrayView hostPath, qsizetype rootSize)
{
    // The first record of the run opens the file. Once the journal could not be opened, or a write
    // has failed, records are dropped.
    if (!opened())
        return;
    Slot& slot = slotOfThisThread();
    QByteArray full;
    {
        const std::lock_guard lock(slot.mutex);
        // Each entry is rootSize, then the path's length, then the path bytes, with no padding;
        // appendRecords() reads them back in that order.
        appendRaw(slot.made, rootSize);
        appendRaw(slot.made, hostPath.size());
        slot.made.append(hostPath);
        // Every kWakeAfter-th record on this thread wakes the writer, unless a wake is already
        // pending.
        if (++slot.count % kWakeAfter == 0 && !m_waiting.exchange(true))
            m_wake.notify_one();
        // A slot that reaches kMostWaiting bytes is swapped out and written by this thread itself,
        // outside the slot lock, so a slot's buffer stays bounded when the writer falls behind.
        if (slot.made.size() >= kMostWaiting)
            full.swap(slot.made);
    }
    if (!full.isEmpty())
        record(&full);
}

bool RunJournal::opened()
{
    // call_once makes one thread open the file while any others wait; m_mutex guards m_problem,
    // which openFile() sets.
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
    // A thread whose stored run differs, including one used by an earlier journal, gets a new
    // slot. m_slots owns it, and the thread keeps only the raw pointer.
    if (run != m_run) {
        auto fresh = std::make_unique<Slot>();
        slot = fresh.get();
        run = m_run;
        const std::lock_guard lock(m_mutex);
        m_slots.push_back(std::move(fresh));
    }
    return *slot;
}

void RunJournal::record(const QByteArray* made)
{
    // m_writeMutex serialises m_records and the file across the writer thread, a maker with a full
    // slot, and flush().
    const std::lock_guard lock(m_writeMutex);
    if (made) {
        appendRecords(*made);
    } else {
        // Taken first, so that the makers never wait for the look-ups.
        std::vector<QByteArray> taken;
        {
            const std::lock_guard slotsLock(m_mutex);
            for (const std::unique_ptr<Slot>& slot : m_slots) {
                const std::lock_guard slotLock(slot->mutex);
                taken.push_back(std::exchange(slot->made, {}));
            }
        }
        for (const QByteArray& waiting : taken)
            appendRecords(waiting);
    }
    write(m_records);
    m_records.clear();
}

void RunJournal::flush()
{
    record(nullptr);
}

void RunJournal::write(const QByteArray& records)
{
    if (records.isEmpty() || m_fd < 0)
        return;
    // A failed write closes the file and marks the journal broken, so later records are dropped
    // and problem() names the file and the error.
    if (writeAll(m_fd, records))
        return;
    // errno is read before close(), which may change it.
    const int err = errno;
    ::close(m_fd.exchange(-1));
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
    // An empty folder means stateFolder() found no home folder.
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
    // For example, a start at 5 ms, pid 42 and run 3 give
    // "run-0000000000000005-42-000000000003.journal".
    const QByteArray path = folder + '/' + QFile::encodeName(name);
    int fd = -1;
    // O_EXCL together with O_NOFOLLOW makes the open fail if anything, a link included, already
    // has the name.
    if (makePrivateFolder(folder))
        fd = ::open(path.constData(),
                    O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 || !writeAll(fd, journalHeader(m_started))) {
        // errno here comes from whichever of mkdir, open or the header write failed; a failed
        // mkdir leaves fd at -1.
        m_problem = m_folder + QStringLiteral(": ") + errnoText(errno);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    m_fd = fd;
    m_file = decodeHostName(path.constData());
    // The runs before this one can no longer be undone: this is the last.
    for (const QString& older : QDir(m_folder).entryList({kPattern}, QDir::Files, QDir::Name)) {
        // Names compare as text, led by the padded start time, so journals begun earlier sort
        // lower and are removed; a failed unlink() is not looked at.
        if (older < name)
            ::unlink(QFile::encodeName(m_folder + u'/' + older).constData());
    }
    return true;
}

void RunJournal::appendRecords(QByteArrayView made)
{
    QByteArray path;
    while (!made.isEmpty()) {
        // Reads back the layout folderMade() wrote: the root size, the path size, then the path.
        const auto rootSize = takeRaw<qsizetype>(made);
        const auto size = takeRaw<qsizetype>(made);
        const QByteArrayView host = made.first(size);
        made = made.sliced(size);
        path.resize(0);
        path.append(host); // ended by a zero for lstat()
        struct stat st {};
        // The name is not followed: what the record names is the folder itself.
        if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        // Only the drive's folder is resolved: below it, the path is the one
        // the run made, and undoing never follows a link there.
        if (rootSize > 0) {
            path.resize(0);
            // For example, a root "/m/d" that resolves to "/r/d" turns "/m/d/x" into "/r/d/x";
            // device and node still come from lstat() of the path as made.
            path.append(realRoot(host.first(rootSize)));
            path.append(host.sliced(rootSize));
        }
        appendRecord(m_records, path, quint64(st.st_dev), quint64(st.st_ino));
    }
}

QByteArrayView RunJournal::realRoot(QByteArrayView root)
{
    // One resolved root is cached, so the same root again skips realpath(). If realpath() fails,
    // the root is kept as given.
    if (m_real.isEmpty() || QByteArrayView(m_root) != root) {
        m_root = root.toByteArray();
        char* real = ::realpath(m_root.constData(), nullptr);
        m_real = real ? QByteArray(real) : m_root;
        std::free(real);
    }
    return m_real;
}

std::optional<LastRun> readLastRun(const UserFolders& user)
{
    const QString folder = stateFolder(user);
    if (folder.isEmpty())
        return std::nullopt;
    // Name order puts the newest journal last.
    const QStringList journals = QDir(folder).entryList({kPattern}, QDir::Files, QDir::Name);
    if (journals.isEmpty())
        return std::nullopt;
    LastRun run;
    run.file = folder + u'/' + journals.last();
    QFile file(run.file);
    // A file that cannot be opened still returns the run with its file set and nothing else, so
    // forgetRun() can remove it.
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
        // Only the first line may be the header; a time there that does not parse leaves started
        // unset.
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

bool forgetRun(const LastRun& run, QString* problem)
{
    // A journal that is already gone counts as forgotten.
    if (::unlink(QFile::encodeName(run.file).constData()) == 0 || errno == ENOENT)
        return true;
    if (problem)
        *problem = run.file + QStringLiteral(": ") + errnoText(errno);
    return false;
}

} // namespace Platform
