#pragma once

namespace App {

// While one lives, the first Ctrl+C (SIGINT), SIGTERM or hangup (SIGHUP)
// asks the work under way to stop instead of ending the process; a second
// one of the same signal ends it as usual. A signal the process was started
// ignoring (SIGHUP under nohup, SIGINT in a background job) stays ignored.
// One at a time.
class InterruptRequest {
public:
    InterruptRequest();
    ~InterruptRequest();
    InterruptRequest(const InterruptRequest&) = delete;
    InterruptRequest& operator=(const InterruptRequest&) = delete;

    // One of those signals came since this was made. Safe to ask from any
    // thread.
    bool requested() const;
    // The one that came first, 0 while none has. Safe to ask from any thread.
    int signalNumber() const;
};

} // namespace App
