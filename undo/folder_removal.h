#pragma once

#include "concurrency/ordered_calls.h"
#include "platform/fs_error.h"
#include "undo/journal_text.h"

#include <QByteArray>

#include <functional>
#include <vector>

// Taking away folders a run made, and nothing else: a folder goes only while
// it is empty and is still the very folder that was made (same device and
// node), reached from the root without following any link.
namespace Undo {

struct KeptFolder {
    enum class Why {
        NotEmpty,     // something is in it now
        CannotRemove, // the system refused (rights, busy, read-only): `failure`
        OutOfReach,   // a link or a file is on the way, or its drive is not there
        Changed,      // the very folder, changed after the run
        Unproven,     // the run could not take what it was made as
        Remounted,    // its drive was mounted again, and nothing tells its folders
    };
    QByteArray hostPath;
    Why why = Why::NotEmpty;
    Platform::FsFailure failure; // what the system said, for CannotRemove
};

struct RemovalOutcome {
    qsizetype removed = 0;
    // Not there any more, or what stands at its path is not the folder made
    // (another folder, a file, a link): nothing of the run is left there.
    qsizetype gone = 0;
    std::vector<KeptFolder> kept; // deepest first
    // Not tried, because a stop was asked for first; in the order they
    // were given. Every folder given above one of them is among them too.
    std::vector<MadeFolder> left;
    bool stopped() const { return !left.empty(); }
};

// Both are called on the thread that called removeMadeFolders, whatever
// threads the removals run on.
struct RemovalProgress {
    // After each folder tried; cheap calls only.
    std::function<void(qsizetype done, qsizetype total)> update;
    // Asked before the first folder and after each one: true leaves the rest
    // as it is. Removals already under way on other threads are finished
    // and counted.
    std::function<bool()> stopRequested;
};

// Removes the folders deepest first, each at most once: a folder is tried
// only after every folder given below it was. Folders of different parents
// are removed at once on as many threads as `calls` allows (a share answers
// each call after a round trip); what the removal found is the same as one
// at a time.
RemovalOutcome removeMadeFolders(std::vector<MadeFolder> folders,
                                 const Concurrency::CallPolicy& calls,
                                 const RemovalProgress* progress = nullptr);

} // namespace Undo
