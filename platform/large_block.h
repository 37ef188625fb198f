#pragma once

#include <cstddef>

namespace Platform {

// Asks the system to back a large block that is about to be filled in full
// with large pages, provided at once. Touching fresh memory page by page can
// cost more than filling it; a hint only, failures change nothing.
void prepareLargeBlock(void* data, std::size_t bytes) noexcept;

} // namespace Platform
