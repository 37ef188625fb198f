#pragma once

#include "concurrency/ordered_calls.h"
#include "platform/folder_identity.h"
#include "undo/journal_text.h"

#include <QHash>

#include <functional>
#include <optional>
#include <vector>

// Whether a folder that stands where a run made one is still the one it
// made, and untouched since: undo takes nothing it cannot prove.
namespace Undo {

enum class Proof {
    Ours,         // every recorded part matches, and it has not changed since
    NotThere,     // nothing, or no folder, at its path: the removal says which
    NotTheFolder, // another folder stands there (made again, or put back)
    Changed,      // the very folder, changed after the run
    Unproven,     // the run could not take what it was made as
    Remounted,    // its drive was mounted again, and nothing recorded outlives that
};

// What the run's record allows a folder's change time to be: the last
// change the run made on its drive, by the drive's own clock, and the
// drive's time step.
class ChangeAllowance {
public:
    // From the records of one run; `lastWritten` (ns since 1970, 0 when
    // unknown) stands in for records of the first form, which hold no times.
    ChangeAllowance(const std::vector<MadeFolder>& folders, qint64 lastWritten);
    // The latest change time of a folder recorded as `facts` that the run can
    // have caused; nothing when there is no telling.
    std::optional<qint64> latest(const Platform::FolderFacts& facts, qint64 timeStep) const;

private:
    QHash<quint64, qint64> m_lastOnMount; // by mount, or by device where unknown
    qint64 m_lastWritten;
};

// The verdict on one folder: `now` is what stands at its path (nothing when
// no folder does), `nodesSurviveRemount` what its drive keeps across a
// remount, `allowedChange` from ChangeAllowance.
Proof judge(const MadeFolder& made, const std::optional<Platform::FolderFacts>& now,
            bool nodesSurviveRemount, std::optional<qint64> allowedChange);

// The folders of a run, each judged, before anything is removed.
struct Judged {
    std::vector<MadeFolder> toRemove;               // Ours (as they stand now) and NotThere
    std::vector<std::pair<MadeFolder, Proof>> kept; // Changed, Unproven, Remounted
    qsizetype notTheFolder = 0; // another folder there, or nothing of an unproven one
};
// The folders' look-ups are spread over threads as `calls` says.
Judged judgeFolders(std::vector<MadeFolder> folders, qint64 lastWritten,
                    const Concurrency::CallPolicy& calls);

// For folders judged the run's and left by a stopped undo: their change
// times as they stand now, which the removals so far have moved on.
void takeChangeTimesAgain(std::vector<MadeFolder>& folders);

} // namespace Undo
