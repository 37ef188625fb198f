#include "core/creation_run.h"

#include "core/error_trap.h"
#include "core/help_message.h"
#include "core/path_helpers.h"
#include "core/rftsfso.h"
#include "platform/file_system.h"
#include "platform/ordered_calls.h"

#include <array>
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

// Deletes every occurrence of one character, in place; leaves a string that
// does not hold it untouched.
void removeAll(QString& s, char16_t c)
{
    qsizetype out = s.indexOf(QChar(c));
    if (out < 0)
        return;
    QChar* d = s.data();
    const qsizetype size = s.size();
    for (qsizetype i = out + 1; i < size; ++i) {
        if (d[i] != c)
            d[out++] = d[i];
    }
    s.truncate(out);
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

// What the steps of one folder found, off the calling thread: the trap and
// the window are used only there. The steps can fail only for want of
// memory, which is not reported at a step: it leaves the run.
struct FolderOutcome {
    bool exists = false;
    std::optional<Platform::FsFailure> failure;
};

// Cleans a pending line in place, tests it and creates what is missing, as
// the run's steps do one after another.
FolderOutcome handleFolder(QString& folder)
{
    FolderOutcome o;
    for (const CleaningStep& cleaning : kCleaningSteps)
        removeAll(folder, cleaning.removed);
    trimSpaces(folder);
    // The test looks at the folder the creation makes, which may have lost
    // trailing spaces or dots; a name the creation refuses is looked at as
    // written. Most lines name new folders, so the attempt to make one
    // answers the test too, one call instead of two: a folder that was there
    // makes the attempt fail.
    Platform::Fs::FolderLevels levels(folder);
    if (levels.isTranslated()) {
        const bool made = Main::MakeFolderTree(levels, &o.failure) && !o.failure;
        o.exists = !made && levels.isFolder();
        if (o.exists) {
            o.failure.reset();
        } else if (o.failure && o.failure->found == Platform::Found::AlreadyExists) {
            // What stands there is not a folder.
            o.failure->found = Platform::Found::FileInTheWay;
        }
        return o;
    }
    o.exists = Platform::Fs::isFolder(folder);
    if (!o.exists)
        Main::MakeFolderTree(folder, &o.failure);
    return o;
}

// Lines inside one folder share a lane: their creations would wait for one
// another in the kernel anyway, and so they stay in the lines' order.
std::uint64_t parentLane(const QString& line)
{
    return qHash(QStringView(line).left(qMax<qsizetype>(0, line.lastIndexOf(u'\\'))));
}

// Drops the failures whose folder exists by now (another line made it, maybe
// by another spelling), the folders looked at together.
void dropFoldersThatExist(std::vector<RunFailure>& failures)
{
    std::vector<char> exists(failures.size());
    Platform::OrderedCalls<bool>::run(
        qsizetype(failures.size()),
        [&](qsizetype i) { return Platform::Fs::isFolderAsCreated(failures[size_t(i)].what); },
        [&](qsizetype i, bool& isFolder) { exists[size_t(i)] = isFolder; });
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

} // namespace

// Every step runs under the trap with its fixed label; a failed step shows the
// error report and the run goes on. A test whose step fails counts as passed:
// the run takes the branch its answer "yes" takes.
RunResult runCreation(const std::vector<QString>& entries, Platform::WindowServices& services,
                      bool& busy, const QString& location, const QString& helpLocation,
                      const RunProgress* progress)
{
    ErrorTrap trap(services, location);
    constexpr Failure yes = Failure::CountsAsYes;
    RunResult result;
    RunCounts counts;
    const auto tell = [&] {
        if (progress && progress->update)
            progress->update(counts);
    };

    if (trap.test(Step::TestBusy, yes, [&] { return busy; }))
        return result;
    trap.step(Step::MarkBusy, [&] { busy = true; });

    std::vector<QString> pending;
    // Beside each pending line: its entry and line number, for the failures.
    std::vector<std::pair<qsizetype, qint64>> origins;
    bool stop = false;
    trap.step(Step::ClearPending, [&] {
        pending.clear();
        origins.clear();
    });

    if (trap.test(Step::TestNoEntries, yes, [&] { return entries.empty(); })) {
        trap.step(Step::SayNoFilesAdded,
                  [&] { services.messageBox(QStringLiteral("No files added.")); });
    } else {
        // The run works on the list as it stood when it started: the boxes it
        // shows let window events run, and the list must not move under it.
        std::vector<QString> list;
        trap.step(Step::CopyEntries, [&] { list = entries; });
        for (const QString& entry : list) {
            const qsizetype entryIndex = &entry - list.data();
            QString path;
            trap.step(Step::TakeEntry, [&] { path = entry; });
            RFTSFSO::ListFileLines file;
            // A file that cannot be read adds nothing; the next entry follows.
            if (!trap.step(Step::ReadListFile, [&] { file = RFTSFSO::ReadLines(path); })) {
                result.listFiles.push_back(
                    {path, trap.lastDescription(), trap.lastFailure(), entryIndex});
                continue;
            }
            const std::vector<QStringView>& lines = file.lines();
            counts.linesRead += qint64(lines.size());
            tell();

            if (!trap.test(Step::TestFirstLine, yes,
                           [&] { return passesFirstLineTest(lines.front()); })) {
                trap.step(Step::ShowHelp, [&] { showHelpMessage(services, helpLocation); });
                trap.step(Step::SetStop, [&] { stop = true; });
                break;
            }

            qint64 lineNumber = 0;
            for (QStringView line : lines) {
                ++lineNumber;
                if (trap.test(Step::TestBlankLine, yes, [&] { return isBlank(line); }))
                    continue;
                // 124: the line itself is the pending path, taken as read.
                if (trap.test(Step::TestTrailingBackslash, yes,
                              [&] { return line.endsWith(u'\\'); }))
                    trap.step(Step::DropTrailingBackslash, [&] { line.chop(1); });
                trap.step(Step::AddPending, [&] {
                    origins.emplace_back(entryIndex, lineNumber);
                    try {
                        pending.push_back(line.toString());
                    } catch (...) {
                        origins.pop_back(); // the two stay side by side
                        throw;
                    }
                });
            }
            trap.step(Step::ClearStop, [&] { stop = false; });
        }

        if (!trap.test(Step::TestStopped, yes, [&] { return stop; })) {
            counts.foldersToDo = qint64(pending.size());
            // The file system calls for different folders are in flight
            // together; what they found is taken in the order of the lines,
            // and every step's failure is reported at that step's turn.
            Platform::OrderedCalls<FolderOutcome>::run(
                qsizetype(pending.size()),
                [&](qsizetype i) { return handleFolder(pending[size_t(i)]); },
                [&](qsizetype i, FolderOutcome& o) {
                    ++counts.foldersDone;
                    tell();
                    const QString& folder = pending[size_t(i)];
                    if (trap.test(Step::TestFolderExists, yes, [&] { return o.exists; }))
                        return;
                    // The creation itself stays silent; what it could not make
                    // is named at the end, unless another line has made it since.
                    trap.step(Step::MakeFolder, [&] {
                        // A line that cleaning left empty names no folder at all.
                        if (o.failure && !folder.isEmpty())
                            result.folders.push_back(
                                {folder, o.failure->description(), std::move(o.failure),
                                 origins[size_t(i)].first, origins[size_t(i)].second});
                    });
                },
                [&](qsizetype i) { return parentLane(pending[size_t(i)]); });
            dropFoldersThatExist(result.folders);
        }
    }

    result.end = RunResult::End::Stopped;
    if (!trap.test(Step::TestStoppedAtEnd, yes, [&] { return stop; })) {
        result.end = RunResult::End::Done;
        trap.step(Step::SayDone, [&] {
            // A summary that names failures is a warning; a plain "Done." is not.
            const bool failed = !result.folders.empty() || !result.listFiles.empty();
            services.messageBox(runSummary(result.folders, result.listFiles),
                                Platform::WindowServices::Buttons::Ok,
                                failed ? Platform::WindowServices::Icon::Warning
                                       : Platform::WindowServices::Icon::None);
        });
    }
    trap.step(Step::ClearBusy, [&] { busy = false; });
    return result;
}

} // namespace Core
