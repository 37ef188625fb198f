/*
 * Builds the progress window's lines, with each count passed through groupedNumber.
 */
#include "core/progress_text.h"

namespace Core {

QString runProgressText(const RunCounts& counts)
{
    // Once any folders are counted to do, the folder line replaces the list-file line; with
    // foldersToDo at 0, the list-file counts are shown.
    if (counts.foldersToDo > 0)
        return QStringLiteral("Creating folders: %1 of %2")
            .arg(groupedNumber(counts.foldersDone), groupedNumber(counts.foldersToDo));
    return QStringLiteral("Reading list files: %1 of %2")
        .arg(groupedNumber(counts.listFilesDone), groupedNumber(counts.listFilesToDo));
}

QString walkProgressText(qint64 folders, qint64 files)
{
    return QStringLiteral("Looking through folders: %1 folders, %2 files")
        .arg(groupedNumber(folders), groupedNumber(files));
}

QString undoProgressText(qint64 done, qint64 total)
{
    return QStringLiteral("Removing folders: %1 of %2")
        .arg(groupedNumber(done), groupedNumber(total));
}

} // namespace Core
