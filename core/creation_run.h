#pragma once

#include "platform/window_services.h"

#include <QString>

#include <vector>

namespace Core {

// The run of "Start Creating Folders", without the window: reads every list
// file of `entries` (program-notation paths), and once all have been read
// and passed the first-line test, creates every folder they name that does
// not exist yet. Shows "Done." at the end (or "No files added." and "Done."
// for an empty list); a list file whose first line does not start with a
// drive shows the help message instead and stops the run before any folder
// is made. Does nothing while `busy` is set; sets it for the length of the
// run. Its error reports name `location`, the help message's `helpLocation`.
void runCreation(const std::vector<QString>& entries, Platform::WindowServices& services,
                 bool& busy, const QString& location, const QString& helpLocation);

} // namespace Core
