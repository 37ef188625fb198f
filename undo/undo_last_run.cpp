/*
 * Undoes the last recorded run of the context's user. It reads that run's record and asks first
 * unless told not to. It then judges every recorded folder, removes those proven to be the run's,
 * and rewrites the record or forgets it. undoLastRun drives this sequence. removeJudged hands the
 * folders that must stay recorded to updateRecord, which forgets the whole run when none are left.
 * The text helpers build the question and the report in English, naming paths in the environment's
 * notation and separating lines with carriage returns.
 */
#include "undo/undo_last_run.h"

#include "core/grouped_number.h"
#include "platform/host_name.h"
#include "platform/host_paths.h"
#include "undo/folder_proof.h"
#include "undo/journal_text.h"

#include <QLocale>

namespace Undo {

namespace {

// Each reason's section lists at most this many paths and sums up the rest; for example, 13
// folders kept as not empty give 10 path lines and then "... and 3 more."
constexpr size_t kShownPerSection = 10;

// The texts are English whatever the user's language: numbers grouped with
// commas, months by their short names.
const QLocale& english()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedKingdom);
    return locale;
}

QString shownTime(const QDateTime& t)
{
    // The time is converted to local time before formatting, so it reads on the user's clock
    // whatever zone the record holds.
    return english().toString(t.toLocalTime(), QStringLiteral("d MMM yyyy HH:mm"));
}

// "1 folder", "5,000 folders".
QString folders(qsizetype n)
{
    return Core::groupedNumber(n) +
           (n == 1 ? QStringLiteral(" folder") : QStringLiteral(" folders"));
}

// The folder in the user's notation, or its host path where there is none.
QString shownPath(const Platform::Environment& env, const QByteArray& hostPath)
{
    const QString host = Platform::decodeHostName(hostPath.constData());
    const QString path = Platform::fromHostPath(env, host);
    return path.isEmpty() ? host : path;
}

QString describedLine(const Platform::Environment& env, const KeptFolder& kept)
{
    const QString path = shownPath(env, kept.hostPath);
    // Only entries kept as CannotRemove carry a failure worth showing; every other reason shows
    // the bare path.
    if (kept.why != KeptFolder::Why::CannotRemove)
        return path;
    return path + QStringLiteral(" (") + Platform::errnoText(kept.failure.hostErrno) + u')';
}

void appendSection(const Platform::Environment& env, QString& text,
                   const std::vector<KeptFolder>& kept, KeptFolder::Why why,
                   const QString& singular, const QString& plural)
{
    // Pointers keep the entries in the order of `kept`, so the paths listed are the first ones met
    // with this reason.
    std::vector<const KeptFolder*> these;
    for (const KeptFolder& k : kept) {
        if (k.why == why)
            these.push_back(&k);
    }
    if (these.empty())
        return;
    // Each section starts after a blank line, and its heading picks the singular or plural
    // wording: "1 folder was kept…" against "5,000 folders were kept…".
    text += QStringLiteral("\r\r") + folders(qsizetype(these.size())) + u' ' +
            (these.size() == 1 ? singular : plural);
    const size_t shown = std::min(these.size(), kShownPerSection);
    for (size_t i = 0; i < shown; ++i)
        text += u'\r' + describedLine(env, *these[i]);
    if (these.size() > shown)
        text += QStringLiteral("\r... and %1 more.")
                    .arg(Core::groupedNumber(qsizetype(these.size() - shown)));
}

// One sentence a drive: these folders may well be the run's, and stay
// recorded for an undo once that can be told.
void appendRemounted(const Platform::Environment& env, QString& text,
                     const std::vector<KeptFolder>& kept)
{
    std::vector<std::pair<QString, qsizetype>> drives; // in the order first met
    for (const KeptFolder& k : kept) {
        if (k.why != KeptFolder::Why::Remounted)
            continue;
        const QString path = shownPath(env, k.hostPath);
        // The drive is the first two characters when the second one is a colon, so "D:\x" gives
        // "D:". Paths without a drive letter share an empty key, which is printed as "its drive".
        const QString drive = path.size() >= 2 && path[1] == u':' ? path.left(2) : QString();
        auto at = std::find_if(drives.begin(), drives.end(),
                               [&](const auto& d) { return d.first == drive; });
        if (at == drives.end())
            drives.emplace_back(drive, 1);
        else
            ++at->second;
    }
    for (const auto& [drive, count] : drives)
        text += QStringLiteral("\r\rKept %1 on %2: the drive was mounted again since the run, so "
                               "Brimwell cannot tell its folders from others")
                    .arg(folders(count), drive.isEmpty() ? QStringLiteral("its drive") : drive);
}

