// Pack loading work: resampling 256 × 256 to 1,024 × 1,024 with Lanczos and
// bicubic, a five-step recipe on a 512 × 512 original, and decoding a
// 1,024 × 1,024 RGBA PNG. These run while a pack loads, not per frame.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "pc/visuals/pack/png.h"
#include "pc/visuals/texture_recipe.h"
#include "tests/support/png_writer.h"

namespace {

namespace tr = morvek_pc::visuals::texture_recipe;
using morvek_pc::visuals::pixels::Image;

Image noise(uint32_t w, uint32_t h, uint32_t seed) {
    Image image{w, h, std::vector<uint8_t>(size_t(w) * h * 4)};
    for (auto& b : image.pixels) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
    return image;
}

void BM_ResizeUp4(benchmark::State& state) {
    const auto filter = tr::Filter(state.range(0));
    const Image image = noise(256, 256, 7);
    for (auto _ : state) benchmark::DoNotOptimize(tr::resize::resize(image, {1024, 1024}, filter).pixels.data());
    state.SetLabel(filter == tr::Filter::lanczos ? "lanczos" : "bicubic");
}
BENCHMARK(BM_ResizeUp4)->Arg(int(tr::Filter::bicubic))->Arg(int(tr::Filter::lanczos))->Unit(benchmark::kMillisecond);

void BM_RecipeFiveSteps(benchmark::State& state) {
    const Image original = noise(512, 512, 3);
    std::map<std::string, Image> files{{"detail.png", noise(1024, 1024, 5)},
                                       {"smooth.png", noise(1024, 1024, 6)},
                                       {"paint.png", noise(1024, 1024, 8)},
                                       {"mask.png", noise(64, 64, 9)}};
    tr::Mask mask;
    mask.source = tr::Source::from_file("mask.png");
    mask.channel = tr::Channel::luma;
    mask.filter = tr::Filter::bilinear;
    const tr::Recipe recipe{tr::Source::original(),
                            {{tr::Step::Resize{{1024, 1024}, tr::Filter::lanczos}},
                             {tr::Step::Grain{"detail.png", "smooth.png", 0.5}},
                             {tr::Step::Overlay{"paint.png"}},
                             {tr::Step::MaskBlend{"paint.png", mask}},
                             {tr::Step::Matte{{0, 0, 0}}}}};
    const tr::Decode decode = [&](const std::string& path) -> morvek_assets::Result<Image> { return files.at(path); };
    for (auto _ : state) {
        auto out = recipe.apply(original, decode);
        if (!out.ok()) state.SkipWithError(out.error().c_str());
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_RecipeFiveSteps)->Unit(benchmark::kMillisecond);

void BM_DecodePng(benchmark::State& state) {
    const auto path = std::filesystem::temp_directory_path() / "morvek_bench_decode.png";
    const Image image = noise(1024, 1024, 4);
    if (const std::string error = morvek_test::write_png(path, 1024, 1024, image.pixels); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    std::filesystem::remove(path);
    for (auto _ : state) {
        auto out = morvek_pc::visuals::pack::decode_png(bytes);
        if (!out.ok()) state.SkipWithError(out.error().c_str());
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_DecodePng)->Unit(benchmark::kMillisecond);

}  // namespace
