#pragma once

#include "platform/made_folders.h"
#include "platform/user_folders.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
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
    friend bool operator==(const MadeFolder&, const MadeFolder&) = default;
};

// Journals every folder the process makes while it lives: installs itself as
// the made-folder sink unless one is installed already (then it records
// nothing). Build it before a run starts and let it go after the run ended.
//
// The maker only copies the path into a block of its own and publishes how
// far it wrote: no lock, no system call, and it never wakes anyone (waking
// a thread on another core costs the maker more than the hand-over). A
// thread of its own looks each folder up (its device and node, the name not
// followed) and writes the records every kRecordEvery while folders come,
// at least every kFlushAfter: a run killed midway loses the record of the
// folders it made in the last kFlushAfter at most, never one already
// written. The file is not synced: a power cut may lose more.
//
// The look-up comes a little after the mkdir(), off the run's path. A
// folder that another program removed and put back in between is recorded
// as the run's; undo then takes it only while it is empty, so nothing in it
// can be lost. A folder gone by then is not recorded: nothing is left to
// undo there.
class RunJournal final : public Platform::Fs::MadeFolderSink {
public:
    static constexpr std::chrono::milliseconds kFlushAfter{50};
    static constexpr std::chrono::milliseconds kRecordEvery{2};
    // What one thread's waiting folders may take before it records them
    // itself, when the writer falls behind.
    static constexpr qsizetype kMostWaiting = 4 * 1024 * 1024;
    // The size of the blocks a thread writes its folders into.
    static constexpr qsizetype kBlockSize = 64 * 1024;

    explicit RunJournal(const Platform::UserFolders& user);
    ~RunJournal() override;
    RunJournal(const RunJournal&) = delete;
    RunJournal& operator=(const RunJournal&) = delete;

    void folderMade(QByteArrayView hostPath, qsizetype rootSize) override;

    // Writes what waits; also done at the end.
    void flush();
    // Why the record could not be kept ("" while it could): the run goes on
    // without it, and cannot be undone.
    QString problem() const;
    // The journal file's host path, once the first folder was made.
    QString file() const;

private:
    // Folders one thread made, each as its root size, its path's size and
    // its path with a closing zero. Only that thread writes a block; the
    // writer reads up to `published`.
    struct Block {
        explicit Block(qsizetype size) : bytes(new char[size_t(size)]), capacity(size) {}
        std::unique_ptr<char[]> bytes;
        qsizetype capacity;
        std::atomic<qsizetype> published{0};
        qsizetype recorded = 0; // the writer's alone
    };
    // One thread's blocks: each thread writes to its own, so threads that
    // make folders never wait for one another, nor for the writer.
    struct Slot {
        // The making thread's alone.
        Block* current = nullptr;
        qsizetype used = 0;
        // Guards what follows: the blocks in the order they were written,
        // the last one `current`, and blocks recorded, to be used again.
        std::mutex mutex;
        std::vector<std::unique_ptr<Block>> blocks;
        std::vector<std::unique_ptr<Block>> spare;
    };
    Slot& slotOfThisThread();
    // Closes the slot's block and starts one with room for `size` bytes; true
    // when the writer has fallen so far behind that the maker should record.
    bool nextBlock(Slot& slot, qsizetype size);
    // With m_writeMutex held: records what the slot's blocks hold beyond what
    // was recorded; true when there was any.
    bool recordSlot(Slot& slot);
    // Opens the file at the first folder made; false when it cannot be kept.
    bool opened();
    // With m_mutex held.
    bool openFile();
    // With m_writeMutex held: removes the journals of the runs before.
    void removeOlderRuns();
    // With m_writeMutex held: the records of the folders in `made`.
    void appendRecords(QByteArrayView made);
    // The drive's folder the folders were made below, and a handle to look
    // them up from.
    struct Root {
        QByteArray path;
        QByteArray real; // what `path` resolves to
        int fd = -1;     // on `path`, or -1 when it could not be opened
    };
    const Root& rootOf(QByteArrayView root);
    // Records everything that waits; false when there was nothing.
    bool record();
    void write(const QByteArray& records);
    // The writer thread's loop.
    void writeInTime();

    const quint64 m_run; // tells this run's slots from an earlier run's
    QString m_folder;
    QDateTime m_started;
    bool m_installed = false;

    mutable std::mutex m_mutex; // guards what follows, up to m_writer
    QString m_file;
    QString m_problem;
    std::vector<std::unique_ptr<Slot>> m_slots;
    bool m_stop = false;
    std::condition_variable m_wake;
    std::thread m_writer;

    std::once_flag m_openOnce;
    std::atomic<bool> m_olderToRemove{false}; // the file is open, the older ones not yet removed
    QString m_name;                           // the file's name, once open
    std::atomic<bool> m_broken{false};        // no record is kept any more
    std::mutex m_writeMutex;                  // guards what follows: one writer at a time
    QByteArray m_records;
    std::vector<Slot*> m_taking;  // the slots of the round
    std::vector<Block*> m_blocks; // one slot's blocks of the round
    Root m_root;                  // the one resolved last
    std::atomic<int> m_fd{-1};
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
// False, with errno's description in `problem`, when it could not be removed.
bool forgetRun(const LastRun& run, QString* problem = nullptr);

// Leaves only `folders` in the run's journal, for an undo that was stopped:
// the next undo takes these. False, with the reason in `problem`, when the
// journal could not be rewritten.
bool keepOnly(const LastRun& run, const std::vector<MadeFolder>& folders,
              QString* problem = nullptr);

// The journal's text, for the tests of its reading: its first line and one
// record.
QByteArray journalHeader(const QDateTime& started);
QByteArray journalRecord(const MadeFolder& folder);

} // namespace Undo
