#pragma once

#include "platform/folder_identity.h"
#include "platform/fs_error.h"
#include "platform/private_files.h"
#include "platform/user_folders.h"
#include "undo/journal_text.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Recording the folders a run makes, in the state folder (never in the
// settings), so that the run can be undone, also after the program ended or
// was killed. A run that records its first folder replaces the record of the
// runs before it.
namespace Undo {

// Records the folders a run hands it (JournalingFolderMaker does, for every
// folder its run makes). Build it before the run starts and let it go after
// the run ended.
//
// The maker only copies the path into a block of its own thread and
// publishes how far it wrote: no lock, no system call, and it never wakes
// anyone (waking a thread on another core costs the maker more than the
// hand-over). A thread of its own looks each folder up (its device and node,
// the name not followed) and writes the records every kRecordEvery while
// folders come, at least every kFlushAfter: a run killed midway loses the
// record of the folders it made in the last kFlushAfter at most, never one
// already written. The file is not synced: a power cut may lose more.
//
// The hand-over (a block per thread, its next lines asked for ahead) is
// written for speed, for the figure "100,000 new folders, journaled vs not"
// of bench/compare.sh (target 1.03): in the same 100 interleaved rounds on
// 14 Dec 2026 the journal built this way read 1.015, and the plain form (one
// buffer under a lock, handed over whole each round) 1.047. A lock on the
// maker's path and the buffer's cache lines, last read on the journal's
// core, cost the run that much.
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
    // What one thread's waiting folders may take before it records them
    // itself, when the writer falls behind.
    static constexpr qsizetype kMostWaiting = 4 * 1024 * 1024;
    // The size of the blocks a thread writes its folders into.
    static constexpr qsizetype kBlockSize = 64 * 1024;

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
    // Which slot each thread writes to, found by the thread's id without a
    // lock: a run has few threads (its own and its call policy's width).
    // Filled under m_mutex; an id stays with its slot for the journal's life.
    static constexpr size_t kThreadRoom = 512;
    Slot& slotOfThisThread();
    Slot& addSlot(std::size_t thread);

    // Closes the slot's block and starts one with room for `size` bytes; true
    // when the writer has fallen so far behind that the maker should record.
    bool nextBlock(Slot& slot, qsizetype size);
    // With m_writeMutex held: records what the slot's blocks hold beyond what
    // was recorded; true when there was any.
    bool recordSlot(Slot& slot);
    // Opens the file at the first folder made; false when it cannot be kept.
    bool opened();
    bool openFile();
    // With m_writeMutex held: removes the journals of the runs before.
    void removeOlderRuns();
    // With m_writeMutex held: the records of the folders in `made`.
    void appendRecords(QByteArrayView made);
    // Records everything that waits; false when there was nothing.
    bool record();
    void write(const QByteArray& records);
    void fail(Platform::FsFailure failure);
    // The writer thread's loop.
    void writeInTime();

    const quint64 m_run; // tells apart the runs of one process
    const QString m_folder;
    const QDateTime m_started;

    std::array<std::atomic<std::size_t>, kThreadRoom> m_threadIds{};
    std::array<Slot*, kThreadRoom> m_slotOf{};

    mutable std::mutex m_mutex; // guards what follows, up to m_writer
    QString m_file;
    std::optional<Platform::FsFailure> m_problem;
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
    Platform::AppendOnlyFile m_out;
    Platform::HeldFolder m_root; // the drive's folder resolved last
};

} // namespace Undo
