#pragma once

#include "platform/folder_maker.h"

#include <QByteArray>
#include <QMutex>
#include <QSet>

#include <vector>

namespace Core {

// Folder creation that only pretends, for the plan of a run: a folder it
// would make is remembered instead, and from then on looks like a folder to
// the run's own look-ups, while everything else is answered by the maker
// below as it stands. So the run's own code tells what a run would make and
// what it could not, and changes nothing. A refusal for want of rights is
// foreseen from the rights of the folder it would be made in; a full disk or
// a share that stops answering is not foreseen.
class PretendingFolderMaker final : public Platform::FolderMaker {
public:
    explicit PretendingFolderMaker(Platform::FolderMaker& host) : m_host(host) {}

    int makeFolder(QByteArrayView host, qsizetype rootSize) override;
    Platform::PathLook look(const char* host,
                            Platform::Follow follow = Platform::Follow::Links) override;
    int mayMakeIn(const char* folder) override { return m_host.mayMakeIn(folder); }

    // The host paths of the folders it would have made, in no set order.
    std::vector<QByteArray> made() const;

private:
    bool isMade(const QByteArray& host) const;
    // What mkdir() would answer for a folder in `parent`, the host as it
    // stands and the pretended folders together.
    int wouldMakeIn(const QByteArray& parent);

    Platform::FolderMaker& m_host;
    mutable QMutex m_mutex;
    QSet<QByteArray> m_made;
};

} // namespace Core
