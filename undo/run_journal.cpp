#include "undo/run_journal.h"

#include "platform/host_name.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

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

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

int hexWidth(quint64 value)
{
    int n = 1;
    while (value >>= 4)
        ++n;
    return n;
}

char* putHex(char* at, quint64 value, int width)
{
    for (int i = width - 1; i >= 0; --i, value >>= 4)
        at[i] = kHexDigits[value & 0xf];
    return at + width;
}

bool needsEscape(char c)
{
    return c == '%' || c == '\n' || c == '\r';
}

qsizetype escapedSize(QByteArrayView path)
{
    qsizetype size = path.size();
    for (const char c : path)
        size += needsEscape(c) ? 2 : 0;
    return size;
}

char* putEscaped(char* at, QByteArrayView path)
{
    for (const char c : path) {
        if (!needsEscape(c)) {
            *at++ = c;
            continue;
        }
        std::memcpy(at, c == '%' ? "%25" : c == '\n' ? "%0A" : "%0D", 3);
        at += 3;
    }
    return at;
}

// Formats in place, sized once: a run records a folder for every one it
// makes. The path is `head` followed by `tail`.
void appendRecord(QByteArray& out, QByteArrayView head, QByteArrayView tail, quint64 device,
                  quint64 node)
{
    const int deviceWidth = hexWidth(device);
    const int nodeWidth = hexWidth(node);
    const qsizetype start = out.size();
    const qsizetype size =
        9 + deviceWidth + 1 + nodeWidth + 1 + escapedSize(head) + escapedSize(tail) + 1;
    if (out.capacity() < start + size)
        out.reserve(std::max(start + size, 2 * out.capacity()));
    out.resize(start + size);
    char* const check = out.data() + start;
    char* const body = check + 9;
    char* at = putHex(body, device, deviceWidth);
    *at++ = ' ';
    at = putHex(at, node, nodeWidth);
    *at++ = ' ';
    at = putEscaped(putEscaped(at, head), tail);
    putHex(check, fnv1a(QByteArrayView(body, at)), 8);
    check[8] = ' ';
    *at = '\n';
}

std::atomic<quint64> g_runs{0};

template <typename T> char* putRaw(char* at, T value)
{
    std::memcpy(at, &value, sizeof value);
    return at + sizeof value;
}

// Asks for the cache lines of [at, at + 192) to be made ready for writing.
// The journal's thread has read them in an earlier round (blocks are used
// again), and taking them back from its core at the write itself cost the
// run about three percent; asked for a folder ahead, they come while the
// next folder is made.
void prepareToWrite(const char* at)
{
    for (int line = 0; line < 3; ++line) {
#if defined(__x86_64__)
        // PREFETCHW; x86-64 processors that predate it run it as a no-op.
        __asm__ volatile("prefetchw %0" ::"m"(at[line * 64]));
#else
        __builtin_prefetch(at + line * 64, 1, 3);
#endif
    }
}

template <typename T> T takeRaw(QByteArrayView& in)
{
    T value;
    std::memcpy(&value, in.data(), sizeof value);
    in = in.sliced(sizeof value);
    return value;
}

} // namespace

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
    if (Platform::Fs::madeFolderSink())
        return;
    Platform::Fs::setMadeFolderSink(this);
    m_installed = true;
    m_writer = std::thread([this] { writeInTime(); });
}

RunJournal::~RunJournal()
{
    if (!m_installed)
        return;
    Platform::Fs::setMadeFolderSink(nullptr);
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
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_root.fd >= 0)
        ::close(m_root.fd);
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
    Slot& slot = slotOfThisThread();
    // Its root size, its size, the path and a zero for the look-up, which
    // then needs no copy.
    const qsizetype size = 2 * qsizetype(sizeof(qsizetype)) + hostPath.size() + 1;
    // A thread's first folder opens the file; a journal that cannot be kept
    // takes no more records.
    if (!slot.current || slot.current->capacity - slot.used < size) [[unlikely]] {
        if (!opened())
            return;
        if (nextBlock(slot, size))
            record();
    }
    Block& block = *slot.current;
    char* end = putRaw(putRaw(block.bytes.get() + slot.used, rootSize), hostPath.size());
    std::memcpy(end, hostPath.data(), size_t(hostPath.size()));
    end[hostPath.size()] = '\0';
    slot.used += size;
    block.published.store(slot.used, std::memory_order_release);
    if (block.capacity - slot.used >= 192)
        prepareToWrite(block.bytes.get() + slot.used);
}

