// Texel sampling over the whole video memory and decoding of a large model.
#include <benchmark/benchmark.h>

#include "assets/model/model.h"
#include "assets/texture/vram.h"
#include "tests/support/model_files.h"

namespace {

using namespace morvek_assets;

// Fills the memory from a fixed-seed generator, so the texels are the same on each run and timings
// can be compared. The upper half of the 32-bit state becomes the word: the first state,
// 1103527590, gives 16838.
texture::Vram filled_vram() {
    texture::Vram vram;
    uint32_t seed = 1;
    for (auto& word : vram.pixels.all()) word = static_cast<uint16_t>((seed = seed * 1103515245u + 12345u) >> 16);
    return vram;
}

// 1024 × 512 texels of one depth per iteration (every u and v of eight
// pages), through texel_address, texel and rgba8, with a palette.
void texel_sweep(benchmark::State& state) {
    const texture::Vram vram = filled_vram();
    const uint16_t depth = static_cast<uint16_t>(state.range(0));
    const uint16_t clut = (480 << 6) | 3;
    const size_t pages = 8;
    for (auto _ : state) {
        uint32_t sum = 0;
        for (size_t p = 0; p < pages; ++p) {
            // The depth goes in from bit 7 and the page number in the low bits: depth 2 and p = 3
            // give 0x103. With eight pages the p / 16 term stays 0.
            const uint16_t page = static_cast<uint16_t>((depth << 7) | (p % 16) | ((p / 16) << 4));
            // The counters are wider than a byte because they must reach 256 to end the loops.
            for (uint16_t v = 0; v < 256; ++v)
                for (uint16_t u = 0; u < 256; ++u) {
                    const auto rgba = texture::rgba8(vram.texel(page, clut, u, v));
                    sum += rgba[0] + rgba[3];
                }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(pages) * 256 * 256);
    state.SetLabel(depth == 0 ? "4-bit" : depth == 1 ? "8-bit" : "15-bit");
}
BENCHMARK(texel_sweep)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void tmd_decode_10000_faces(benchmark::State& state) {
    // Built once, outside the loop, so the timing covers the decoding alone. The 10000 here must
    // match the one in the items count below.
    const Bytes file = morvek_test::tmd({morvek_test::strip_geometry(10000)});
    for (auto _ : state) {
        auto model = model::tmd_model(file);
        if (!model.ok()) state.SkipWithError(model.error().c_str());
        benchmark::DoNotOptimize(model);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 10000);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(tmd_decode_10000_faces)->Unit(benchmark::kMicrosecond);

}  // namespace
