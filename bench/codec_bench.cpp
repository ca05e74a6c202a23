// Throughput of the binary record codec on a large nested record.
#include <benchmark/benchmark.h>

#include "assets/codec.h"

namespace {

using namespace morvek_assets;

struct Key {
    int16_t angle = 0;
    int32_t x = 0, y = 0, z = 0;
    MORVEK_FIELDS(angle, x, y, z)
};

struct Track {
    uint16_t bone = 0;
    std::vector<Key> keys;
    std::optional<uint32_t> loop;
    MORVEK_FIELDS(bone, keys, loop)
};

// Together the three nested records put strings, vectors, an optional, a map and plain integers of
// several widths through the codec.
struct Clip {
    std::string name;
    std::vector<Track> tracks;
    std::vector<uint8_t> blob;
    std::map<uint32_t, int64_t> marks;
    MORVEK_FIELDS(name, tracks, blob, marks)
};

Clip make_clip() {
    Clip clip;
    clip.name = "benchmark clip";
    uint32_t seed = 1;
    // A linear congruential generator that wraps modulo 2^32. The fixed seed gives the same clip
    // in every run; the first value is 1103527590, so the first loop is that shifted right by 8,
    // 4310654.
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    for (int t = 0; t < 64; ++t) {
        Track track;
        track.bone = uint16_t(t);
        // True for 22 of the 64 tracks, so both the set and the empty optional are coded.
        if (t % 3 == 0) track.loop = next() >> 8;
        for (int k = 0; k < 512; ++k)
            track.keys.push_back(Key{int16_t(next() >> 20), int32_t(next()) >> 12, int32_t(next()) >> 4,
                                     int32_t(next())});
        clip.tracks.push_back(std::move(track));
    }
    clip.blob.resize(256 * 1024, 0x5A);
    // Keys run from 0 to 28665 in steps of 7, and subtracting 2^31 makes the values negative as
    // well as positive.
    for (uint32_t i = 0; i < 4096; ++i) clip.marks[i * 7] = int64_t(next()) - (1ll << 31);
    return clip;
}

void BM_CodecWrite(benchmark::State& state) {
    const Clip clip = make_clip();
    size_t bytes = 0;
    for (auto _ : state) {
        auto out = codec::encode(clip);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(bytes) * state.iterations());
}
BENCHMARK(BM_CodecWrite)->Unit(benchmark::kMillisecond);

void BM_CodecRead(benchmark::State& state) {
    const auto bytes = codec::encode(make_clip());
    for (auto _ : state) {
        auto clip = codec::decode<Clip>(bytes);
        if (!clip.ok()) state.SkipWithError(clip.error().c_str());
        benchmark::DoNotOptimize(clip);
    }
    // Counts encoded bytes, as the write benchmark does, so the two rates can be compared.
    state.SetBytesProcessed(int64_t(bytes.size()) * state.iterations());
}
BENCHMARK(BM_CodecRead)->Unit(benchmark::kMillisecond);

}  // namespace
