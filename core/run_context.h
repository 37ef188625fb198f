#pragma once

#include "concurrency/ordered_calls.h"
#include "platform/drives.h"
#include "platform/environment.h"
#include "platform/folder_maker.h"

#include <memory>

// Everything a run works with, handed to it by whoever starts it: the
// environment its paths translate with, the folder maker its creation goes
// through (the host's, one that only pretends, one that records), how its
// calls are spread over threads, and its drives, each probed once for the
// run when first asked for. Nothing a run does is decided anywhere
// else, so a plan and a real run can live side by side in one process, and a
// test builds exactly the context it needs. The environment and the maker
// outlive the context.
namespace Core {

struct RunContext {
    const Platform::Environment& environment;
    Platform::FolderMaker& folders;
    Concurrency::CallPolicy calls = {};
    std::shared_ptr<Platform::Drives> drives = std::make_shared<Platform::Drives>(environment);

    // The same run with another folder maker (a decorator over this one's).
    RunContext with(Platform::FolderMaker& maker) const
    {
        return {environment, maker, calls, drives};
    }
    // The same collaborators for another run: its drives are probed anew.
    RunContext anew() const { return {environment, folders, calls}; }
};

} // namespace Core
