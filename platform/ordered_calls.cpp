#include "platform/ordered_calls.h"

#include <atomic>

namespace Platform {

namespace {
// Chosen from measurements on a share with a round trip of about 1 ms: the
// kernel serialises creations inside one folder, so more calls in flight pay
// only where the folders differ.
std::atomic<int> g_width{32};
} // namespace

int callWidth()
{
    return g_width.load(std::memory_order_relaxed);
}

void setCallWidth(int width)
{
    g_width.store(std::max(1, width), std::memory_order_relaxed);
}

} // namespace Platform
