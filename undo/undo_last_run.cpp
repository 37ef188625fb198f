#include "undo/undo_last_run.h"

#include "core/grouped_number.h"
#include "platform/host_name.h"
#include "platform/host_paths.h"
#include "undo/journal_text.h"

#include <QLocale>

namespace Undo {

namespace {

constexpr size_t kShownPerSection = 10;

// The texts are English whatever the user's language: numbers grouped with
// commas, months by their short names.
const QLocale& english()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedKingdom);
    return locale;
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
    if (kept.why != KeptFolder::Why::CannotRemove)
        return path;
    return path + QStringLiteral(" (") + Platform::errnoText(kept.failure.hostErrno) + u')';
}

void appendSection(const Platform::Environment& env, QString& text,
                   const std::vector<KeptFolder>& kept, KeptFolder::Why why,
                   const QString& singular, const QString& plural)
{
    std::vector<const KeptFolder*> these;
    for (const KeptFolder& k : kept) {
        if (k.why == why)
            these.push_back(&k);
    }
    if (these.empty())
        return;
    text += QStringLiteral("\r\r") + folders(qsizetype(these.size())) + u' ' +
            (these.size() == 1 ? singular : plural);
    const size_t shown = std::min(these.size(), kShownPerSection);
    for (size_t i = 0; i < shown; ++i)
        text += u'\r' + describedLine(env, *these[i]);
    if (these.size() > shown)
        text += QStringLiteral("\r... and %1 more.")
                    .arg(Core::groupedNumber(qsizetype(these.size() - shown)));
}

} // namespace

QString nothingToUndoText()
{
    return QStringLiteral("Nothing to undo.");
}

QString undoQuestion(qsizetype n, const QDateTime& started)
{
    const QString run =
        started.isValid()
            ? QStringLiteral("the run of ") +
                  english().toString(started.toLocalTime(), QStringLiteral("d MMM yyyy HH:mm"))
            : QStringLiteral("the last run");
    return QStringLiteral("Remove the %1 that %2 created? Folders that now hold anything are kept.")
        .arg(n == 1 ? QStringLiteral("1 folder") : folders(n), run);
}

QString undoReport(const Platform::Environment& env, const RemovalOutcome& outcome,
                   qsizetype unreadable)
{
    using Why = KeptFolder::Why;
    const qsizetype total = outcome.removed + outcome.gone + qsizetype(outcome.kept.size()) +
                            qsizetype(outcome.left.size());
    QString text = outcome.stopped()
                       ? QStringLiteral("Stopped.\r%1 of %2 folders were removed.")
                             .arg(Core::groupedNumber(outcome.removed), Core::groupedNumber(total))
                       : QStringLiteral("Removed ") + folders(outcome.removed) + u'.';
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
    if (!run || (run->folders.empty() && run->unreadable == 0)) {
        if (run)
            forgetRun(*run);
        services.messageBox(nothingToUndoText());
        return result;
    }
    result.unreadable = run->unreadable;
    if (ask == UndoAsk::Ask && !run->folders.empty() &&
        services.messageBox(undoQuestion(qsizetype(run->folders.size()), run->started),
                            WS::Buttons::YesNo) != WS::Answer::Yes) {
        result.end = UndoResult::End::Declined;
        return result;
    }
    result.removal = removeMadeFolders(std::move(run->folders), context.calls, progress);
    QString text = undoReport(context.environment, result.removal, result.unreadable);
    if (result.removal.stopped()) {
        result.end = UndoResult::End::Stopped;
        if (const auto problem = keepOnly(*run, result.removal.left))
            text += QStringLiteral("\r\rThe record of the run could not be updated: ") +
                    problem->text();
        else
            text += QStringLiteral("\r\rThe other %1 are left for the next undo.")
                        .arg(folders(qsizetype(result.removal.left.size())));
    } else {
        result.end = UndoResult::End::Done;
        if (const auto problem = forgetRun(*run))
            text += QStringLiteral("\r\rThe record of the run could not be removed: ") +
                    problem->text();
    }
    // A stop is the user's choice, not a failure.
    const bool failed = !result.removal.kept.empty() || result.unreadable > 0;
    services.messageBox(text, WS::Buttons::Ok, failed ? WS::Icon::Warning : WS::Icon::None);
    return result;
}

} // namespace Undo
