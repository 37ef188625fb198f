#pragma once

#include "core/run_failure.h"

#include <QString>

namespace Core {

// What failed: a few causes read differently for a list file that could not
// be read than for a folder that could not be made.
enum class FailedItem { Folder, ListFile };

// Why something failed, in the words a user is told ("a file is in the way:
// C:\a", "drive S: is not mapped", "permission denied: C:\a"): what the file
// system found where, else the system's own message for the host's error,
// else the error report's description.
QString plainCause(const RunFailure& failure, FailedItem item);

} // namespace Core
