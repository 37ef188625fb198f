#include "platform/large_block.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace Platform {

void prepareLargeBlock(void* data, std::size_t bytes, Provide provide) noexcept
{
    // Below this the page faults cost little either way.
    constexpr std::size_t kWorthIt = std::size_t(4) << 20;
    if (!data || bytes < kWorthIt)
        return;
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pageSize <= 0)
        return;
    const auto page = std::uintptr_t(pageSize);
    const auto from = (std::uintptr_t(data) + page - 1) & ~(page - 1);
    const auto to = (std::uintptr_t(data) + bytes) & ~(page - 1);
    if (to <= from)
        return;
    void* const start = reinterpret_cast<void*>(from);
    const std::size_t length = to - from;
    ::madvise(start, length, MADV_HUGEPAGE);
    if (provide == Provide::OnTouch)
        return;
    // Providing the pages up front is only safe while they fit easily.
    const long physicalPages = ::sysconf(_SC_PHYS_PAGES);
    if (physicalPages > 0 && length / page <= std::size_t(physicalPages) / 4)
        ::madvise(start, length, MADV_POPULATE_WRITE);
}

} // namespace Platform