// Judges every folder before any is removed (a removal changes the folder
// above it), removes what is the run's; what stays recorded for a later
// undo: those left by a stop, as they stand now, and those whose drive was
// mounted again, which may be the run's.
std::vector<MadeFolder> removeJudged(const Core::RunContext& context, LastRun& run,
                                     RemovalOutcome& removal, const RemovalProgress* progress)
{
    // The record's time in milliseconds becomes nanoseconds since the epoch, so 1,500 ms gives
    // 1,500,000,000. An invalid time gives 0.
    const qint64 lastWritten =
        run.lastWritten.isValid() ? run.lastWritten.toMSecsSinceEpoch() * 1000000 : 0;
    // The run's folders are moved into the judging, so run.folders must not be read after this
    // line.
    Judged judged = judgeFolders(std::move(run.folders), lastWritten, context.calls);
    removal = removeMadeFolders(std::move(judged.toRemove), context.calls, progress);
    // The folders judged notTheFolder are counted as gone, so the report's total still accounts
    // for them.
    removal.gone += judged.notTheFolder;
    // This is a copy, because removal.left stays in the outcome, where the report's total and the
    // "other N" sentence count it.
    std::vector<MadeFolder> stillRecorded = removal.left;
    // The change times are taken again so that a later undo compares the folders against how they
    // stand now.
    takeChangeTimesAgain(stillRecorded);
    for (auto& [folder, proof] : judged.kept) {
        using Why = KeptFolder::Why;
        // Any proof other than Changed or Unproven is reported as Remounted.
        const Why why = proof == Proof::Changed    ? Why::Changed
                        : proof == Proof::Unproven ? Why::Unproven
                                                   : Why::Remounted;
        // Only remounted folders go back into the record. Changed and Unproven folders are
        // reported once and then dropped, and every kept entry gets an empty failure.
        if (why == Why::Remounted)
            stillRecorded.push_back(folder);
        removal.kept.push_back({folder.hostPath, why, {}});
    }
    return stillRecorded;
}

// Keeps what stays recorded, or forgets the run; what the report adds.
QString updateRecord(const LastRun& run, const RemovalOutcome& removal,
                     const std::vector<MadeFolder>& stillRecorded)
{
    // When nothing stays recorded, the whole run is forgotten. Only a failure to do so adds text
    // to the report.
    if (stillRecorded.empty()) {
        if (const auto problem = forgetRun(run))
            return QStringLiteral("\r\rThe record of the run could not be removed: ") +
                   problem->text();
        return {};
    }
    if (const auto problem = keepOnly(run, stillRecorded))
        return QStringLiteral("\r\rThe record of the run could not be updated: ") + problem->text();
    // After a stop, the sentence counts only removal.left and not the remounted folders that were
    // also kept.
    if (removal.stopped())
        return QStringLiteral("\r\rThe other %1 are left for the next undo.")
            .arg(folders(qsizetype(removal.left.size())));
    return {};
}

} // namespace

QString nothingToUndoText()
{
    return QStringLiteral("Nothing to undo.");
}

QString unrecordedRunText(const QDateTime& started)
{
    const QString when =
        started.isValid() ? QStringLiteral(" (") + shownTime(started) + u')' : QString();
    return QStringLiteral("The last run%1 could not be recorded; nothing to undo.").arg(when);
}

QString runDescription(const QDateTime& started, const QStringList& listFiles)
{
    QString run = started.isValid() ? QStringLiteral("the run of ") + shownTime(started)
                                    : QStringLiteral("the last run");
    if (listFiles.isEmpty())
        return run;
    constexpr qsizetype kNamed = 3;
    // At most three list files are named. Five files give "a, b, c, and 2 more".
    QStringList named = listFiles.mid(0, kNamed);
    if (listFiles.size() > kNamed)
        named.push_back(
            QStringLiteral("and %1 more").arg(Core::groupedNumber(listFiles.size() - kNamed)));
    return run + QStringLiteral(" (") + named.join(QStringLiteral(", ")) + u')';
}

QString undoQuestion(qsizetype n, const QDateTime& started, const QStringList& listFiles)
{
    return QStringLiteral("Remove the %1 that %2 created? Folders that now hold anything are kept.")
        .arg(n == 1 ? QStringLiteral("1 folder") : folders(n), runDescription(started, listFiles));
}

