#include "core/creation_run.h"

#include "concurrency/ordered_calls.h"
#include "core/error_trap.h"
#include "core/help_message.h"
#include "core/path_helpers.h"
#include "core/rftsfso.h"
#include "platform/folder_levels.h"
#include "platform/host_paths.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <utility>

namespace Core {

namespace {

// Blank means nothing but spaces; a tab is not a space.
bool isBlank(QStringView line)
{
    for (const QChar c : line) {
        if (c != u' ')
            return false;
    }
    return true;
}

// Takes spaces (only spaces) off both ends, in place.
void trimSpaces(QString& s)
{
    qsizetype end = s.size();
    while (end > 0 && s.at(end - 1) == u' ')
        --end;
    qsizetype begin = 0;
    while (begin < end && s.at(begin) == u' ')
        ++begin;
    if (end < s.size())
        s.truncate(end);
    if (begin > 0)
        s.remove(0, begin);
}

bool passesFirstLineTest(QStringView line)
{
    return Main::IsNonNumeric(line.left(1).toString()) && line.size() >= 2 && line.at(1) == u':';
}

// The run's steps, by the labels its error reports show.
enum class Step {
    TestBusy = 100,
    MarkBusy = 102,
    ClearPending = 104,
    TestNoEntries = 110,
    CopyEntries = 112,
    TakeEntry = 114,
    ReadListFile = 116,
    TestFirstLine = 118,
    TestBlankLine = 122,
    TestTrailingBackslash = 126,
    DropTrailingBackslash = 128,
    AddPending = 140,
    ClearStop = 146,
    ShowHelp = 148,
    SetStop = 150,
    TestStopped = 154,
    RemoveSlashes = 160,
    RemoveQuestionMarks = 162,
    RemoveLessThans = 164,
    RemoveGreaterThans = 166,
    RemoveApostrophes = 168,
    RemoveQuotes = 170,
    TestFolderExists = 172,
    MakeFolder = 174,
    SayNoFilesAdded = 178,
    TestStoppedAtEnd = 180,
    SayDone = 186,
    ClearBusy = 188,
};

// The cleaning steps in their order: they cannot fail, so their labels
// never show in a report.
struct CleaningStep {
    Step step;
    char16_t removed;
};
constexpr std::array<CleaningStep, 6> kCleaningSteps{{
    {Step::RemoveSlashes, u'/'},
    {Step::RemoveQuestionMarks, u'?'},
    {Step::RemoveLessThans, u'<'},
    {Step::RemoveGreaterThans, u'>'},
    {Step::RemoveApostrophes, u'\''},
    {Step::RemoveQuotes, u'"'},
}};

// The line as the cleaning steps leave it. What one step removes no other
// brings back, so a single pass over the line does them all.
QString cleaned(QStringView line)
{
    constexpr std::uint64_t kRemoved = [] {
        std::uint64_t mask = 0;
        for (const CleaningStep& cleaning : kCleaningSteps)
            mask |= std::uint64_t(1) << cleaning.removed;
        return mask;
    }();
    static_assert(std::all_of(kCleaningSteps.begin(), kCleaningSteps.end(),
                              [](const CleaningStep& c) { return c.removed < 64; }));
    QString out(line.size(), Qt::Uninitialized);
    QChar* const d = out.data();
    qsizetype n = 0;
    for (const QChar c : line) {
        const char16_t u = c.unicode();
        if (u >= 64 || !(kRemoved >> u & 1))
            d[n++] = c;
    }
    out.truncate(n);
    return out;
}

// What the steps of one folder found, off the calling thread: the trap and
// the window are used only there. The steps can fail only for want of
// memory, which is not reported at a step: it leaves the run.
struct FolderOutcome {
    QString folder; // the line as cleaned
    bool exists = false;
    std::optional<Platform::FsFailure> failure;
};

// A path creation refuses, looked at as written, through the run's maker.
bool isFolderAsWritten(const RunContext& context, const QString& folder)
{
    const Platform::HostPath h = Platform::toHostPath(context.environment, folder);
    return !h.failure && context.folders.look(h.path.constData()).isFolder;
}

// The folder that creating the path would make exists now, as the run's
// maker sees it: names that lose trailing spaces or dots when made are looked
// at as made; a path creation refuses is looked at as written.
bool isFolderAsCreated(const RunContext& context, const QString& folder)
{
    const Platform::Fs::FolderLevels levels(context.environment, context.folders, folder);
    return levels.isTranslated() ? levels.isFolder() : isFolderAsWritten(context, folder);
}

// Cleans a pending line, tests it and creates what is missing, as the run's
// steps do one after another. `lastExisted` is the run's guess of whether the
// next folder exists already, shared by its threads.
FolderOutcome handleFolder(const RunContext& context, QStringView line,
                           std::atomic<bool>& lastExisted)
{
    FolderOutcome o;
    QString& folder = o.folder;
    folder = cleaned(line);
    trimSpaces(folder);
    // The test looks at the folder the creation makes, which may have lost
    // trailing spaces or dots; a name the creation refuses is looked at as
    // written. Most lines name new folders, so the attempt to make one
    // answers the test too, one call instead of two: a folder that was there
    // makes the attempt fail.
    Platform::Fs::FolderLevels levels(context.environment, context.folders, folder);
    if (levels.isTranslated()) {
        // Lists are run again over folders made before: after a line whose
        // folder was there, the next is looked at first, one call again.
        if (lastExisted.load(std::memory_order_relaxed) && levels.isFolder()) {
            o.exists = true;
            return o;
        }
        const bool made = Main::MakeFolderTree(levels, &o.failure) && !o.failure;
        o.exists = !made && levels.isFolder();
        // Written only when it changes: the threads of a run share it.
        if (lastExisted.load(std::memory_order_relaxed) != o.exists)
            lastExisted.store(o.exists, std::memory_order_relaxed);
        if (o.exists) {
            o.failure.reset();
        } else if (o.failure && o.failure->found == Platform::Found::AlreadyExists) {
            // What stands there is not a folder.
            o.failure->found = Platform::Found::FileInTheWay;
        }
        return o;
    }
    o.exists = isFolderAsWritten(context, folder);
    if (!o.exists)
        Main::MakeFolderTree(context, folder, &o.failure);
    return o;
}

// Lines inside one folder share a lane: their creations would wait for one
// another in the kernel anyway, and so they stay in the lines' order.
std::uint64_t parentLane(QStringView line)
{
    return qHash(line.left(qMax<qsizetype>(0, line.lastIndexOf(u'\\'))));
}

// Drops the failures whose folder exists by now (another line made it, maybe
// by another spelling), the folders looked at together.
void dropFoldersThatExist(const RunContext& context, std::vector<RunFailure>& failures)
{
    std::vector<char> exists(failures.size());
    Concurrency::OrderedCalls<bool>::run(
        context.calls, qsizetype(failures.size()),
        [&](qsizetype i) { return isFolderAsCreated(context, failures[size_t(i)].what); },
        [&](qsizetype i, bool isFolder) { exists[size_t(i)] = isFolder; });
    size_t kept = 0;
    for (size_t i = 0; i < failures.size(); ++i) {
        if (exists[i])
            continue;
        if (kept != i)
            failures[kept] = std::move(failures[i]);
        ++kept;
    }
    failures.erase(failures.begin() + qsizetype(kept), failures.end());
}

// One run: the steps of the list files' reading, then of the folders'
// creation, sharing what the run has found so far.
//
// Every step runs under the trap with its fixed label; a failed step shows the
// error report and the run goes on. A test whose step fails counts as passed:
// the run takes the branch its answer "yes" takes.
class CreationRun {
public:
    CreationRun(const RunContext& context, Platform::WindowServices& services,
                const QString& location, QString helpLocation, const RunProgress* progress)
        : m_context(context), m_services(services), m_trap(services, location),
          m_helpLocation(std::move(helpLocation)), m_progress(progress)
    {
    }

