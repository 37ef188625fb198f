#pragma once

#include "platform/environment.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <map>
#include <mutex>
#include <optional>

// What the file system behind a drive letter does, found out on the drive
// itself: a stick or a share keeps names as Windows does, a local disk as
// Linux does, and what a run may promise differs with it.
namespace Platform {

// What a name's length is counted in.
enum class NameUnit {
    Bytes,      // ext4, tmpfs, xfs...: 255 bytes of UTF-8
    Utf16Units, // exFAT, FAT, NTFS, SMB: 255 characters (UTF-16 units)
};

struct FileSystemFacts {
    QString type;          // as the mount table names it: "ext4", "tmpfs", "fuse.exfat"...
    QByteArray mountPoint; // where it is mounted
    quint64 mountId = 0;   // the mount's number, 0 when unknown
    quint64 device = 0;
    // Names that differ only by case are one name there.
    bool foldsCase = false;
    // How long a name may be, and in what.
    qsizetype nameMax = 255;
    NameUnit nameUnit = NameUnit::Bytes;
    // It refuses what Windows refuses (CON, NUL, COM1, ...).
    bool windowsNames = false;
    // A folder keeps its node number when the drive is mounted again (a
    // FUSE driver makes numbers up; FAT and exFAT hand out new ones).
    bool stableNodes = false;
    // It tells when a folder was made.
    bool givesBirthTime = false;
};

// One drive letter as a run finds it.
struct Drive {
    char16_t letter = 0;
    QString hostFolder; // "" for a missing drive
    // Probed: the folder is there and could be looked at.
    std::optional<FileSystemFacts> fileSystem;
};

// Finds out what the file system holding a host folder does: statfs(),
// statx(), pathconf(), the mount table and one look-up of a name with its
// case changed. Nothing when the folder cannot be looked at.
std::optional<FileSystemFacts> probeFileSystem(const QByteArray& hostFolder);

// The drives of one run, each probed the first time a run asks for it, and
// each mount once (two letters on one file system share what was found).
// Safe to ask from several threads.
class Drives {
public:
    explicit Drives(const Environment& env) : m_env(env) {}
    Drives(const Drives&) = delete;
    Drives& operator=(const Drives&) = delete;

    // The drive of an upper-case letter A-Z; a missing drive otherwise.
    const Drive& drive(char16_t letter);

private:
    const Environment& m_env;
    std::mutex m_mutex;
    std::array<std::optional<Drive>, 26> m_drives;
    std::map<quint64, FileSystemFacts> m_mounts; // by mount number
    Drive m_none;
};

} // namespace Platform
