#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/allocations.h"

namespace morvek_bench {

// A run that starts again, untimed, from a copy of where its warm-up left
// it once its mission is decided: a decided mission no longer moves, and
// its updates would time nothing. The copy's allocations (lists grown
// again) are kept apart from the steady state's.
struct Restarts {
    uint64_t count = 0;
    uint64_t allocations = 0;

    template <class Run>
    void from(benchmark::State& state, Run& run, const Run& start) {
        state.PauseTiming();
        const uint64_t before = ::morvek_bench::allocations.load();
        run = start;
        ++count;
        allocations += ::morvek_bench::allocations.load() - before;
        state.ResumeTiming();
    }
};

}  // namespace morvek_bench
