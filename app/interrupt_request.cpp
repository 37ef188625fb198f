#include "app/interrupt_request.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstddef>

namespace App {

namespace {

constexpr std::array<int, 3> kStopSignals{SIGINT, SIGTERM, SIGHUP};

// The first stop signal's number, 0 before one came.
std::atomic<int> g_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

// What each of kStopSignals did before, put back at the end; whether it was
// taken over at all.
std::array<struct sigaction, kStopSignals.size()> g_before{};
std::array<bool, kStopSignals.size()> g_taken{};

void onStopSignal(int signalNumber)
{
    // A later one of another signal leaves the first one's number.
    int none = 0;
    g_signal.compare_exchange_strong(none, signalNumber, std::memory_order_relaxed);
}

} // namespace

InterruptRequest::InterruptRequest()
{
    g_signal.store(0);
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // Each handler goes after its first signal, so a second one of the same
    // signal ends the process at once.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
        sigaction(kStopSignals[i], nullptr, &g_before[i]);
        // One the process was started ignoring stays ignored.
        g_taken[i] = (g_before[i].sa_flags & SA_SIGINFO) != 0 || g_before[i].sa_handler != SIG_IGN;
        if (g_taken[i])
            sigaction(kStopSignals[i], &action, nullptr);
    }
}

InterruptRequest::~InterruptRequest()
{
    for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
        if (g_taken[i])
            sigaction(kStopSignals[i], &g_before[i], nullptr);
    }
}

bool InterruptRequest::requested() const
{
    return signalNumber() != 0;
}

int InterruptRequest::signalNumber() const
{
    return g_signal.load(std::memory_order_relaxed);
}

} // namespace App
