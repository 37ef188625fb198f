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
    // `path` relative to the open folder `from`.
    std::optional<FolderFacts> takeAt(int from, const char* path);

private:
    bool knownWithoutGeneration(quint64 mountId) const;
    void rememberWithoutGeneration(quint64 mountId);

    static constexpr size_t kMounts = 16;
    std::array<std::atomic<quint64>, kMounts> m_without{};
};

// A folder held open, to take the facts of the folders below it without
// walking its whole path again for each: a run makes its folders below a
// few drive folders.
class HeldFolder {
public:
    HeldFolder() = default;
    ~HeldFolder();
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;

    // Holds the folder at `path` (the one held before is let go).
    void hold(QByteArrayView path);
    // The path held, as given, and what it resolves to (links followed).
    const QByteArray& path() const { return m_path; }
    const QByteArray& realPath() const { return m_real; }
    // The facts of the folder at `below` (a path that starts with "/" and
    // ends in a zero byte just past its size) under the held one, its last
    // name not followed.
    std::optional<FolderFacts> factsBelow(QByteArrayView below, FactsTaker& taker) const;

private:
    QByteArray m_path;
    QByteArray m_real;
    int m_fd = -1; // -1 when the folder could not be opened
};

// Whether the file system holding `folder` answers a look-up at once, as
// a local disk's does: not a FUSE driver, not a network file system.
bool answersAtOnce(const QByteArray& folder);

// The real path of a folder (links followed), for records that must be
// walked again without following any; the path itself when it cannot be
// resolved.
QByteArray resolvedFolder(const QByteArray& path);

} // namespace Platform