    RunResult run(const std::vector<QString>& entries, RunGuard& guard);

private:
    static constexpr Failure yes = Failure::CountsAsYes;

    // The lines of one list file kept for creation, and where they came from.
    struct PendingFile {
        RFTSFSO::ListFileLines lines;
        qsizetype entry = 0;
        // For each line dropped as blank, how many lines had been kept before
        // it: enough to give a kept line its number in the file.
        std::vector<qsizetype> keptBeforeDropped;
    };

    void readLists(const std::vector<QString>& entries);
    // False when the file failed the first-line test, which ends the reading.
    bool readList(const QString& entry, qsizetype entryIndex);
    void keepLines(RFTSFSO::ListFileLines& file, qsizetype entryIndex);
    size_t pendingFile(qsizetype i) const;
    QStringView pendingLine(qsizetype i) const;
    void dropPending();
    void createFolders();
    qint64 lineNumber(qsizetype i) const;
    void takeOutcome(qsizetype i, FolderOutcome& outcome);
    void finish();
    void tell() const
    {
        if (m_progress && m_progress->update)
            m_progress->update(m_counts);
    }
    // Asks the caller whether to stop; once asked for, the stop stays.
    bool stopAsked()
    {
        if (!m_userStop && m_progress && m_progress->stopRequested)
            m_userStop = m_progress->stopRequested();
        return m_userStop;
    }
    void sayStopped();

