// The benchmark program's one replacement of the global allocator: it counts
// every allocation, and while `tracking` is set it keeps the live and peak
// bytes, so a benchmark can report what its steady state allocates.
#pragma once

#include <atomic>
#include <cstdint>

namespace morvek_bench {

extern std::atomic<uint64_t> allocations;
extern std::atomic<bool> tracking;
extern std::atomic<int64_t> live_bytes;
extern std::atomic<int64_t> peak_bytes;

}  // namespace morvek_bench
