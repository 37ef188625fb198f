#pragma once

#include "platform/folder_identity.h"
#include "platform/fs_error.h"
#include "platform/user_folders.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The record of a run as it stands in the state folder: one file a run,
// named for its start, its first line "brimwell-journal 2 <ms since 1970,
// UTC>", then a line "list <path>" for each list file of the run, one
// record a made folder:
//   "<check> <device> <node> <mount> <birth> <generation> <changed> <path>"
// (numbers in hex, "-" where the file system gave none; times in ns since
// 1970), or "<check> - <path>" for a folder whose facts could not be
// taken, and "end <ms>" once the run ended. The check is an FNV-1a hash of
// what follows it; "%" and line breaks in paths are %25, %0A and %0D.
// Records of the first form ("brimwell-journal 1", "<check> <device> <node>
// <path>") are still read. A file of no bytes marks a run whose record could
// not be kept.
namespace Undo {

// One folder a run made: its host path, with no link in the part that names
// the drive's folder, and what its file system told of it when it was made;
// nothing when that could not be taken.
struct MadeFolder {
    QByteArray hostPath;
    std::optional<Platform::FolderFacts> facts;
    Platform::FolderIdentity identity() const
    {
        return facts ? facts->identity : Platform::FolderIdentity{};
    }
    friend bool operator==(const MadeFolder&, const MadeFolder&) = default;
};

// The names of the records in the state folder; in their order by name,
// the last is the newest.
extern const QString kJournalPattern;
// The largest record read: far beyond what any run writes, short of what a
// file that never ends would make the reader take.
constexpr qint64 kLargestJournal = qint64(4) << 30;

QByteArray journalHeader(const QDateTime& started, const QStringList& listFiles = {});
QByteArray journalRecord(const MadeFolder& folder);
QByteArray journalEnd(const QDateTime& ended);
// What stands in place of the record of a run that could not be kept.
QByteArray unrecordedMark(const QDateTime& started);
// Appends the record of a folder whose path is `head` followed by `tail`.
void appendJournalRecord(QByteArray& out, QByteArrayView head, QByteArrayView tail,
                         const std::optional<Platform::FolderFacts>& facts);

// What the last run's journal holds.
struct LastRun {
    QString file;          // the journal's host path
    QDateTime started;     // invalid when neither the first line nor the name tells
    QDateTime ended;       // invalid when the run did not end (it was killed)
    QDateTime lastWritten; // when the file was last written
    QStringList listFiles;
    std::vector<MadeFolder> folders; // in the order they were made
    qsizetype unreadable = 0;        // records that are damaged or cut short
    // The run could not keep its record: nothing can be told of its folders.
    bool unrecorded = false;
};

// The newest journal of the user's state folder; nothing when there is none.
// A journal that is not a regular file, or larger than kLargestJournal, is
// read as unreadable.
std::optional<LastRun> readLastRun(const Platform::UserFolders& user);

// Removes the run's journal: nothing is left to undo until the next run.
// What failed when it could not be removed.
std::optional<Platform::FsFailure> forgetRun(const LastRun& run);

// Leaves only `folders` in the run's journal, for an undo that was stopped
// or could not tell some folders: the next undo takes these. What failed
// when the journal could not be rewritten.
std::optional<Platform::FsFailure> keepOnly(const LastRun& run,
                                            const std::vector<MadeFolder>& folders);

} // namespace Undo
