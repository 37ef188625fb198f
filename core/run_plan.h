#pragma once

#include "core/run_context.h"
#include "core/run_failure.h"

#include <QByteArray>
#include <QString>

#include <vector>

// The plan of a run: what "Start Creating Folders" would do with a list,
// found by the run's own reading, cleaning and creation code while creation
// only pretends (Core::PretendingFolderMaker over the context's own maker).
// Nothing is created, no box is shown, no setting is written.
namespace Core {

struct PlanRow {
    enum class State { New, Exists, Cannot };
    State state = State::New;
    QString folder;   // the line as cleaned, C:\...
    QString hostPath; // where that is on this computer; "" where it has none
    qsizetype entry = -1;
    qint64 line = 0;
    QString cause; // in plain words, for Cannot
};

struct RunPlan {
    std::vector<QString> entries;      // the list files, as the run was given them
    std::vector<PlanRow> rows;         // one per line that names a folder, in the run's order
    std::vector<RunFailure> listFiles; // could not be read
    // The entry whose first line fails the test: the run would stop there
    // and create nothing.
    qsizetype stoppedAt = -1;
    // The host paths of every folder the run would make, parents included.
    std::vector<QByteArray> made;

    qsizetype count(PlanRow::State state) const;
};

RunPlan planRun(const RunContext& context, const std::vector<QString>& entries);

// "1,234 new, 56 already exist, 3 cannot be created"
QString planCounts(const RunPlan& plan);
// "This run would stop at C:\x\list.txt: its first line does not start with
// a drive; nothing would be created."
QString planStopText(const QString& listFile);
// "new", "exists", "cannot"
QString stateWord(PlanRow::State state);

} // namespace Core
