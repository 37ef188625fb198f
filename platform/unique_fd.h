#pragma once

#include <unistd.h>

namespace Platform {

// A file descriptor closed when it goes; -1 holds none.
struct UniqueFd {
    explicit UniqueFd(int fd = -1) : fd(fd) {}
    ~UniqueFd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    // Hands the descriptor over: it is no longer closed here.
    int release()
    {
        const int kept = fd;
        fd = -1;
        return kept;
    }

    int fd;
};

} // namespace Platform
