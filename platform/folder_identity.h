#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

#include <array>
#include <atomic>
#include <optional>

namespace Platform {

// Where a folder stands now: its device and node. Enough to tell, a moment
// after a look, that a name still names the folder looked at.
struct FolderIdentity {
    quint64 device = 0;
    quint64 node = 0;
    friend bool operator==(const FolderIdentity&, const FolderIdentity&) = default;
};

// What a folder's file system tells of it, to know it again later: device
// and node numbers alone are handed out again (ext4 gives a new folder the
// node of one just removed; a FUSE driver makes them up anew at each mount),
// so the birth time or the node's generation is kept where the file system
// gives one, and the mount, to know whether it was mounted again since.
struct FolderFacts {
    FolderIdentity identity;
    quint64 mountId = 0;               // 0 when the system does not say
    std::optional<qint64> birth;       // ns since 1970, where the file system keeps it
    std::optional<quint32> generation; // where the file system hands one out
    qint64 changed = 0;                // ns since 1970: the last change of the folder itself
    friend bool operator==(const FolderFacts&, const FolderFacts&) = default;
};

// The facts of the folder at a host path, its last name not followed;
// nothing when it is not a folder or cannot be looked at (errno set).
std::optional<FolderFacts> folderFacts(const char* hostPath);

// Takes the facts of folders as they are made, from any thread: the
// generation is asked for only where no birth time came, and a mount that
// has none is remembered, so that no further call is spent on it.
class FactsTaker {
public:
    std::optional<FolderFacts> take(const char* hostPath);

private:
    bool knownWithoutGeneration(quint64 mountId) const;
    void rememberWithoutGeneration(quint64 mountId);

    static constexpr size_t kMounts = 16;
    std::array<std::atomic<quint64>, kMounts> m_without{};
};

// The real path of a folder (links followed), for records that must be
// walked again without following any; the path itself when it cannot be
// resolved.
QByteArray resolvedFolder(const QByteArray& path);

} // namespace Platform
