/*
 * Runs a folder creation with the context's maker wrapped in a JournalingFolderMaker, so each
 * folder it makes goes to a RunJournal built before the run. After the run, finish() writes the
 * end line, and the journal's problem is returned with the result.
 */
#include "undo/recorded_run.h"

#include "undo/journaling_folder_maker.h"
#include "undo/run_journal.h"

namespace Undo {

RecordedRun runRecorded(const Core::RunContext& context, const std::vector<QString>& entries,
                        Platform::WindowServices& services, Core::RunGuard& guard,
                        const QString& location, const QString& helpLocation,
                        const Core::RunProgress* progress)
{
    QStringList lists;
    for (const QString& entry : entries)
        lists.push_back(entry);
    RunJournal journal(context.environment.user(), lists);
    JournalingFolderMaker recording(context.folders, journal);
    RecordedRun run;
    run.result = Core::runCreation(context.with(recording), entries, services, guard, location,
                                   helpLocation, progress);
    // Before problem(): a failed last write here still sets the problem.
    journal.finish();
    run.recordProblem = journal.problem();
    return run;
}

} // namespace Undo
