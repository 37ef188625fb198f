#pragma once

#include "platform/folder_identity.h"
#include "platform/fs_error.h"
#include "platform/private_files.h"
#include "platform/user_folders.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// The record of the folders a run made, kept in the state folder (never in
// the settings) so that the run can be undone, also after the program ended
// or was killed. One file a run; a run that makes its first folder replaces
// the record of the runs before it.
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

// Records the folders a run hands it (JournalingFolderMaker does, for every
// folder its run makes). Build it before the run starts and let it go after
// the run ended.
//
// The maker only appends the path to a buffer under a lock: no system call,
// and it never wakes anyone (waking a thread on another core costs the maker
// more than the hand-over). A thread of its own takes the buffer every
// kRecordEvery while folders come, at least every kFlushAfter, looks each
// folder up (its device and node, the name not followed) and writes the
// records: a run killed midway loses the record of the folders it made in
// the last kFlushAfter at most, never one already written. The file is not
// synced: a power cut may lose more.
//
// The look-up comes a little after the mkdir(), off the run's path. A
// folder that another program removed and put back in between is recorded
// as the run's; undo then takes it only while it is empty, so nothing in it
// can be lost. A folder gone by then is not recorded: nothing is left to
// undo there.
class RunJournal {
public:
    static constexpr std::chrono::milliseconds kFlushAfter{50};
    static constexpr std::chrono::milliseconds kRecordEvery{2};
    // What may wait before the maker records it itself, when the journal's
    // thread falls behind.
    static constexpr qsizetype kMostWaiting = 4 * 1024 * 1024;

    explicit RunJournal(const Platform::UserFolders& user);
    ~RunJournal();
    RunJournal(const RunJournal&) = delete;
    RunJournal& operator=(const RunJournal&) = delete;

    // A folder the run has just made, from any thread: `hostPath` is the
    // folder as made, its first `rootSize` bytes the drive's folder (or the
    // current folder) it was made below.
    void folderMade(QByteArrayView hostPath, qsizetype rootSize);

    // Writes what waits; also done at the end.
    void flush();
    // Why the record could not be kept: the run goes on without it, and
    // cannot be undone.
    std::optional<Platform::FsFailure> problem() const;
    // The journal file's host path, once the first folder was recorded.
    QString file() const;

private:
    // Records everything that waits; false when there was nothing.
    bool record();
    // With m_writeMutex held: opens the file for the first records; false
    // when the record cannot be kept.
    bool opened();
    // With m_writeMutex held: removes the journals of the runs before.
    void removeOlderRuns();
    // With m_writeMutex held: the records of the folders in `made`.
    void appendRecords(QByteArrayView made);
    void write(const QByteArray& records);
    void fail(Platform::FsFailure failure);
    // The writer thread's loop.
    void writeInTime();

    const quint64 m_run; // tells apart the runs of one process
    const QString m_folder;
    const QDateTime m_started;

    // What the makers hand over: for each folder its root size, its path's
    // size and its path with a closing zero.
    std::mutex m_waitingMutex;
    QByteArray m_waiting;
    bool m_broken = false; // no record is kept any more

    mutable std::mutex m_mutex; // guards what follows, up to m_writer
    QString m_file;
    std::optional<Platform::FsFailure> m_problem;
    bool m_stop = false;
    std::condition_variable m_wake;
    std::thread m_writer;

    std::mutex m_writeMutex; // one writer at a time; guards what follows
    QByteArray m_taking;
    QByteArray m_records;
    QString m_name;           // the file's name, once open
    bool m_triedOpen = false; // the file was asked for
    Platform::AppendOnlyFile m_out;
    Platform::HeldFolder m_root; // the drive's folder resolved last
};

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

// The journal's text, for the tests of its reading: its first line and one
// record.
QByteArray journalHeader(const QDateTime& started);
QByteArray journalRecord(const MadeFolder& folder);

} // namespace Undo
