#include "app/undo_command.h"

#include "app/exit_status.h"
#include "core/undo_last_run.h"
#include "platform/console_window_services.h"
#include "platform/environment.h"

namespace App {

int runUndoCommand(std::shared_ptr<const Platform::Environment> env, QIODevice& out)
{
    Platform::installEnvironment(std::move(env));
    Platform::ConsoleWindowServices services(out);
    const Core::UndoResult result = Core::undoLastRun(services, Core::UndoAsk::DontAsk);
    return result.nothingLeft() ? kExitDone : kExitFailures;
}

} // namespace App
