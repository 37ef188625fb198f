#include "core/creation_run.h"

#include "core/error_trap.h"
#include "core/help_message.h"
#include "core/path_helpers.h"
#include "core/rftsfso.h"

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
    bool stop = false;
    trap.step(Step::ClearPending, [&] { pending.clear(); });

    if (trap.test(Step::TestNoEntries, yes, [&] { return entries.empty(); })) {
        trap.step(Step::SayNoFilesAdded,
                  [&] { services.messageBox(QStringLiteral("No files added.")); });
    } else {
        // The run works on the list as it stood when it started: the boxes it
        // shows let window events run, and the list must not move under it.
        std::vector<QString> list;
        trap.step(Step::CopyEntries, [&] { list = entries; });
        for (const QString& entry : list) {
            QString path;
            trap.step(Step::TakeEntry, [&] { path = entry; });
            RFTSFSO::ListFileLines file;
            // A file that cannot be read adds nothing; the next entry follows.
            if (!trap.step(Step::ReadListFile, [&] { file = RFTSFSO::ReadListLines(path); })) {
                result.listFiles.push_back({path, trap.lastDescription()});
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

            for (QStringView line : lines) {
                if (trap.test(Step::TestBlankLine, yes, [&] { return isBlank(line); }))
                    continue;
                // 124: the line itself is the pending path, taken as read.
                if (trap.test(Step::TestTrailingBackslash, yes,
                              [&] { return line.endsWith(u'\\'); }))
                    trap.step(Step::DropTrailingBackslash, [&] { line.chop(1); });
                trap.step(Step::AddPending, [&] { pending.push_back(line.toString()); });
            }
            trap.step(Step::ClearStop, [&] { stop = false; });
        }

        if (!trap.test(Step::TestStopped, yes, [&] { return stop; })) {
            counts.foldersToDo = qint64(pending.size());
            QString failure;
            for (QString& folder : pending) {
                ++counts.foldersDone;
                tell();
                trap.step(Step::RemoveSlashes, [&] { removeAll(folder, u'/'); });
                trap.step(Step::RemoveQuestionMarks, [&] { removeAll(folder, u'?'); });
                trap.step(Step::RemoveLessThans, [&] { removeAll(folder, u'<'); });
                trap.step(Step::RemoveGreaterThans, [&] { removeAll(folder, u'>'); });
                trap.step(Step::RemoveApostrophes, [&] { removeAll(folder, u'\''); });
                trap.step(Step::RemoveQuotes, [&] { removeAll(folder, u'"'); });
                if (trap.test(Step::TestFolderExists, yes, [&] {
                        trimSpaces(folder);
                        return Main::IsFolder(folder);
                    }))
                    continue;
                // The creation itself stays silent; what it could not make is
                // named at the end, unless another line has made it since.
                trap.step(Step::MakeFolder, [&] {
                    Main::MakeFolderTree(folder, &failure);
                    // A line that cleaning left empty names no folder at all.
                    if (!failure.isEmpty() && !folder.isEmpty())
                        result.folders.push_back({folder, failure});
                });
            }
            std::erase_if(result.folders,
                          [](const RunFailure& f) { return Main::IsFolder(f.what); });
        }
    }

    result.end = RunResult::End::Stopped;
    if (!trap.test(Step::TestStoppedAtEnd, yes, [&] { return stop; })) {
        result.end = RunResult::End::Done;
        trap.step(Step::SayDone,
                  [&] { services.messageBox(runSummary(result.folders, result.listFiles)); });
    }
    trap.step(Step::ClearBusy, [&] { busy = false; });
    return result;
}

} // namespace Core
