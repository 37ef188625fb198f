/*
 * Works out what a creation run would do without changing anything: planRun runs runCreation
 * through a PretendingFolderMaker and boxes that show nothing, and takes one row per line from the
 * progress observer. Rows that failed are then matched against the failures the run names. The
 * plan also keeps the pretended folders, the list-file failures and where the run stopped.
 * planCounts, planStopText and stateWord turn the plan into text.
 */
#include "core/run_plan.h"

#include "core/creation_run.h"
#include "core/grouped_number.h"
#include "core/plain_cause.h"
#include "core/pretending_folder_maker.h"
#include "platform/host_name.h"
#include "platform/host_paths.h"

#include <QHash>

#include <algorithm>

namespace Core {

namespace {

// The run's boxes are not shown: what they would say is in the plan.
class NoBoxes : public Platform::WindowServices {
public:
    // Every message box the run raises is answered Ok without a window being shown.
    Answer messageBox(const QString&, Buttons, Icon, const QString&) override { return Answer::Ok; }
    QString inputBox(const QString&, const QString&) override { return {}; }
    FileDialogResult openFileDialog(QWidget*, const FileDialogSettings&) override { return {}; }
    QString browseForFolder(QWidget*, const QString&, const QString&) override { return {}; }
    void shellOpen(const QString&) override {}
    void openFile(const QString&) override {}
    void showInFolder(const QString&) override {}
    void shellCommand(const QString&, const QStringList&) override {}
    void processEvents() override {}
    QPoint cursorPos() override { return {}; }
};

QString hostPathOf(const Platform::Environment& env, const QString& folder)
{
    // A path that cannot be translated for creation leaves the row's host path empty rather than
    // failing the row.
    const Platform::HostPath h = Platform::toHostPath(env, folder, Platform::PathPurpose::Create);
    return h.failure ? QString() : Platform::decodeHostName(h.path);
}

PlanRow rowOf(const Platform::Environment& env, const LineOutcome& o)
{
    PlanRow row;
    row.folder = o.folder;
    row.hostPath = hostPathOf(env, o.folder);
    row.entry = o.entry;
    row.line = o.line;
    // A folder that existed wins over a failure, so only a line with neither counts as new.
    row.state = o.existed   ? PlanRow::State::Exists
                : o.failure ? PlanRow::State::Cannot
                            : PlanRow::State::New;
    return row;
}

// A line that failed but whose folder another line makes later is not named
// by the run's summary: by then it exists.
void settleFailures(RunPlan& plan, const std::vector<RunFailure>& named)
{
    // Failures are keyed by list-file index and line, so a row finds the failure its own line
    // produced; if two failures share a place, the last one inserted is kept.
    QHash<QPair<qsizetype, qint64>, const RunFailure*> byPlace;
    byPlace.reserve(qsizetype(named.size()));
    for (const RunFailure& f : named)
        byPlace.insert({f.entry, f.line}, &f);
    for (PlanRow& row : plan.rows) {
        if (row.state != PlanRow::State::Cannot)
            continue;
        const auto failure = byPlace.constFind({row.entry, row.line});
        if (failure == byPlace.cend())
            row.state = PlanRow::State::Exists;
        else
            row.cause = plainCause(**failure, FailedItem::Folder);
    }
}

} // namespace

qsizetype RunPlan::count(PlanRow::State state) const
{
    return std::count_if(rows.begin(), rows.end(),
                         [state](const PlanRow& r) { return r.state == state; });
}

RunPlan planRun(const RunContext& context, const std::vector<QString>& entries)
{
    RunPlan plan;
    plan.entries = entries;
    NoBoxes noBoxes;
    RunGuard guard;
    RunProgress observer;
    observer.lineDone = [&](const LineOutcome& o) {
        plan.rows.push_back(rowOf(context.environment, o));
    };
    // The pretending maker wraps the context's own maker, and with() keeps the same drives, so
    // look-ups see the real state plus the pretended folders.
    PretendingFolderMaker pretend(context.folders);
    RunResult result = runCreation(context.with(pretend), entries, noBoxes, guard, QString(),
                                   QString(), &observer);
    plan.made = pretend.made();
    // This needs the rows the observer gathered and the failures in result.folders, so it runs
    // only after runCreation returns.
    settleFailures(plan, result.folders);
    plan.listFiles = std::move(result.listFiles);
    plan.stoppedAt = result.stoppedAt;
    return plan;
}

QString planCounts(const RunPlan& plan)
{
    return QStringLiteral("%1 new, %2 already exist, %3 cannot be created")
        .arg(groupedNumber(plan.count(PlanRow::State::New)),
             groupedNumber(plan.count(PlanRow::State::Exists)),
             groupedNumber(plan.count(PlanRow::State::Cannot)));
}

QString planStopText(const QString& listFile)
{
    return QStringLiteral("This run would stop at %1: its first line does not start with a "
                          "drive; nothing would be created.")
        .arg(listFile);
}

QString stateWord(PlanRow::State state)
{
    switch (state) {
    case PlanRow::State::New:
        return QStringLiteral("new");
    case PlanRow::State::Exists:
        return QStringLiteral("exists");
    // Cannot breaks out to the return below, so any value not matched above also reads "cannot".
    case PlanRow::State::Cannot:
        break;
    }
    return QStringLiteral("cannot");
}

} // namespace Core
