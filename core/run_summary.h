#pragma once

#include "core/run_failure.h"

#include <QString>

#include <vector>

namespace Core {

// The text of the run's last box: "Done." when nothing failed, otherwise
// "Done." followed by what could not be created and what could not be read,
// each named once, with why in plain words (plainCause), at most ten of
// each, in the boxes' line-break style.
QString runSummary(const std::vector<RunFailure>& folders,
                   const std::vector<RunFailure>& listFiles);
// The same for a run the user stopped: "Stopped." and how many of the list's
// folders were made ("N of M folders were created.") in place of "Done.".
QString stoppedRunSummary(qint64 made, qint64 toDo, const std::vector<RunFailure>& folders,
                          const std::vector<RunFailure>& listFiles);

} // namespace Core
