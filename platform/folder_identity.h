#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

#include <optional>

namespace Platform {

// What a folder was made as: its device and node, to tell it later from
// another folder put under the same name.
struct FolderIdentity {
    quint64 device = 0;
    quint64 node = 0;
    friend bool operator==(const FolderIdentity&, const FolderIdentity&) = default;
};

// A folder held open, to look up the folders below it without walking its
// whole path again for each: a run makes its folders below a few drive
// folders.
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
    // The folder at `below` (a path that starts with "/" and ends in a zero
    // byte just past its size) under the held one, its last name not
    // followed: nothing when it is gone or is not a folder (a file, a link).
    std::optional<FolderIdentity> folderBelow(QByteArrayView below) const;

private:
    QByteArray m_path;
    QByteArray m_real;
    int m_fd = -1; // -1 when the folder could not be opened
};

// The folder at a host path, its last name not followed; nothing when it is
// not a folder.
std::optional<FolderIdentity> folderIdentity(const char* hostPath);

} // namespace Platform
