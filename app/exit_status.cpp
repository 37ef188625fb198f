#include "app/exit_status.h"

#include "core/creation_run.h"

namespace App {

int creationExitStatus(const Core::RunResult& result, int reports)
{
    if (result.end == Core::RunResult::End::StoppedByUser)
        return kExitInterrupted;
    if (result.end != Core::RunResult::End::Done)
        return kExitStopped;
    if (!result.folders.empty() || !result.listFiles.empty() || reports > 0)
        return kExitFailures;
    return kExitDone;
}

} // namespace App
