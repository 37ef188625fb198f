#pragma once

#include "platform/folder_identity.h"

#include <QByteArray>

#include <algorithm>
#include <vector>

// Taking away one empty folder, and nothing else: it goes only while it is
// empty and is still the very folder that was made (its identity), reached
// from the root without following any link.
namespace Platform {

// The folders above the one at hand, open from the root down without
// following a link, kept open while the next folders share them. Deep paths
// keep only their upper levels and the last one open, so a walk never runs
// out of descriptors. One thread uses a walk at a time.
class ParentWalk {
public:
    // At most `keptOpen` levels from the root stay open (at least 2), and
    // the last one: where many walks are open at once, each keeps fewer.
    explicit ParentWalk(size_t keptOpen = 48) : m_keptOpen(std::max<size_t>(2, keptOpen)) {}
    ~ParentWalk();
    ParentWalk(const ParentWalk&) = delete;
    ParentWalk& operator=(const ParentWalk&) = delete;

    // The folder holding `path`'s last name, which follows the slash at
    // `slash`, open; -1 with errno set when a level cannot be opened,
    // `reached` then the device of the deepest level that could.
    int open(const QByteArray& path, qsizetype slash, quint64& reached);

private:
    struct Level {
        qsizetype end; // where the level's name ends in m_path
        int fd;        // -1 when closed to save descriptors
    };
    void closeFrom(size_t level);
    // The deepest level whose path `parent` starts with and that is open.
    size_t sharedLevels(const QByteArray& parent) const;

    const size_t m_keptOpen;
    QByteArray m_path;
    std::vector<Level> m_levels; // the root first
};

enum class Removal {
    Removed,
    Gone,         // not there any more, or what stands there is not the folder
    NotEmpty,     // something is in it now
    CannotRemove, // the system refused (rights, busy, read-only): `error`
    OutOfReach,   // a link or a file is on the way, or its drive is not there
};

struct RemovalEnd {
    Removal end;
    int error = 0; // errno, for CannotRemove
};

// Removes the folder at `path`, whose last name follows the slash at
// `slash`, when it is empty and still the folder `made`; the walk keeps the
// folders above open for the next one.
RemovalEnd removeEmptyFolder(ParentWalk& walk, const QByteArray& path, qsizetype slash,
                             const FolderIdentity& made);

} // namespace Platform
