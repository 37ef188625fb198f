#pragma once

#include "core/creation_run.h"
#include "platform/fs_error.h"

#include <optional>

namespace Undo {

// A creation run whose folders are recorded as it goes, so that it can be
// undone: what the window's "Start Creating Folders" and --create run.
struct RecordedRun {
    Core::RunResult result;
    // Why the record could not be kept: the folders are made, only the way
    // back is lost.
    std::optional<Platform::FsFailure> recordProblem;
};

// Runs the creation with the context's folder maker under a journal of the
// user's state folder. A second start while a run goes on records nothing:
// that run does.
RecordedRun runRecorded(const Core::RunContext& context, const std::vector<QString>& entries,
                        Platform::WindowServices& services, Core::RunGuard& guard,
                        const QString& location, const QString& helpLocation,
                        const Core::RunProgress* progress = nullptr);

} // namespace Undo
