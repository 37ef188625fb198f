#pragma once

namespace Platform {
class ConsoleWindowServices;
}

namespace App {

// Exit statuses of the command line.
enum ExitStatus : int {
    kExitDone = 0,     // the run ended with a plain "Done."
    kExitFailures = 1, // a list file could not be read (or a folder made)
    kExitStopped = 2,  // a list file failed the first-line test; nothing made
    kExitUsage = 64,   // the command line was wrong; nothing run
};

// How a --create run ended, as far as the run lets it be seen.
struct CreationOutcome {
    bool done = false; // it got to "Done."
    int failures = 0;  // failures it reported
};

// What the run showed through the console: "Done." only ends a run that was
// not stopped, and each failure the run reports today is an error report
// (a list file it could not read). A folder that could not be made is not
// reported by the run yet, so it cannot be counted here.
CreationOutcome creationOutcome(const Platform::ConsoleWindowServices& services);

// The one place where a --create run's outcome becomes the exit status.
int creationExitStatus(const CreationOutcome& outcome);

} // namespace App
