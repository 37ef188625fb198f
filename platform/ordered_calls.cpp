#include "platform/ordered_calls.h"

#include <atomic>

namespace Platform {

namespace {
// Chosen from measurements on a share with a round trip of about 1 ms: the
// kernel serialises creations inside one folder, so more calls in flight pay
// only where the folders differ.
std::atomic<int> g_width{32};
// A local listing or creation answers in some microseconds; a share's round
// trip takes a millisecond or so.
std::atomic<std::chrono::nanoseconds::rep> g_slowCall{std::chrono::nanoseconds(200000).count()};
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

namespace Platform {

std::chrono::nanoseconds slowCall()
{
    return std::chrono::nanoseconds(g_slowCall.load(std::memory_order_relaxed));
}

void setSlowCall(std::chrono::nanoseconds duration)
{
    g_slowCall.store(duration.count(), std::memory_order_relaxed);
}

} // namespace Platform
