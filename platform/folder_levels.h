#pragma once

#include "platform/environment.h"
#include "platform/folder_maker.h"
#include "platform/fs_error.h"

#include <QByteArray>
#include <QString>
#include <QVarLengthArray>

#include <optional>

// Making a folder of a program-notation path one level at a time, through a
// run's folder maker, and finding why a level could not be made.
namespace Platform::Fs {

// A folder path translated once, to be created one level at a time: level 0
// is the whole path, each next level its parent, the last one the level just
// below the drive's root (or the current folder). Linear in the path's length
// however many levels it has. The environment and the maker outlive it.
class FolderLevels {
public:
    FolderLevels(const Environment& env, FolderMaker& maker, const QString& path);
    qsizetype count();
    // Creates the folder of one level; fails with 76 ("Path not found")
    // exactly when a folder above it is missing (or a file stands where a
    // folder above it should be). A drive's root is never created. A parent
    // level (above 0) that exists as a folder when it is made counts as made.
    void create(qsizetype level);
    // The same, answering the failure instead of throwing it: a folder that
    // exists already is common, and an exception each would cost more than
    // the call itself. The failure's path is the path as given for level 0
    // (and then costs no copy); for a level above, or a cause found above
    // the level (a file in the way, a folder that refused), the drive and
    // the names as translated.
    std::optional<FsFailure> attempt(qsizetype level);
    // The whole path is a folder now (after following links), as the maker
    // sees it: the folder as creation names it, trailing spaces and dots
    // dropped.
    bool isFolder() const;
    // Creation takes the path (no name refused, the drive there), so
    // isFolder() looks at what create(0) makes, and a failed attempt to
    // create it and isFolder() together answer whether it was there.
    bool isTranslated() const { return !m_failure; }
    // The drive the path is on (upper-case), 0 for a relative one.
    char16_t drive() const { return m_drive; }

private:
    // The program path of the host path's first `hostSize` bytes.
    QString programPathOf(qsizetype hostSize) const;
    // The program path of a level: as given for level 0.
    QString levelPath(qsizetype level) const;
    // What a failed mkdir of a level found.
    FsFailure mkdirFailure(qsizetype level, int err);
    // Where a file stands in the way of a level.
    QString pathInTheWay(qsizetype level);
    // The folder whose permissions stopped a level being made.
    QString folderThatRefused(qsizetype level);
    // The drive's root could not be reached.
    FsFailure missingRoot(QString root, int err = 0) const;

    const Environment& m_env;
    FolderMaker& m_maker;
    QString m_program;
    QByteArray m_host;
    std::optional<FsFailure> m_failure; // the translation's
    bool m_isRoot = false;
    char16_t m_drive = 0;
    qsizetype m_rootSize = 0;              // the levels stop above this many bytes
    qsizetype m_longPartEnd = -1;          // where a name part the host can never hold ends
    QVarLengthArray<qsizetype, 16> m_ends; // the host path's length at each level
};

// Creates one folder of a program-notation path through the maker.
void createFolder(const Environment& env, FolderMaker& maker, const QString& path);

} // namespace Platform::Fs
