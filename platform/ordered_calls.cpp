#include "platform/ordered_calls.h"

#include <atomic>

namespace Platform {

namespace {
// Chosen from measurements on a share that answers every call after 1 ms:
// creating 5,000 folders took 23 s with 8 calls in flight, 13 s with 16, 7.2 s
// with 32 and 5.1 s with 64. On a local memory disk 100,000 folders cost up
// to a third more with 64 than with 16 (about 0.3 s), far less than the share
// gains. The kernel serialises creations inside one folder, so more in flight
// pay only where the folders differ.
std::atomic<int> g_width{64};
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
