#pragma once

namespace Core {
struct RunResult;
}

namespace App {

// Exit statuses of the command line.
enum ExitStatus : int {
    kExitDone = 0,     // the run ended with a plain "Done."
    kExitFailures = 1, // a folder could not be made or a list file read
    kExitStopped = 2,  // a list file failed the first-line test; nothing made
    kExitUsage = 64,   // the command line was wrong; nothing run
    // Ctrl+C, SIGTERM or a hangup stopped the run (or --undo); what was done
    // stays. The status is this + the signal's number, as a shell says a
    // signal ended a program: 130 Ctrl+C (SIGINT), 143 SIGTERM, 129 SIGHUP.
    kExitStoppedBySignal = 128,
};

// The exit status of a run (or --undo) that `signalNumber` stopped.
int stoppedBySignalStatus(int signalNumber);

// The one place where a --create run's outcome becomes the exit status.
// `reports` counts the warning boxes the run showed (its error reports, and
// a summary that names failures): an error report that named no folder or
// list file (running out of memory) is a failure all the same.
// `stopSignal` is the signal that asked a run to stop, when one did.
int creationExitStatus(const Core::RunResult& result, int reports, int stopSignal);

} // namespace App
