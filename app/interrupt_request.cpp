#include "app/interrupt_request.h"

#include <atomic>
#include <csignal>

namespace App {

namespace {

std::atomic<bool> g_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

struct sigaction g_before {};

void onInterrupt(int)
{
    g_requested.store(true, std::memory_order_relaxed);
}

} // namespace

InterruptRequest::InterruptRequest()
{
    g_requested.store(false);
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // The handler goes after the first signal, so a second Ctrl+C ends the
    // process at once.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(SIGINT, &action, &g_before);
}

InterruptRequest::~InterruptRequest()
{
    sigaction(SIGINT, &g_before, nullptr);
}

bool InterruptRequest::requested() const
{
    return g_requested.load(std::memory_order_relaxed);
}

} // namespace App
