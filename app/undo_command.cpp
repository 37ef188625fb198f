#include "app/undo_command.h"

#include "app/console_window_services.h"
#include "app/exit_status.h"
#include "app/interrupt_request.h"
#include "app/progress_line.h"
#include "app/terminal_text.h"
#include "platform/environment.h"
#include "undo/undo_last_run.h"

#include <QIODevice>

#include <optional>

namespace App {

int runUndoCommand(const Core::RunContext& context, QIODevice& out, QIODevice& err,
                   bool showProgress)
{
    App::ConsoleWindowServices services(err);
    ProgressLine progress(err, showProgress);
    services.setBeforeOutput([&] { progress.clear(); });
    // Ctrl+C, SIGTERM or a hangup stops as Stop does in the window: the
    // folders not yet tried stay recorded for the next undo.
    const App::InterruptRequest interrupt;
    const Undo::RemovalProgress hook{
        [&](qsizetype done, qsizetype total) { progress.updateRemoval(done, total); },
        [&] { return interrupt.requested(); }};
    const Undo::UndoResult result =
        Undo::undoLastRun(context, services, Undo::UndoAsk::DontAsk, &hook);
    progress.clear();
    // Which run it was goes with the diagnostics; the last box says what
    // was done: the result, the one thing on `out`.
    if (!result.run.isEmpty())
        err.write(
            (QStringLiteral("brimwell: undoing ") + App::boxTextForTerminal(result.run) + u'\n')
                .toUtf8());
    if (const std::optional<QString> said = services.takeLastNotice())
        out.write((App::boxTextForTerminal(*said) + u'\n').toUtf8());
    if (result.end == Undo::UndoResult::End::Stopped)
        return stoppedBySignalStatus(interrupt.signalNumber());
    return result.nothingLeft() ? kExitDone : kExitFailures;
}

} // namespace App
