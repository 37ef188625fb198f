#pragma once

#include "core/run_context.h"
#include "core/run_summary.h"
#include "platform/window_services.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace Core {

// What a run has got through so far, for a progress display.
struct RunCounts {
    qint64 linesRead = 0;
    qint64 foldersDone = 0; // folders looked at for creation, of foldersToDo
    qint64 foldersToDo = 0;
    qint64 listFilesDone = 0; // list files read or found unreadable, of listFilesToDo
    qint64 listFilesToDo = 0;
};
// What the run found for one line that names a folder.
struct LineOutcome {
    qsizetype entry;       // the list file's index in the run's entries
    qint64 line;           // 1-based, in that file
    const QString& folder; // as cleaned
    bool existed;
    // Why it could not be made; a failure may still go from the summary
    // when another line makes the folder later.
    const std::optional<Platform::FsFailure>& failure;
};

// Called after each list file read and after each folder; cheap calls only.
struct RunProgress {
    std::function<void(const RunCounts&)> update;
    // After each line that names a folder, in the lines' order.
    std::function<void(const LineOutcome&)> lineDone = {};
    // Asked between list files and between folders: true ends the run there,
    // once the calls under way are in.
    std::function<bool()> stopRequested = {};
};

// How a run ended, for callers that report it beyond the boxes.
struct RunResult {
    enum class End {
        NotRun,        // a run was in progress already
        Done,          // it ended with "Done." (and its summary)
        Stopped,       // a list file failed the first-line test
        StoppedByUser, // ended early by RunProgress::stopRequested
    };
    End end = End::NotRun;
    // Folders made for the list's lines; the parents made on the way to
    // one are not counted.
    qint64 foldersMade = 0;
    // For a run the user stopped: the lines that name folders in the list
    // files read by then.
    qint64 foldersToDo = 0;
    std::vector<RunFailure> folders;   // could not be created
    std::vector<RunFailure> listFiles; // could not be read
    // The entry whose first line failed the test, when one did.
    qsizetype stoppedAt = -1;
};

// Whether a run is under way. The caller owns it, so that a second start
// while the first one shows a box (and so lets window events run) is
// ignored.
class RunGuard {
public:
    bool isBusy() const { return m_busy; }
    void markBusy() { m_busy = true; }
    void clearBusy() { m_busy = false; }

private:
    bool m_busy = false;
};

// The run of "Start Creating Folders", without the window: with what
// `context` gives it, reads every list file of `entries` (program-notation
// paths), and once all have been read
// and passed the first-line test, creates every folder they name that does
// not exist yet. Shows "Done." at the end (or "No files added." and "Done."
// for an empty list); a list file whose first line does not start with a
// drive shows the help message instead and stops the run before any folder
// is made. Does nothing while `guard` is busy; marks it busy for the length
// of the run. Its error reports name `location`, the help message's `helpLocation`.
// The last box says "Done." when every folder exists and every list file was
// read, and otherwise goes on to name what failed, with the warning icon.
RunResult runCreation(const RunContext& context, const std::vector<QString>& entries,
                      Platform::WindowServices& services, RunGuard& guard, const QString& location,
                      const QString& helpLocation, const RunProgress* progress = nullptr);

} // namespace Core
