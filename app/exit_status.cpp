#include "app/exit_status.h"

#include "core/creation_run.h"

#include <csignal>

namespace App {

int stoppedBySignalStatus(int signalNumber)
{
    // Only a signal stops a run on the command line; Ctrl+C's status, should
    // none be named.
    return kExitStoppedBySignal + (signalNumber > 0 ? signalNumber : SIGINT);
}

int creationExitStatus(const Core::RunResult& result, int reports, int stopSignal)
{
    if (result.end == Core::RunResult::End::StoppedByUser)
        return stoppedBySignalStatus(stopSignal);
    if (result.end != Core::RunResult::End::Done)
        return kExitStopped;
    if (!result.folders.empty() || !result.listFiles.empty() || reports > 0)
        return kExitFailures;
    return kExitDone;
}

} // namespace App