QString undoReport(const Platform::Environment& env, const RemovalOutcome& outcome,
                   qsizetype unreadable)
{
    using Why = KeptFolder::Why;
    // The total covers every folder in the outcome. For example, 3 removed, 1 gone, 2 kept and 4
    // left give "3 of 10 folders were removed."
    const qsizetype total = outcome.removed + outcome.gone + qsizetype(outcome.kept.size()) +
                            qsizetype(outcome.left.size());
    QString text = outcome.stopped()
                       ? QStringLiteral("Stopped.\r%1 of %2 folders were removed.")
                             .arg(Core::groupedNumber(outcome.removed), Core::groupedNumber(total))
                       : QStringLiteral("Removed ") + folders(outcome.removed) + u'.';
    // Sections follow in this fixed order, and a reason with no folders adds nothing.
    appendSection(env, text, outcome.kept, Why::NotEmpty,
                  QStringLiteral("was kept because it is not empty:"),
                  QStringLiteral("were kept because they are not empty:"));
    appendSection(env, text, outcome.kept, Why::CannotRemove,
                  QStringLiteral("could not be removed:"), QStringLiteral("could not be removed:"));
    appendSection(env, text, outcome.kept, Why::OutOfReach,
                  QStringLiteral("was kept because a link or a file is on its way, or its drive "
                                 "is not there:"),
                  QStringLiteral("were kept because a link or a file is on their way, or their "
                                 "drive is not there:"));
    appendSection(env, text, outcome.kept, Why::Changed,
                  QStringLiteral("was kept because it changed after the run:"),
                  QStringLiteral("were kept because they changed after the run:"));
    appendSection(
        env, text, outcome.kept, Why::Unproven,
        QStringLiteral("was kept because the run could not note which folder it made:"),
        QStringLiteral("were kept because the run could not note which folders it made:"));
    // Remounted folders come after the reason sections, grouped into one sentence per drive.
    appendRemounted(env, text, outcome.kept);
    // Unreadable records get a closing sentence whose verbs agree with the count.
    if (unreadable > 0)
        text += QStringLiteral("\r\rThe record of %1 could not be read; %2 left as %3.")
                    .arg(folders(unreadable),
                         unreadable == 1 ? QStringLiteral("it was") : QStringLiteral("they were"),
                         unreadable == 1 ? QStringLiteral("it is") : QStringLiteral("they are"));
    return text;
}

UndoResult undoLastRun(const Core::RunContext& context, Platform::WindowServices& services,
                       UndoAsk ask, const RemovalProgress* progress)
{
    using WS = Platform::WindowServices;
    UndoResult result;
    std::optional<LastRun> run = readLastRun(context.environment.user());
    // The record is left untouched and the result stays NothingToUndo.
    if (run && run->unrecorded) {
        // Nothing older may be taken for it: the mark stays until the next run.
        services.messageBox(unrecordedRunText(run->started), WS::Buttons::Ok, WS::Icon::Warning);
        return result;
    }
    // When there is no record, or a record with no folders and no unreadable entries, an existing
    // record is forgotten and its failure ignored. The end stays NothingToUndo.
    if (!run || (run->folders.empty() && run->unreadable == 0)) {
        if (run)
            forgetRun(*run);
        services.messageBox(nothingToUndoText());
        return result;
    }
    result.unreadable = run->unreadable;
    result.run = runDescription(run->started, run->listFiles);
    // The question is asked only when there are folders, so a run with only unreadable records
    // goes straight to the report. Any answer other than Yes leaves the record as it was.
    if (ask == UndoAsk::Ask && !run->folders.empty() &&
        services.messageBox(
            undoQuestion(qsizetype(run->folders.size()), run->started, run->listFiles),
            WS::Buttons::YesNo) != WS::Answer::Yes) {
        result.end = UndoResult::End::Declined;
        return result;
    }
    // The report is built before updateRecord runs, so a failure to rewrite the record can be
    // appended to it.
    std::vector<MadeFolder> stillRecorded = removeJudged(context, *run, result.removal, progress);
    QString text = undoReport(context.environment, result.removal, result.unreadable);
    result.end = result.removal.stopped() ? UndoResult::End::Stopped : UndoResult::End::Done;
    text += updateRecord(*run, result.removal, stillRecorded);
    // A stop is the user's choice, not a failure.
    const bool failed = !result.removal.kept.empty() || result.unreadable > 0;
    services.messageBox(text, WS::Buttons::Ok, failed ? WS::Icon::Warning : WS::Icon::None);
    return result;
}

} // namespace Undo
