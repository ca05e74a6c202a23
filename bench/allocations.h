// The benchmark program's one replacement of operator new and delete: every
// allocation is counted, and while `counting` is on the live and peak heap
// bytes are tracked too.
#pragma once

#include <atomic>
#include <cstdint>

namespace morvek_bench {

extern std::atomic<uint64_t> allocations;
extern std::atomic<bool> counting;
extern std::atomic<int64_t> live_bytes;
extern std::atomic<int64_t> peak_bytes;

}  // namespace morvek_bench
