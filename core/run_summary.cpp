/*
 * Builds the text of a run's last box: "Done." or "Stopped." with the counts, then up to two
 * failure sections, folders before list files. Each section names every failing thing once, by its
 * `what` text, and shows at most ten of them. The public functions call appendSections, which
 * calls appendSection once per kind, and that uses firstOfEach to drop repeats.
 */
#include "core/run_summary.h"

#include "core/grouped_number.h"
#include "core/plain_cause.h"

#include <QSet>

namespace Core {

namespace {

constexpr size_t kShownPerSection = 10;

// Each thing once, where it first failed: the same folder on several lines
// (or a list file listed twice) fails the same way each time.
std::vector<const RunFailure*> firstOfEach(const std::vector<RunFailure>& failures)
{
    // Holds pointers into `failures`, so the result is only usable while that vector lives; order
    // is that of first appearance.
    std::vector<const RunFailure*> out;
    out.reserve(failures.size());
    QSet<QString> seen;
    for (const RunFailure& f : failures) {
        if (!seen.contains(f.what)) {
            seen.insert(f.what);
            out.push_back(&f);
        }
    }
    return out;
}

void appendSection(QString& text, const std::vector<RunFailure>& all, FailedItem item,
                   const char* singular, const char* plural)
{
    const std::vector<const RunFailure*> failures = firstOfEach(all);
    // A kind with no failures adds no heading at all, so a clean run's text stays just "Done.".
    if (failures.empty())
        return;
    text += QStringLiteral("\r\r%1 %2:")
                .arg(failures.size())
                .arg(QLatin1String(failures.size() == 1 ? singular : plural));
    // With 12 distinct failures, 10 lines are shown and the tail reads "... and 2 more.".
    const size_t shown = std::min(failures.size(), kShownPerSection);
    for (size_t i = 0; i < shown; ++i)
        text += u'\r' + failures[i]->what + QStringLiteral(" (") + plainCause(*failures[i], item) +
                u')';
    if (failures.size() > shown)
        text += QStringLiteral("\r... and %1 more.").arg(failures.size() - shown);
}

void appendSections(QString& text, const std::vector<RunFailure>& folders,
                    const std::vector<RunFailure>& listFiles)
{
    appendSection(text, folders, FailedItem::Folder, "folder could not be created",
                  "folders could not be created");
    appendSection(text, listFiles, FailedItem::ListFile, "list file could not be read",
                  "list files could not be read");
}

} // namespace

QString runSummary(const std::vector<RunFailure>& folders, const std::vector<RunFailure>& listFiles)
{
    QString text = QStringLiteral("Done.");
    // Sections always start with "\r\r", so they sit below the opening line after a blank line.
    appendSections(text, folders, listFiles);
    return text;
}

QString stoppedRunSummary(qint64 made, qint64 toDo, const std::vector<RunFailure>& folders,
                          const std::vector<RunFailure>& listFiles)
{
    QString text = QStringLiteral("Stopped.\r%1 of %2 folders were created.")
                       .arg(groupedNumber(made), groupedNumber(toDo));
    appendSections(text, folders, listFiles);
    return text;
}

} // namespace Core
