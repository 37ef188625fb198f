#pragma once

#include "platform/folder_identity.h"
#include "platform/fs_error.h"
#include "platform/private_files.h"
#include "platform/user_folders.h"
#include "undo/journal_text.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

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
// folder its run makes). Build it before the run starts; call aboutToMake()
// before the run's first folder, finish() after the run.
//
// The maker only copies the path into a block of its own thread and
// publishes how far it wrote: no lock, and it never wakes anyone (waking a
// thread on another core costs the maker more than the hand-over). A thread
// of its own writes the records every kRecordEvery while folders come, at
// least every kFlushAfter: a run killed midway loses the record of the
// folders it made in the last kFlushAfter at most, never one already
// written. The file is not synced: a power cut may lose more.
//
// What a folder's file system tells of it is taken where that is cheap: on
// a drive that answers at once, by the journal's thread, a moment after the
// mkdir() and off the run's path (taken by the making threads it cost the
// 100,000-folder run on tmpfs a fifth of its time, on 14 Dec 2026); a folder
// another program removed and put back in that moment is recorded as the
// run's, and undo then takes it only while it is empty. On a FUSE drive or
// a share, where one look-up at a time could never keep pace with a run of
// many threads, by the thread that made the folder, right after making it.
//
// The hand-over (a block per thread, its next lines asked for ahead) is
// written for speed, for the figure "100,000 new folders, journaled vs not"
// of bench/compare.sh (target 1.03): in the same 100 interleaved rounds on
// 14 Dec 2026 the journal built this way read 1.015, and the plain form (one
// buffer under a lock, handed over whole each round) 1.047. A lock on the
// maker's path and the buffer's cache lines, last read on the journal's
// core, cost the run that much.
//
// The last run is the one undone: the records of the runs before go before
// this run makes its first folder (unless a run still going on holds them),
// and a record that cannot be kept is emptied to a mark that says so, so
// that no older run is ever taken for this one.
class RunJournal {
public:
    static constexpr std::chrono::milliseconds kFlushAfter{50};
    static constexpr std::chrono::milliseconds kRecordEvery{2};
    // What one thread's waiting folders may take before it records them
    // itself, when the writer falls behind.
    static constexpr qsizetype kMostWaiting = 4 * 1024 * 1024;
    // The size of the blocks a thread writes its folders into.
    static constexpr qsizetype kBlockSize = 64 * 1024;

    explicit RunJournal(const Platform::UserFolders& user, const QStringList& listFiles = {});
    ~RunJournal();
    RunJournal(const RunJournal&) = delete;
    RunJournal& operator=(const RunJournal&) = delete;

    // Called before each folder the run makes, from any thread: the first
    // call starts the record and removes the records of the runs before.
    void aboutToMake()
    {
        if (!m_started.load(std::memory_order_acquire)) [[unlikely]]
            start();
    }
    // A folder the run has just made, from any thread: `hostPath` is the
    // folder as made, its first `rootSize` bytes the drive's folder (or the
    // current folder) it was made below. On a drive that answers at once
    // (a local disk) the journal's thread takes what its file system tells
    // of it, off the run's path; elsewhere (a FUSE driver, a share) the
    // calling thread does, right away, so that the record keeps pace with
    // the run however slow each call is.
    void folderMade(QByteArrayView hostPath, qsizetype rootSize);
    // The same with its facts taken already: nothing when they could not be
    // (undo then keeps the folder).
    void folderMade(QByteArrayView hostPath, qsizetype rootSize,
                    const std::optional<Platform::FolderFacts>& facts);

    // Writes what waits.
    void flush();
    // Writes what waits and that the run ended; also done when it goes.
    void finish();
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
        QByteArray root;   // the drive's folder of its last folder
        bool near = false; // and whether that drive answers at once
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
    void start();
    bool openFile();
    // Removes the journals of the runs before, or, when this run's own
    // cannot be kept, makes them marks of a run not recorded.
    void removeOlderRuns(bool keptHere);
    // With m_writeMutex held: the records of the folders in `made`.
    void appendRecords(QByteArrayView made);
    // How a folder's facts come with it.
    enum class Taken : char { Here, ByMaker, NotAtAll };
    void hand(QByteArrayView hostPath, qsizetype rootSize, Taken taken,
              const Platform::FolderFacts& facts);
    // Records everything that waits; false when there was nothing.
    bool record();
    void write(const QByteArray& records);
    void fail(Platform::FsFailure failure);
    // The writer thread's loop.
    void writeInTime();

    const quint64 m_run; // tells apart the runs of one process
    const QString m_folder;
    const QDateTime m_startTime;
    const QStringList m_listFiles;

    std::array<std::atomic<std::size_t>, kThreadRoom> m_threadIds{};
    std::array<Slot*, kThreadRoom> m_slotOf{};

    mutable std::mutex m_mutex; // guards what follows, up to m_writer
    QString m_file;
    std::optional<Platform::FsFailure> m_problem;
    std::vector<std::unique_ptr<Slot>> m_slots;
    bool m_stop = false;
    std::condition_variable m_wake;
    std::thread m_writer;

    std::once_flag m_startOnce;
    std::atomic<bool> m_started{false};
    bool m_finished = false;           // guarded by m_writeMutex
    QString m_name;                    // the file's name
    std::atomic<bool> m_broken{false}; // no record is kept any more
    std::mutex m_writeMutex;           // guards what follows: one writer at a time
    QByteArray m_records;
    std::vector<Slot*> m_taking;  // the slots of the round
    std::vector<Block*> m_blocks; // one slot's blocks of the round
    Platform::AppendOnlyFile m_out;
    Platform::HeldFolder m_root; // the drive's folder resolved last
    Platform::FactsTaker m_facts;
};

} // namespace Undo
