#include "app/undo_command.h"

#include "app/exit_status.h"
#include "core/undo_last_run.h"
#include "platform/console_window_services.h"
#include "platform/environment.h"
#include "platform/terminal_text.h"

#include <QIODevice>

#include <optional>

namespace App {

int runUndoCommand(std::shared_ptr<const Platform::Environment> env, QIODevice& out, QIODevice& err)
{
    Platform::installEnvironment(std::move(env));
    Platform::ConsoleWindowServices services(err);
    const Core::UndoResult result = Core::undoLastRun(services, Core::UndoAsk::DontAsk);
    // The last box says what was done: the result, the one thing on `out`.
    if (const std::optional<QString> said = services.takeLastNotice())
        out.write((Platform::boxTextForTerminal(*said) + u'\n').toUtf8());
    return result.nothingLeft() ? kExitDone : kExitFailures;
}

} // namespace App
