#include "app/exit_status.h"

#include "platform/console_window_services.h"

namespace App {

CreationOutcome creationOutcome(const Platform::ConsoleWindowServices& services)
{
    CreationOutcome outcome;
    outcome.done = services.lastText() == QLatin1String("Done.");
    outcome.failures = services.warningCount();
    return outcome;
}

int creationExitStatus(const CreationOutcome& outcome)
{
    if (!outcome.done)
        return kExitStopped;
    if (outcome.failures > 0)
        return kExitFailures;
    return kExitDone;
}

} // namespace App
