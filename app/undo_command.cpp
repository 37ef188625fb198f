#include "app/undo_command.h"

#include "app/exit_status.h"
#include "app/progress_line.h"
#include "core/undo_last_run.h"
#include "platform/console_window_services.h"
#include "platform/environment.h"
#include "platform/interrupt_request.h"
#include "platform/terminal_text.h"

#include <QIODevice>

#include <optional>

namespace App {

int runUndoCommand(std::shared_ptr<const Platform::Environment> env, QIODevice& out, QIODevice& err,
                   bool showProgress)
{
    Platform::installEnvironment(std::move(env));
    Platform::ConsoleWindowServices services(err);
    ProgressLine progress(err, showProgress);
    services.setBeforeOutput([&] { progress.clear(); });
    // Ctrl+C stops as Stop does in the window: the folders not yet tried
    // stay recorded for the next undo.
    const Platform::InterruptRequest interrupt;
    const Platform::RemovalProgress hook{
        [&](qsizetype done, qsizetype total) { progress.updateRemoval(done, total); },
        [&] { return interrupt.requested(); }};
    const Core::UndoResult result = Core::undoLastRun(services, Core::UndoAsk::DontAsk, &hook);
    progress.clear();
    // The last box says what was done: the result, the one thing on `out`.
    if (const std::optional<QString> said = services.takeLastNotice())
        out.write((Platform::boxTextForTerminal(*said) + u'\n').toUtf8());
    if (result.end == Core::UndoResult::End::Stopped)
        return kExitInterrupted;
    return result.nothingLeft() ? kExitDone : kExitFailures;
}

} // namespace App
