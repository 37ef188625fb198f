#pragma once

#include "platform/folder_id.h"

#include <QByteArrayView>
#include <QtGlobal>

// The two things folder creation asks of the host: make one folder, look at
// a path. A run is handed one; the plan hands it a maker that only pretends,
// undo one that records what was made, over the host's own.
namespace Platform {

// What a look at a path found.
struct PathLook {
    int error = 0; // 0: something is there; else errno (ENOENT, ENOTDIR, EACCES...)
    bool isFolder = false;
    Fs::FolderId folder; // for a folder: which one
};

enum class Follow { Links, NotLinks };

class FolderMaker {
public:
    virtual ~FolderMaker() = default;

    // Makes one folder; 0 or errno (EEXIST when something stands there).
    // `host` ends in a zero byte just past its size; its first `rootSize`
    // bytes are the drive's folder (or the current folder) it is made below.
    // Called from several threads at once.
    virtual int makeFolder(QByteArrayView host, qsizetype rootSize) = 0;
    // What stands at a host path, after following links unless told not to.
    virtual PathLook look(const char* host, Follow follow = Follow::Links) = 0;
    // What making a folder in this existing folder would meet for want of
    // rights: 0 or errno (EACCES, EROFS, ...).
    virtual int mayMakeIn(const char* folder) = 0;

protected:
    FolderMaker() = default;
    FolderMaker(const FolderMaker&) = default;
    FolderMaker& operator=(const FolderMaker&) = default;
};

// The host's own calls: mkdir(), stat(), access().
class HostFolderMaker final : public FolderMaker {
public:
    int makeFolder(QByteArrayView host, qsizetype rootSize) override;
    PathLook look(const char* host, Follow follow = Follow::Links) override;
    int mayMakeIn(const char* folder) override;
};

} // namespace Platform
