/*
 * Turns a run's failures into command-line text: failureLines gives one line per failed folder and
 * list file, and resultText rebuilds the last box when the run could not name some list file. Both
 * look up a failure's entry in ListFileNames and fall back when the index is out of range: fileOf
 * to the failure's own escaped what, whyNotRead to the plain cause.
 */
#include "app/failure_lines.h"

#include "app/terminal_text.h"
#include "core/creation_run.h"
#include "core/plain_cause.h"
#include "core/run_summary.h"

#include <QSet>

namespace App {

namespace {

using App::escapeControls;

QString fileOf(const Core::RunFailure& failure, const ListFileNames& names)
{
    if (failure.entry >= 0 && size_t(failure.entry) < names.shown.size())
        return names.shown[size_t(failure.entry)];
    return escapeControls(failure.what);
}

QString whyNotRead(const Core::RunFailure& failure, const ListFileNames& names)
{
    if (failure.entry >= 0 && size_t(failure.entry) < names.unusable.size() &&
        !names.unusable[size_t(failure.entry)].isEmpty())
        return names.unusable[size_t(failure.entry)];
    return Core::plainCause(failure, Core::FailedItem::ListFile);
}

} // namespace

QString failureLines(const Core::RunResult& result, const ListFileNames& names)
{
    QString text;
    QSet<QString> seen;
    for (const Core::RunFailure& f : result.folders) {
        // Folders are matched by what alone, so a folder failing in two list files is reported
        // only where it first failed.
        if (seen.contains(f.what))
            continue;
        seen.insert(f.what);
        // One arg() call: a % in a name is not taken for a place holder.
        text += QStringLiteral("brimwell: %1:%2: %3: %4\n")
                    .arg(fileOf(f, names), QString::number(f.line), escapeControls(f.what),
                         escapeControls(Core::plainCause(f, Core::FailedItem::Folder)));
    }
    // Cleared because list files are deduplicated separately, keyed by the shown name rather than
    // by what.
    seen.clear();
    for (const Core::RunFailure& f : result.listFiles) {
        const QString file = fileOf(f, names);
        if (seen.contains(file))
            continue;
        seen.insert(file);
        text +=
            QStringLiteral("brimwell: %1: %2\n").arg(file, escapeControls(whyNotRead(f, names)));
    }
    return text;
}

QString resultText(const QString& lastBox, const Core::RunResult& result,
                   const ListFileNames& names)
{
    std::vector<Core::RunFailure> listFiles = result.listFiles;
    bool renamed = false;
    for (Core::RunFailure& f : listFiles) {
        // Only a failure with an empty what is renamed: the run had no usable name for it, so the
        // name as given and its reason are put in.
        if (f.what.isEmpty() && f.entry >= 0 && size_t(f.entry) < names.shown.size()) {
            f.what = names.shown[size_t(f.entry)];
            f.description = whyNotRead(f, names);
            f.cause.reset(); // the run looked for no file: its finding says nothing
            renamed = true;
        }
    }
    // Nothing renamed means the run's own box already names every list file, so it is used as it
    // stands.
    if (!renamed)
        return lastBox;
    // A stopped run's summary keeps the counts of folders made and still to do.
    if (result.end == Core::RunResult::End::StoppedByUser)
        return Core::stoppedRunSummary(result.foldersMade, result.foldersToDo, result.folders,
                                       listFiles);
    return Core::runSummary(result.folders, listFiles);
}

} // namespace App
