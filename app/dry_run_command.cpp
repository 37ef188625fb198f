/*
 * Runs --create --dry-run: reads the list arguments, plans the run without creating anything and
 * writes the plan as tab-separated rows. The drive-map report and the list files that could not be
 * read go to err first. A plan stopped by a first-line test writes no rows and returns
 * kExitStopped; otherwise the status is 1 when any row is Cannot or any list file failed.
 */
#include "app/dry_run_command.h"

#include "app/exit_status.h"
#include "app/failure_lines.h"
#include "app/list_arguments.h"
#include "app/standard_input.h"
#include "app/terminal_text.h"
#include "core/creation_run.h"
#include "core/drive_map_report.h"
#include "core/run_plan.h"
#include "platform/environment.h"

#include <QIODevice>

namespace App {

namespace {

using App::escapeControls;

QString rowLine(const Core::PlanRow& row, const ListFileNames& names)
{
    // A row whose entry is out of range gets an empty file name, so its fourth column reads
    // ":LINE".
    const QString file = row.entry >= 0 && size_t(row.entry) < names.shown.size()
                             ? names.shown[size_t(row.entry)]
                             : QString();
    // Tabs and line breaks in a name are escaped, so the columns hold.
    return QStringList{Core::stateWord(row.state), escapeControls(row.hostPath),
                       escapeControls(row.folder), file + u':' + QString::number(row.line),
                       escapeControls(row.cause)}
               .join(u'\t') +
           u'\n';
}

void writeRows(const Core::RunPlan& plan, const ListFileNames& names, QIODevice& out)
{
    QByteArray text;
    for (const Core::PlanRow& row : plan.rows) {
        text += rowLine(row, names).toUtf8();
        // Written in pieces: a plan of millions of lines is not held twice.
        if (text.size() > (1 << 20)) {
            out.write(text);
            text.clear();
        }
    }
    out.write(text);
}

} // namespace

int runDryRunCommand(const Core::RunContext& context, const QStringList& hostFiles, QIODevice& out,
                     QIODevice& err)
{
    StandardInputCopy standardInput;
    const ListArguments lists = listArguments(context.environment, hostFiles, standardInput);
    const QString driveMap = Core::driveMapReport(context.environment.drives());
    if (!driveMap.isEmpty())
        err.write((App::boxTextForTerminal(driveMap) + u'\n').toUtf8());

    const Core::RunPlan plan = Core::planRun(context, lists.entries);
    // A result with only listFiles filled, so failureLines gives list-file lines and no folder
    // lines.
    Core::RunResult unread;
    unread.listFiles = plan.listFiles;
    err.write(failureLines(unread, lists.names).toUtf8());
    // A negative stoppedAt means no list file failed the first-line test.
    if (plan.stoppedAt >= 0) {
        const QString file = lists.names.shown[size_t(plan.stoppedAt)];
        err.write((QStringLiteral("brimwell: ") + Core::planStopText(file) + u'\n').toUtf8());
        return kExitStopped;
    }
    writeRows(plan, lists.names, out);
    const bool failed = plan.count(Core::PlanRow::State::Cannot) > 0 || !plan.listFiles.empty();
    return failed ? kExitFailures : kExitDone;
}

} // namespace App
