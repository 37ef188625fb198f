#pragma once

#include <QByteArrayView>
#include <QtGlobal>

// Where the folders this process makes itself are told, so that a run can be
// undone: only a mkdir() that succeeded reports, never a folder that was
// there already nor one another call made meanwhile.
namespace Platform::Fs {

class MadeFolderSink {
public:
    virtual ~MadeFolderSink() = default;
    // Called on the thread that made the folder, right after it was made, so
    // calls come from several threads at once, and on the run's own path:
    // keep it short. `hostPath` is the folder as made, its first `rootSize`
    // bytes the drive's folder (or the current folder) it was made below.
    virtual void folderMade(QByteArrayView hostPath, qsizetype rootSize) = 0;
};

// Installs `sink` (nullptr: none) for the folders made from now on and
// answers the one it replaces. Only while no thread makes folders: before a
// run starts and after it has ended.
MadeFolderSink* setMadeFolderSink(MadeFolderSink* sink);
MadeFolderSink* madeFolderSink();

} // namespace Platform::Fs
