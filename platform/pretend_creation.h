#pragma once

#include <QByteArray>

#include <memory>
#include <vector>

struct stat;

namespace Platform::Fs {

// While one lives, folder creation (FolderLevels and what is built on it)
// only pretends: a folder it would make is remembered instead, and from then
// on looks like a folder to creation's own look-ups, while everything else is
// answered by the host as it stands. So the run's own code tells what a run
// would make and what it could not, and changes nothing. A refusal for want
// of rights is foreseen from the rights of the folder it would be made in
// (access()); a full disk or a share that stops answering is not foreseen.
// At most one at a time, made and ended while no thread creates folders.
class PretendCreation {
public:
    PretendCreation();
    ~PretendCreation();
    PretendCreation(const PretendCreation&) = delete;
    PretendCreation& operator=(const PretendCreation&) = delete;

    // The host paths of the folders it would have made, in no set order.
    std::vector<QByteArray> made() const;

    struct State;

private:
    std::unique_ptr<State> m_state;
};

// The two calls folder creation makes of the host, in errno's terms: 0 or
// the error number. They pretend while a PretendCreation lives.
int makeFolderCall(const char* host);
int lookCall(const char* host, struct stat* st);

} // namespace Platform::Fs
