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

} // namespace Core
