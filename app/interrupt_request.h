#pragma once

namespace App {

// While one lives, the first Ctrl+C (SIGINT) asks the work under way to stop
// instead of ending the process; a second one ends it as usual. One at a
// time.
class InterruptRequest {
public:
    InterruptRequest();
    ~InterruptRequest();
    InterruptRequest(const InterruptRequest&) = delete;
    InterruptRequest& operator=(const InterruptRequest&) = delete;

    // A Ctrl+C came since this was made. Safe to ask from any thread.
    bool requested() const;
};

} // namespace App
