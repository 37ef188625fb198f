#include "platform/made_folders.h"

#include <atomic>

namespace Platform::Fs {

namespace {
// Read by every folder a worker thread makes; changed only between runs.
std::atomic<MadeFolderSink*> g_sink{nullptr};
} // namespace

MadeFolderSink* setMadeFolderSink(MadeFolderSink* sink)
{
    return g_sink.exchange(sink);
}

MadeFolderSink* madeFolderSink()
{
    return g_sink.load(std::memory_order_acquire);
}

} // namespace Platform::Fs
