#pragma once

#include "platform/window_services.h"

#include <QString>

#include <functional>
#include <vector>

namespace Core {

// What a run has got through so far, for a progress display.
struct RunCounts {
    qint64 linesRead = 0;
    qint64 foldersDone = 0; // folders looked at for creation, of foldersToDo
    qint64 foldersToDo = 0;
};
// Called after each list file read and after each folder; cheap calls only.
struct RunProgress {
    std::function<void(const RunCounts&)> update;
};

// The run of "Start Creating Folders" (Form1.PushButton2_Click), without the
// window: reads every list file of `entries` (program-notation paths), and
// once all have been read and passed the first-line test, creates every
// folder they name that does not exist yet. Shows "Done." at the end (or
// "No files added." and "Done." for an empty list); a list file whose first
// line does not start with a drive shows the help message instead and stops
// the run before any folder is made. Does nothing while `busy` is set; sets
// it for the length of the run. `progress`, when given, hears of each step.
void runCreation(const std::vector<QString>& entries, Platform::WindowServices& services,
                 bool& busy, const RunProgress* progress = nullptr);

} // namespace Core
