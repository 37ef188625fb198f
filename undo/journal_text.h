#pragma once

#include "platform/folder_identity.h"
#include "platform/fs_error.h"
#include "platform/user_folders.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

// The record of a run as it stands in the state folder: one file a run,
// "brimwell-journal 1 <ms since 1970, UTC>", then one record a line:
// "<check> <device> <node> <path>", numbers in hex, the check an FNV-1a hash
// of what follows it, "%" and line breaks in the path as %25, %0A and %0D.
namespace Undo {

// One folder a run made: its host path, with no link in the part that names
// the drive's folder, and what it was made as.
struct MadeFolder {
    QByteArray hostPath;
    quint64 device = 0;
    quint64 node = 0;
    Platform::FolderIdentity identity() const { return {device, node}; }
    friend bool operator==(const MadeFolder&, const MadeFolder&) = default;
};

// The names of the records in the state folder; in their order by name,
// the last is the newest.
extern const QString kJournalPattern;

QByteArray journalHeader(const QDateTime& started);
QByteArray journalRecord(const MadeFolder& folder);
// Appends the record of a folder whose path is `head` followed by `tail`.
void appendJournalRecord(QByteArray& out, QByteArrayView head, QByteArrayView tail,
                         const Platform::FolderIdentity& folder);

// What the last run's journal holds.
struct LastRun {
    QString file;                    // the journal's host path
    QDateTime started;               // invalid when the journal's first line is unreadable
    std::vector<MadeFolder> folders; // in the order they were made
    qsizetype unreadable = 0;        // records that are damaged or cut short
};

// The newest journal of the user's state folder; nothing when there is none.
std::optional<LastRun> readLastRun(const Platform::UserFolders& user);

// Removes the run's journal: nothing is left to undo until the next run.
// What failed when it could not be removed.
std::optional<Platform::FsFailure> forgetRun(const LastRun& run);

// Leaves only `folders` in the run's journal, for an undo that was stopped:
// the next undo takes these. What failed when the journal could not be
// rewritten.
std::optional<Platform::FsFailure> keepOnly(const LastRun& run,
                                            const std::vector<MadeFolder>& folders);

} // namespace Undo
