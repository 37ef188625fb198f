#pragma once

#include "core/creation_run.h"
#include "core/grouped_number.h"

#include <QString>

namespace Core {

// The progress window's line for a creation run: the list files while they
// are read, then the folders.
QString runProgressText(const RunCounts& counts);

// The progress window's line while folders are looked through for files.
QString walkProgressText(qint64 folders, qint64 files);

// The progress window's line while the last run is undone.
QString undoProgressText(qint64 done, qint64 total);

} // namespace Core
