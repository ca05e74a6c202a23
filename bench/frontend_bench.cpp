// Decoding the largest front-end picture, a palette animation step, and
// drawing one Japanese caption line.
#include <benchmark/benchmark.h>

#include "assets/font/japanese.h"
#include "assets/frontend/image.h"
#include "tests/support/texture_files.h"

namespace {

using namespace morvek_assets;

std::vector<uint8_t> largest_8bit_tim() {
    std::vector<uint16_t> palette(256);
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = uint16_t(i * 129);
    std::vector<uint8_t> pixels(4096 * 512);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7);
    return morvek_test::tim(9,
                            {morvek_test::TimBlock{.width = 256, .height = 1, .data = morvek_test::word_bytes(palette)},
                             morvek_test::TimBlock{.width = 2048, .height = 512, .data = pixels}});
}

void BM_ParseLargest8BitTim(benchmark::State& state) {
    const auto tim = largest_8bit_tim();
    for (auto _ : state) {
        auto image = frontend::Image::parse(tim);
        benchmark::DoNotOptimize(image);
    }
    state.SetItemsProcessed(state.iterations() * 4096 * 512);
}
BENCHMARK(BM_ParseLargest8BitTim)->Unit(benchmark::kMillisecond);

void BM_RecolourLargest8BitTim(benchmark::State& state) {
    auto image = *frontend::Image::parse(largest_8bit_tim());
    uint16_t colour = 0;
    for (auto _ : state) {
        image.recolor(3, ++colour);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 4096 * 512);
}
BENCHMARK(BM_RecolourLargest8BitTim)->Unit(benchmark::kMillisecond);

void BM_DrawJapaneseCaption(benchmark::State& state) {
    // Sixteen kanji, each a binary search of the glyph table.
    std::vector<uint8_t> line;
    for (int i = 0; i < 16; ++i) line.insert(line.end(), {uint8_t(0x88 + i % 8), uint8_t(0x9F + i)});
    font::japanese::Strip strip;
    for (auto _ : state) {
        auto drawn = font::japanese::draw_line(line, {}, strip);
        benchmark::DoNotOptimize(drawn);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawJapaneseCaption)->Unit(benchmark::kMicrosecond);

}  // namespace
