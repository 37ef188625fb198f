#include "app/create_command.h"

#include "app/console_window_services.h"
#include "app/exit_status.h"
#include "app/failure_lines.h"
#include "app/interrupt_request.h"
#include "app/list_arguments.h"
#include "app/progress_line.h"
#include "app/standard_input.h"
#include "app/terminal_text.h"
#include "core/creation_run.h"
#include "core/drive_map_report.h"
#include "platform/environment.h"
#include "undo/recorded_run.h"

#include <QIODevice>

#include <vector>

namespace App {

namespace {

// The run reports as it does in the window, so a report reads the same in
// both places.
constexpr char16_t kCreateLocation[] = u"Form1.PushButton2_Click";
constexpr char16_t kHelpLocation[] = u"Form1.PushButton1_Click";

// The last box is the result when the run ended with it ("Done." and what
// failed); a run that stopped ended with diagnostics only.
void writeResult(App::ConsoleWindowServices& services, const Core::RunResult& result,
                 const ListFileNames& names, QIODevice& out)
{
    const std::optional<QString> last = services.takeLastNotice();
    if (!last)
        return;
    if (result.end != Core::RunResult::End::Done &&
        result.end != Core::RunResult::End::StoppedByUser) {
        services.writeDiagnostic(*last);
        return;
    }
    out.write((App::boxTextForTerminal(resultText(*last, result, names)) + u'\n').toUtf8());
}

} // namespace

int runCreateCommand(const Core::RunContext& context, const QStringList& hostFiles, QIODevice& out,
                     QIODevice& err, bool showProgress)
{
    const Platform::Environment& env = context.environment;
    StandardInputCopy standardInput;
    const ListArguments lists = listArguments(env, hostFiles, standardInput);

    App::ConsoleWindowServices services(err);
    ProgressLine progress(err, showProgress);
    services.setBeforeOutput([&] { progress.clear(); });
    // Said before the run: a mapping the lists never use does not fail it.
    const QString driveMap = Core::driveMapReport(env.drives());
    if (!driveMap.isEmpty())
        services.writeDiagnostic(driveMap);
    Core::RunProgress hook;
    hook.update = [&](const Core::RunCounts& c) { progress.update(c); };
    // Ctrl+C, SIGTERM or a hangup stops the run as Stop does in the window
    // (the record keeps what was made); a second one ends the process.
    const App::InterruptRequest interrupt;
    hook.stopRequested = [&] { return interrupt.requested(); };

    Core::RunGuard guard;
    // Every folder the run makes is recorded as it goes, for --undo.
    const Undo::RecordedRun run = Undo::runRecorded(context, lists.entries, services, guard,
                                                    QString::fromUtf16(kCreateLocation),
                                                    QString::fromUtf16(kHelpLocation), &hook);
    const Core::RunResult& result = run.result;
    progress.clear();
    if (run.recordProblem)
        err.write(QStringLiteral("brimwell: the run cannot be undone: %1\n")
                      .arg(run.recordProblem->text())
                      .toUtf8());
    err.write(failureLines(result, lists.names).toUtf8());
    writeResult(services, result, lists.names, out);
    return creationExitStatus(result, services.warningCount(), interrupt.signalNumber());
}

} // namespace App