    const RunContext& m_context;
    Platform::WindowServices& m_services;
    ErrorTrap m_trap;
    const QString m_helpLocation;
    const RunProgress* m_progress;
    RunResult m_result;
    RunCounts m_counts;
    // The lines kept for creation, file by file, and the index of each
    // file's first line among them all.
    std::vector<PendingFile> m_pending;
    std::vector<qsizetype> m_pendingStarts;
    qsizetype m_pendingCount = 0;
    bool m_stop = false;
    bool m_userStop = false; // the caller asked for a stop
    // Whether the last folder looked at existed: the next is then looked at
    // before it is made.
    std::atomic<bool> m_lastExisted{false};
};

RunResult CreationRun::run(const std::vector<QString>& entries, RunGuard& guard)
{
    if (m_trap.test(Step::TestBusy, yes, [&] { return guard.isBusy(); }))
        return std::move(m_result);
    m_trap.step(Step::MarkBusy, [&] { guard.markBusy(); });
    m_trap.step(Step::ClearPending, [&] { dropPending(); });

    if (m_trap.test(Step::TestNoEntries, yes, [&] { return entries.empty(); })) {
        m_trap.step(Step::SayNoFilesAdded,
                    [&] { m_services.messageBox(QStringLiteral("No files added.")); });
    } else {
        readLists(entries);
        m_counts.foldersToDo = qint64(m_pendingCount);
        if (!m_trap.test(Step::TestStopped, yes, [&] { return m_stop; }) && !m_userStop)
            createFolders();
        // Not held while the last box is open.
        dropPending();
    }
    finish();
    m_trap.step(Step::ClearBusy, [&] { guard.clearBusy(); });
    return std::move(m_result);
}

void CreationRun::readLists(const std::vector<QString>& entries)
{
    // The run works on the list as it stood when it started: the boxes it
    // shows let window events run, and the list must not move under it.
    std::vector<QString> list;
    m_trap.step(Step::CopyEntries, [&] {
        list = entries;
        // Adding a file's lines then needs no memory.
        m_pending.reserve(list.size());
        m_pendingStarts.reserve(list.size());
    });
    m_counts.listFilesToDo = qint64(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        if (!readList(list[i], qsizetype(i)) || stopAsked())
            break;
    }
}

bool CreationRun::readList(const QString& entry, qsizetype entryIndex)
{
    QString path;
    m_trap.step(Step::TakeEntry, [&] { path = entry; });
    RFTSFSO::ListFileLines file;
    // A file that cannot be read adds nothing; the next entry follows.
    if (!m_trap.step(Step::ReadListFile,
                     [&] { file = RFTSFSO::ReadLines(m_context.environment, path); })) {
        m_result.listFiles.push_back(
            {path, m_trap.lastDescription(), m_trap.lastFailure(), entryIndex});
        ++m_counts.listFilesDone;
        tell();
        return true;
    }
    m_counts.linesRead += qint64(file.size());
    ++m_counts.listFilesDone;
    tell();

    if (!m_trap.test(Step::TestFirstLine, yes, [&] { return passesFirstLineTest(file.at(0)); })) {
        // Nothing will be created: what was kept is not held while the help
        // message is open.
        dropPending();
        file = {};
        m_trap.step(Step::ShowHelp, [&] { showHelpMessage(m_services, m_helpLocation); });
        m_trap.step(Step::SetStop, [&] { m_stop = true; });
        m_result.stoppedAt = entryIndex;
        return false;
    }
    keepLines(file, entryIndex);
    m_trap.step(Step::ClearStop, [&] { m_stop = false; });
    return true;
}

// The file keeps only the pending lines, as they are to be created, and
// joins the pending ones.
void CreationRun::keepLines(RFTSFSO::ListFileLines& file, qsizetype entryIndex)
{
    PendingFile pending{{}, entryIndex, {}};
    qsizetype kept = 0;
    file.sieve([&](QStringView line) -> qsizetype {
        if (m_trap.test(Step::TestBlankLine, yes, [&] { return isBlank(line); })) {
            pending.keptBeforeDropped.push_back(kept);
            return -1;
        }
        // 124: the line itself is the pending path, taken as read.
        if (m_trap.test(Step::TestTrailingBackslash, yes, [&] { return line.endsWith(u'\\'); }))
            m_trap.step(Step::DropTrailingBackslash, [&] { line.chop(1); });
        qsizetype length = -1;
        m_trap.step(Step::AddPending, [&] { length = line.size(); });
        if (length >= 0)
            ++kept;
        else
            pending.keptBeforeDropped.push_back(kept);
        return length;
    });
    if (file.size() == 0)
        return;
    m_pendingStarts.push_back(m_pendingCount);
    m_pendingCount += file.size();
    pending.lines = std::move(file);
    m_pending.push_back(std::move(pending));
}

size_t CreationRun::pendingFile(qsizetype i) const
{
    const auto after = std::upper_bound(m_pendingStarts.begin(), m_pendingStarts.end(), i);
    return size_t(after - m_pendingStarts.begin()) - 1;
}

QStringView CreationRun::pendingLine(qsizetype i) const
{
    const size_t file = pendingFile(i);
    return m_pending[file].lines.at(i - m_pendingStarts[file]);
}

void CreationRun::dropPending()
{
    m_pending = std::vector<PendingFile>();
    m_pendingStarts = std::vector<qsizetype>();
    m_pendingCount = 0;
}

void CreationRun::createFolders()
{
    // The file system calls for different folders are in flight together;
    // what they found is taken in the order of the lines, and every step's
    // failure is reported at that step's turn. A stop lets the calls under
    // way finish and takes what they found.
    Concurrency::OrderedCalls<FolderOutcome>::runUntil(
        m_context.calls, m_pendingCount,
        [&](qsizetype i) { return handleFolder(m_context, pendingLine(i), m_lastExisted); },
        [&](qsizetype i, FolderOutcome& o) { takeOutcome(i, o); },
        [&](qsizetype i) { return parentLane(pendingLine(i)); }, [&] { return stopAsked(); });
    dropFoldersThatExist(m_context, m_result.folders);
}

qint64 CreationRun::lineNumber(qsizetype i) const
{
    const PendingFile& file = m_pending[pendingFile(i)];
    const qsizetype kept = i - m_pendingStarts[pendingFile(i)];
    const auto dropped =
        std::upper_bound(file.keptBeforeDropped.begin(), file.keptBeforeDropped.end(), kept);
    return kept + 1 + (dropped - file.keptBeforeDropped.begin());
}

void CreationRun::takeOutcome(qsizetype i, FolderOutcome& o)
{
    ++m_counts.foldersDone;
    tell();
    const QString& folder = o.folder;
    // A line that cleaning left empty names no folder at all.
    if (m_progress && m_progress->lineDone && !folder.isEmpty())
        m_progress->lineDone(
            {m_pending[pendingFile(i)].entry, lineNumber(i), folder, o.exists, o.failure});
    if (m_trap.test(Step::TestFolderExists, yes, [&] { return o.exists; }))
        return;
    if (!o.failure && !folder.isEmpty())
        ++m_result.foldersMade;
    // The creation itself stays silent; what it could not make is named at
    // the end, unless another line has made it since.
    m_trap.step(Step::MakeFolder, [&] {
        if (!o.failure || folder.isEmpty())
            return;
        m_result.folders.push_back({folder, o.failure->description(), std::move(o.failure),
                                    m_pending[pendingFile(i)].entry, lineNumber(i)});
    });
}

void CreationRun::finish()
{
    m_result.end = RunResult::End::Stopped;
    if (m_userStop && !m_stop) {
        sayStopped();
        return;
    }
    if (!m_trap.test(Step::TestStoppedAtEnd, yes, [&] { return m_stop; })) {
        m_result.end = RunResult::End::Done;
        m_trap.step(Step::SayDone, [&] {
            // A summary that names failures is a warning; a plain "Done." is not.
            const bool failed = !m_result.folders.empty() || !m_result.listFiles.empty();
            m_services.messageBox(runSummary(m_result.folders, m_result.listFiles),
                                  Platform::WindowServices::Buttons::Ok,
                                  failed ? Platform::WindowServices::Icon::Warning
                                         : Platform::WindowServices::Icon::None);
        });
    }
}

// The last box of a run the user stopped: how far it got, then what failed.
void CreationRun::sayStopped()
{
    m_result.end = RunResult::End::StoppedByUser;
    m_result.foldersToDo = m_counts.foldersToDo;
    m_trap.step(Step::SayDone, [&] {
        const bool failed = !m_result.folders.empty() || !m_result.listFiles.empty();
        m_services.messageBox(stoppedRunSummary(m_result.foldersMade, m_counts.foldersToDo,
                                                m_result.folders, m_result.listFiles),
                              Platform::WindowServices::Buttons::Ok,
                              failed ? Platform::WindowServices::Icon::Warning
                                     : Platform::WindowServices::Icon::None);
    });
}

} // namespace

RunResult runCreation(const RunContext& context, const std::vector<QString>& entries,
                      Platform::WindowServices& services, RunGuard& guard, const QString& location,
                      const QString& helpLocation, const RunProgress* progress)
{
    return CreationRun(context, services, location, helpLocation, progress).run(entries, guard);
}

} // namespace Core
