#pragma once

#include <cstddef>

namespace Platform {

// When a large block's pages are provided: all at once for a block about to
// be filled in full, or as they are first touched for room that may stay
// unused.
enum class Provide { AtOnce, OnTouch };

// Asks the system to back a large block with large pages. Touching fresh
// memory page by page can cost more than filling it; a hint only, failures
// change nothing. It holds the figure "read 1,000,000 lines (50 MB) vs
// bare_read" of bench/compare.sh: without it the read took 9 times as long
// on our benchmark machine (40 interleaved rounds, 14 Dec 2026), nearly all
// of it in page faults.
void prepareLargeBlock(void* data, std::size_t bytes, Provide provide = Provide::AtOnce) noexcept;

} // namespace Platform
