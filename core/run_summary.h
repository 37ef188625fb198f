#pragma once

#include "platform/fs_error.h"

#include <QString>

#include <optional>
#include <vector>

namespace Core {

// One thing a run could not do: a folder it could not create (as cleaned) or
// a list file it could not read.
struct RunFailure {
    QString what;
    // The error report's description of why: what the summary says when
    // nothing finer is known.
    QString description;
    // What the file system found; none when the failure was not the file
    // system's (running out of memory while reading a list).
    std::optional<Platform::FsFailure> cause;
};

// The text of the run's last box: "Done." when nothing failed, otherwise
// "Done." followed by what could not be created and what could not be read,
// each named once, with why in plain words (plainCause), at most ten of
// each, in the boxes' line-break style.
QString runSummary(const std::vector<RunFailure>& folders,
                   const std::vector<RunFailure>& listFiles);

} // namespace Core
