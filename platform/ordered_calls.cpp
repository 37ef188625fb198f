#include "platform/ordered_calls.h"

#include <atomic>

namespace Platform {

namespace {
// Chosen from measurements on a share that answers every call after 1 ms:
// creating 5,000 folders took 23 s with 8 calls in flight, 13 s with 16, 7.2 s
// with 32 and 5.1 s with 64. The kernel serialises creations inside one
// folder, so more in flight pay only where the folders differ.
std::atomic<int> g_width{64};
// A local listing or creation answers in some microseconds; a share's round
// trip takes a millisecond or so.
std::atomic<std::chrono::nanoseconds::rep> g_slowCall{std::chrono::nanoseconds(200000).count()};
std::atomic<CallClock> g_clock{nullptr};
} // namespace

int callWidth()
{
    return g_width.load(std::memory_order_relaxed);
}

void setCallWidth(int width)
{
    g_width.store(std::max(1, width), std::memory_order_relaxed);
}

std::chrono::nanoseconds slowCall()
{
    return std::chrono::nanoseconds(g_slowCall.load(std::memory_order_relaxed));
}

void setSlowCall(std::chrono::nanoseconds duration)
{
    g_slowCall.store(duration.count(), std::memory_order_relaxed);
}

void setCallClock(CallClock clock)
{
    g_clock.store(clock, std::memory_order_relaxed);
}

std::chrono::nanoseconds callClockNow()
{
    if (const CallClock clock = g_clock.load(std::memory_order_relaxed))
        return clock();
    return std::chrono::steady_clock::now().time_since_epoch();
}

} // namespace Platform
