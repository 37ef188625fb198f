#pragma once

#include "core/run_context.h"
#include "platform/window_services.h"
#include "undo/folder_removal.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// "Undo Last Run…" and --undo: removes the folders the last run made, as its
// journal names them, and says what it did.
namespace Undo {

enum class UndoAsk { Ask, DontAsk };

struct UndoResult {
    enum class End {
        NothingToUndo, // no run recorded since the last undo
        Declined,      // the question was answered No
        Done,          // the removal ran and its report was shown
        Stopped,       // the removal was stopped; what is left stays recorded
    };
    End end = End::NothingToUndo;
    Undo::RemovalOutcome removal;
    qsizetype unreadable = 0; // records of the journal that could not be read
    // Which run it was: "the run of 13 Dec 2026 08:01 (C:\lists\a.txt)".
    QString run;
    // Every folder the run made is removed or was gone already.
    bool nothingLeft() const
    {
        return removal.kept.empty() && !removal.stopped() && unreadable == 0;
    }
};

// Asks first (with `ask`), removes the last run's folders deepest first
// (their calls spread as the context's policy says), shows the report and
// forgets the run. The record is the one of the
// context's user; boxes go through `services`. A stop asked for through
// `progress` keeps the record of the folders not tried, for the next undo.
UndoResult undoLastRun(const Core::RunContext& context, Platform::WindowServices& services,
                       UndoAsk ask, const RemovalProgress* progress = nullptr);

// The texts, for the window, the command line and the tests. `started` may
// be invalid (the journal's first line was damaged).
QString undoQuestion(qsizetype folders, const QDateTime& started,
                     const QStringList& listFiles = {});
// The folders are named in the notation of `env`.
QString undoReport(const Platform::Environment& env, const RemovalOutcome& outcome,
                   qsizetype unreadable);
QString nothingToUndoText();
QString unrecordedRunText(const QDateTime& started);
// "the run of 13 Dec 2026 08:01", with its list files in brackets.
QString runDescription(const QDateTime& started, const QStringList& listFiles);

} // namespace Undo