bool RunJournal::nextBlock(Slot& slot, qsizetype size)
{
    const std::lock_guard lock(slot.mutex);
    std::unique_ptr<Block> block;
    if (size <= kBlockSize && !slot.spare.empty()) {
        block = std::move(slot.spare.back());
        slot.spare.pop_back();
    } else {
        block = std::make_unique<Block>(std::max(size, kBlockSize));
    }
    slot.current = block.get();
    slot.used = 0;
    slot.blocks.push_back(std::move(block));
    return qsizetype(slot.blocks.size()) * kBlockSize > kMostWaiting;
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

bool RunJournal::record()
{
    const std::lock_guard lock(m_writeMutex);
    if (m_olderToRemove.exchange(false))
        removeOlderRuns();
    {
        const std::lock_guard slotsLock(m_mutex);
        m_taking.clear();
        for (const std::unique_ptr<Slot>& slot : m_slots)
            m_taking.push_back(slot.get());
    }
    bool any = false;
    for (Slot* slot : m_taking)
        any = recordSlot(*slot) || any;
    write(m_records);
    m_records.resize(0);
    return any;
}

bool RunJournal::recordSlot(Slot& slot)
{
    {
        const std::lock_guard lock(slot.mutex);
        m_blocks.clear();
        for (const std::unique_ptr<Block>& block : slot.blocks)
            m_blocks.push_back(block.get());
    }
    // The maker only adds blocks at the end and writes on in the last one,
    // so these stay, and what was published before stays as it is.
    bool any = false;
    for (Block* block : m_blocks) {
        const qsizetype published = block->published.load(std::memory_order_acquire);
        if (published == block->recorded)
            continue;
        any = true;
        appendRecords(
            QByteArrayView(block->bytes.get() + block->recorded, published - block->recorded));
        block->recorded = published;
    }
    // A block the maker has left, all of it recorded, is done with.
    const std::lock_guard lock(slot.mutex);
    while (slot.blocks.size() > 1 &&
           slot.blocks.front()->recorded ==
               slot.blocks.front()->published.load(std::memory_order_relaxed)) {
        std::unique_ptr<Block> done = std::move(slot.blocks.front());
        slot.blocks.erase(slot.blocks.begin());
        if (done->capacity == kBlockSize && slot.spare.size() < 2) {
            done->published.store(0, std::memory_order_relaxed);
            done->recorded = 0;
            slot.spare.push_back(std::move(done));
        }
    }
    return any;
}

void RunJournal::flush()
{
    record();
}

void RunJournal::write(const QByteArray& records)
{
    if (records.isEmpty() || m_fd < 0)
        return;
    if (writeAll(m_fd, records))
        return;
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
    m_file = Platform::decodeHostName(path.constData());
    m_name = name;
    // The runs before this one can no longer be undone: this is the last.
    // Their journals are removed when the records are next written, not on
    // the way of the folder being made.
    m_olderToRemove = true;
    return true;
}

void RunJournal::removeOlderRuns()
{
    for (const QString& older : QDir(m_folder).entryList({kPattern}, QDir::Files, QDir::Name)) {
        if (older < m_name)
            ::unlink(QFile::encodeName(m_folder + u'/' + older).constData());
    }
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
        QByteArrayView head = host;
        QByteArrayView tail;
        int from = AT_FDCWD;
        const char* name = host.data();
        if (rootSize > 0) {
            const Root& root = rootOf(host.first(rootSize));
            head = root.real;
            tail = host.sliced(rootSize);
            if (root.fd >= 0 && tail.size() > 1 && tail.front() == '/') {
                from = root.fd;
                name = tail.data() + 1;
            }
        }
        struct stat st {};
        // The name is not followed: what the record names is the folder itself.
        if (::fstatat(from, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
            continue;
        appendRecord(m_records, head, tail, quint64(st.st_dev), quint64(st.st_ino));
    }
}

const RunJournal::Root& RunJournal::rootOf(QByteArrayView root)
{
    if (m_root.real.isEmpty() || QByteArrayView(m_root.path) != root) {
        if (m_root.fd >= 0)
            ::close(m_root.fd);
        m_root.path = root.toByteArray();
        char* real = ::realpath(m_root.path.constData(), nullptr);
        m_root.real = real ? QByteArray(real) : m_root.path;
        std::free(real);
        m_root.fd = ::open(m_root.path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    return m_root;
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

bool forgetRun(const LastRun& run, QString* problem)
{
    if (::unlink(QFile::encodeName(run.file).constData()) == 0 || errno == ENOENT)
        return true;
    if (problem)
        *problem = run.file + QStringLiteral(": ") + errnoText(errno);
    return false;
}

bool keepOnly(const LastRun& run, const std::vector<MadeFolder>& folders, QString* problem)
{
    // A damaged first line stays unreadable, so the question names no date.
    QByteArray text =
        run.started.isValid() ? journalHeader(run.started) : QByteArray(kMagic) + "?\n";
    for (const MadeFolder& folder : folders)
        appendRecord(text, folder.hostPath, {}, folder.device, folder.node);
    // Written aside and put in place whole: a crash meanwhile keeps the old
    // record, which names every folder still left.
    QSaveFile out(run.file);
    if (out.open(QIODevice::WriteOnly) && out.write(text) == text.size() && out.commit())
        return true;
    if (problem)
        *problem = run.file + QStringLiteral(": ") + out.errorString();
    return false;
}

} // namespace Undo
