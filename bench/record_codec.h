// Timing a record's binary form: encoding a value, or decoding its bytes,
// with the encoded size as the "bytes" counter.
#pragma once

#include <benchmark/benchmark.h>

#include "assets/codec.h"

namespace morvek_bench {

template <class T>
void encode_bench(benchmark::State& state, const T& value) {
    size_t bytes = 0;
    for (auto _ : state) {
        auto out = morvek_assets::codec::encode(value);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = double(bytes);
}

template <class T>
void decode_bench(benchmark::State& state, const T& value) {
    const auto bytes = morvek_assets::codec::encode(value);
    for (auto _ : state) {
        auto back = morvek_assets::codec::decode<T>(bytes);
        benchmark::DoNotOptimize(back.ok());
    }
    state.counters["bytes"] = double(bytes.size());
}

}  // namespace morvek_bench
