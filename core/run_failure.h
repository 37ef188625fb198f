#pragma once

#include "platform/fs_error.h"

#include <QString>

#include <optional>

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
    // Where it came from: the index of the list file in the run's entries
    // (-1 when unknown) and, for a folder, the 1-based line that named it
    // first.
    qsizetype entry = -1;
    qint64 line = 0;
};

} // namespace Core
