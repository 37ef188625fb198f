#include "undo/run_journal.h"

#include "platform/host_name.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <utility>

namespace Undo {

namespace {

std::atomic<quint64> g_runs{0};

template <typename T> char* putRaw(char* at, T value)
{
    std::memcpy(at, &value, sizeof value);
    return at + sizeof value;
}

template <typename T> T takeRaw(QByteArrayView& in)
{
    T value;
    std::memcpy(&value, in.data(), sizeof value);
    in = in.sliced(sizeof value);
    return value;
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

// A thread's id as a number that is never 0 (0 marks a free place). Taken
// as it is: the library's hash of it costs the run more than the rest of
// the hand-over.
std::size_t threadNumber()
{
    static_assert(sizeof(std::thread::id) == sizeof(std::size_t));
    return std::bit_cast<std::size_t>(std::this_thread::get_id()) | 1;
}

// Where a thread's number is first looked for in the table: its bits mixed
// (Fibonacci hashing), as thread ids are addresses that share their low bits.
std::size_t firstPlace(std::size_t thread, std::size_t room)
{
    return std::size_t((quint64(thread) * 0x9E3779B97F4A7C15ull) >> 32) % room;
}

} // namespace

RunJournal::RunJournal(const Platform::UserFolders& user, const QStringList& listFiles)
    : m_run(++g_runs), m_folder(Platform::stateFolder(user)),
      m_startTime(QDateTime::currentDateTimeUtc()), m_listFiles(listFiles)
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
    finish();
    m_writer.join();
}

void RunJournal::finish()
{
    record();
    const std::lock_guard lock(m_writeMutex);
    if (m_finished || !m_started.load(std::memory_order_acquire))
        return;
    m_finished = true;
    write(journalEnd(QDateTime::currentDateTimeUtc()));
    m_out.close();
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
    const QByteArrayView root = hostPath.first(rootSize);
    if (QByteArrayView(slot.root) != root || slot.root.isNull()) [[unlikely]] {
        slot.root = root.toByteArray();
        slot.near = Platform::answersAtOnce(rootSize > 0 ? slot.root : QByteArray("."));
    }
    if (slot.near) {
        hand(hostPath, rootSize, Taken::Here, {});
        return;
    }
    const std::optional<Platform::FolderFacts> facts = m_facts.take(hostPath.data());
    hand(hostPath, rootSize, facts ? Taken::ByMaker : Taken::NotAtAll,
         facts.value_or(Platform::FolderFacts{}));
}

void RunJournal::folderMade(QByteArrayView hostPath, qsizetype rootSize,
                            const std::optional<Platform::FolderFacts>& facts)
{
    hand(hostPath, rootSize, facts ? Taken::ByMaker : Taken::NotAtAll,
         facts.value_or(Platform::FolderFacts{}));
}

void RunJournal::hand(QByteArrayView hostPath, qsizetype rootSize, Taken taken,
                      const Platform::FolderFacts& facts)
{
    // A journal that cannot be kept takes no more records.
    if (m_broken.load(std::memory_order_relaxed)) [[unlikely]]
        return;
    Slot& slot = slotOfThisThread();
    // How its facts come, its facts, its root size, its size, the path and a
    // closing zero for the look-up, which then needs no copy.
    const qsizetype size = qsizetype(sizeof taken + sizeof facts) +
                           2 * qsizetype(sizeof(qsizetype)) + hostPath.size() + 1;
    if (!slot.current || slot.current->capacity - slot.used < size) [[unlikely]] {
        aboutToMake();
        if (nextBlock(slot, size))
            record();
    }
    Block& block = *slot.current;
    char* end =
        putRaw(putRaw(putRaw(putRaw(block.bytes.get() + slot.used, taken), facts), rootSize),
               hostPath.size());
    std::memcpy(end, hostPath.data(), size_t(hostPath.size()));
    end[hostPath.size()] = '\0';
    slot.used += size;
    block.published.store(slot.used, std::memory_order_release);
    if (block.capacity - slot.used >= 192)
        prepareToWrite(block.bytes.get() + slot.used);
}

RunJournal::Slot& RunJournal::slotOfThisThread()
{
    const std::size_t me = threadNumber();
    for (std::size_t probe = 0, i = firstPlace(me, kThreadRoom); probe < kThreadRoom;
         ++probe, i = (i + 1) % kThreadRoom) {
        const std::size_t id = m_threadIds[i].load(std::memory_order_acquire);
        if (id == me)
            return *m_slotOf[i];
        if (id == 0)
            break;
    }
    return addSlot(me);
}

RunJournal::Slot& RunJournal::addSlot(std::size_t thread)
{
    const std::lock_guard lock(m_mutex);
    m_slots.push_back(std::make_unique<Slot>());
    Slot* const slot = m_slots.back().get();
    for (std::size_t probe = 0, i = firstPlace(thread, kThreadRoom); probe < kThreadRoom;
         ++probe, i = (i + 1) % kThreadRoom) {
        if (m_threadIds[i].load(std::memory_order_relaxed) == 0) {
            m_slotOf[i] = slot;
            m_threadIds[i].store(thread, std::memory_order_release);
            return *slot;
        }
    }
    // More threads than the table holds: this one's slot is its own all the
    // same, only found again more slowly, as a new one each time it asks
    // for one; a policy that wide is never the program's.
    return *slot;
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

void RunJournal::start()
{
    std::call_once(m_startOnce, [this] {
        const std::lock_guard lock(m_writeMutex);
        const bool kept = openFile();
        removeOlderRuns(kept);
        m_started.store(true, std::memory_order_release);
    });
}

bool RunJournal::record()
{
    const std::lock_guard lock(m_writeMutex);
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

void RunJournal::fail(Platform::FsFailure failure)
{
    m_broken = true;
    const std::lock_guard lock(m_mutex);
    if (!m_problem)
        m_problem = std::move(failure);
}

void RunJournal::write(const QByteArray& records)
{
    if (records.isEmpty() || !m_out.isOpen())
        return;
    const int err = m_out.append(records);
    if (err == 0)
        return;
    // A record with folders missing would have undo leave them, and a
    // partial undo is not what was asked for: the record becomes the mark of
    // a run that could not be recorded (emptying works on a full disk).
    m_out.empty();
    m_out.append(unrecordedMark(m_startTime));
    m_out.close();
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

bool RunJournal::openFile()
{
    if (m_folder.isEmpty()) {
        fail({Platform::ErrorNumber::PathNotFound, Platform::Found::NoHomeFolder,
              QStringLiteral("there is no home folder to keep it in")});
        return false;
    }
    const QByteArray folder = QFile::encodeName(m_folder);
    // Two runs of one process can start in the same millisecond: the run's
    // number keeps their names apart, and in order.
    m_name = QStringLiteral("run-%1-%2-%3.journal")
                 .arg(m_startTime.toMSecsSinceEpoch(), 16, 10, QChar(u'0'))
                 .arg(QCoreApplication::applicationPid())
                 .arg(m_run, 12, 10, QChar(u'0'));
    const QByteArray path = folder + '/' + QFile::encodeName(m_name);
    int err = Platform::makePrivateFolder(folder);
    if (err == 0)
        err = m_out.create(path);
    if (err == 0) {
        const std::lock_guard lock(m_mutex);
        m_file = Platform::decodeHostName(path);
    }
    if (err == 0 && (err = m_out.append(journalHeader(m_startTime, m_listFiles))) != 0) {
        m_out.empty();
        m_out.append(unrecordedMark(m_startTime));
    }
    if (err != 0) {
        m_out.close();
        fail(Platform::FsFailure::fromErrno(Platform::FsOperation::FolderPath, err, m_folder));
        return false;
    }
    return true;
}

void RunJournal::removeOlderRuns(bool keptHere)
{
    const QStringList names = QDir(m_folder).entryList(
        {kJournalPattern}, QDir::AllEntries | QDir::System | QDir::Hidden, QDir::Name);
    for (const QString& older : names) {
        if (older >= m_name)
            continue;
        const QByteArray path = QFile::encodeName(m_folder + u'/' + older);
        // Where this run leaves no record of its own, an older one that
        // cannot be removed must not pass for it.
        if (Platform::removeFileNotInUse(path) != 0 && !keptHere)
            Platform::markFileNotInUse(path, unrecordedMark(m_startTime));
    }
}

void RunJournal::appendRecords(QByteArrayView made)
{
    while (!made.isEmpty()) {
        const auto taken = takeRaw<Taken>(made);
        const auto given = takeRaw<Platform::FolderFacts>(made);
        const auto rootSize = takeRaw<qsizetype>(made);
        const auto size = takeRaw<qsizetype>(made);
        const QByteArrayView host = made.first(size);
        made = made.sliced(size + 1);
        // Only the drive's folder is resolved: below it, the path is the one
        // the run made, and undoing never follows a link there. A look-up
        // here starts from the drive's folder, held open, rather than
        // walking its whole path again for every folder.
        QByteArrayView head = host;
        QByteArrayView tail;
        if (rootSize > 0) {
            if (QByteArrayView(m_root.path()) != host.first(rootSize))
                m_root.hold(host.first(rootSize));
            head = m_root.realPath();
            tail = host.sliced(rootSize);
        }
        std::optional<Platform::FolderFacts> facts;
        if (taken == Taken::ByMaker)
            facts = given;
        else if (taken == Taken::Here && rootSize > 0)
            facts = m_root.factsBelow(tail, m_facts);
        else if (taken == Taken::Here)
            facts = m_facts.take(host.data());
        // A folder gone, or replaced by a file or a link, before it was
        // looked at here: nothing of the run is left there to undo. One that
        // could not be looked at for another reason is recorded as such.
        if (taken == Taken::Here && !facts && (errno == ENOENT || errno == ENOTDIR))
            continue;
        appendJournalRecord(m_records, head, tail, facts);
    }
}

} // namespace Undo
