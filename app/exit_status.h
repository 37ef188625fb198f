#pragma once

namespace Core {
struct RunResult;
}

namespace App {

// Exit statuses of the command line.
enum ExitStatus : int {
    kExitDone = 0,          // the run ended with a plain "Done."
    kExitFailures = 1,      // a folder could not be made or a list file read
    kExitStopped = 2,       // a list file failed the first-line test; nothing made
    kExitUsage = 64,        // the command line was wrong; nothing run
    kExitInterrupted = 130, // Ctrl+C stopped the run (or --undo); what was done stays
};

// The one place where a --create run's outcome becomes the exit status.
// `reports` counts the warning boxes the run showed (its error reports, and
// a summary that names failures): an error report that named no folder or
// list file (running out of memory) is a failure all the same.
int creationExitStatus(const Core::RunResult& result, int reports);

} // namespace App
