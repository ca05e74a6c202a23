// Pack loading work: resampling 256 × 256 to 1,024 × 1,024 with Lanczos and
// bicubic, a five-step recipe on a 512 × 512 original, and decoding a
// 1,024 × 1,024 RGBA PNG; relief maps of whole mip chains and reading a
// large pack.json. These run while a pack or materials load, not per frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "pc/visuals/pack/manifest.h"
#include "pc/visuals/pack/png.h"
#include "pc/visuals/relief.h"
#include "pc/visuals/texture_recipe.h"
#include "tests/support/png_writer.h"

namespace {

namespace tr = morvek_pc::visuals::texture_recipe;
using morvek_pc::visuals::pixels::Image;

// Fills a w × h RGBA image from a linear congruential generator, so the same seed gives the same
// pixels on every run. The bytes come from bits 16 to 23 of the state because the lowest bits of
// such a generator repeat after a few steps. Alpha is noise as well; callers that need it solid
// pass the result through opaque().
Image noise(uint32_t w, uint32_t h, uint32_t seed) {
    // Widening w first makes the size product size_t arithmetic instead of 32-bit.
    Image image{w, h, std::vector<uint8_t>(size_t(w) * h * 4)};
    for (auto& b : image.pixels) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
    return image;
}

void BM_ResizeUp4(benchmark::State& state) {
    // The argument carries the enum's integer value. The label below calls everything but lanczos
    // bicubic, so a third filter registered here needs a label of its own.
    const auto filter = tr::Filter(state.range(0));
    const Image image = noise(256, 256, 7);
    for (auto _ : state) benchmark::DoNotOptimize(tr::resize::resize(image, {1024, 1024}, filter).pixels.data());
    state.SetLabel(filter == tr::Filter::lanczos ? "lanczos" : "bicubic");
}
BENCHMARK(BM_ResizeUp4)->Arg(int(tr::Filter::bicubic))->Arg(int(tr::Filter::lanczos))->Unit(benchmark::kMillisecond);

void BM_RecipeFiveSteps(benchmark::State& state) {
    const Image original = noise(512, 512, 3);
    // Images are held decoded, so the recipe's timing has no PNG work in it. The lookup uses at(),
    // which throws for an unknown name: every file the recipe names needs an entry here. Each
    // lookup also copies the image inside the timed loop, 4 MiB for one of 1,024 × 1,024.
    std::map<std::string, Image> files{{"detail.png", noise(1024, 1024, 5)},
                                       {"smooth.png", noise(1024, 1024, 6)},
                                       {"paint.png", noise(1024, 1024, 8)},
                                       {"mask.png", noise(64, 64, 9)}};
    tr::Mask mask;
    mask.source = tr::Source::from_file("mask.png");
    mask.channel = tr::Channel::luma;
    mask.filter = tr::Filter::bilinear;
    // The resize stands first and brings the 512 × 512 original to the 1,024 × 1,024 of the
    // detail, smooth and paint images; only the mask has another size.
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
    // Reads the whole file into memory before it is removed, so the loop times decoding without
    // disk access.
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    std::filesystem::remove(path);
    for (auto _ : state) {
        auto out = morvek_pc::visuals::pack::decode_png(bytes);
        if (!out.ok()) state.SkipWithError(out.error().c_str());
        benchmark::DoNotOptimize(out);
    }
    // Throughput counts the encoded PNG bytes, not the 4 MiB of pixels they decode to.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_DecodePng)->Unit(benchmark::kMillisecond);

// Lists the sizes of a full mip chain, from w × h down to 1 × 1. Each side halves rounding down
// and stays at 1 once there: 300 gives 300, 150, 75, 37, 18, 9, 4, 2, 1, and 8 × 2 gives 4 × 1, 2
// × 1, 1 × 1. The braces both store the new size and assign it to w and h for the next turn.
std::vector<std::array<uint32_t, 2>> chain(uint32_t w, uint32_t h) {
    std::vector<std::array<uint32_t, 2>> sizes{{w, h}};
    while (w > 1 || h > 1) sizes.push_back({w = std::max(1u, w / 2), h = std::max(1u, h / 2)});
    return sizes;
}

// Sets every fourth byte, the alpha, to 255. The image is taken by value, so a caller's own copy
// keeps its alpha.
Image opaque(Image image) {
    for (size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
    return image;
}

// Arg 0: inferred from a 1,024 texture; 1: from a 256 × 256 height image;
// 2: a 300 × 300 texture, whose halvings take the bilinear path.
void BM_ReliefMips(benchmark::State& state) {
    namespace relief = morvek_pc::visuals::relief;
    const uint32_t side = state.range(0) == 2 ? 300 : 1024;
    const Image texture = opaque(noise(side, side, 11));
    relief::Surface surface;
    // For arguments 0 and 2 the height stays null, and the relief is inferred from the texture's
    // pixels.
    if (state.range(0) == 1) surface.height = std::make_shared<const Image>(noise(256, 256, 12));
    const auto sizes = chain(side, side);
    for (auto _ : state) benchmark::DoNotOptimize(relief::mips(texture, &surface, sizes).data());
    state.SetLabel(state.range(0) == 0 ? "inferred 1024" : state.range(0) == 1 ? "height 256 for 1024" : "inferred 300");
}
BENCHMARK(BM_ReliefMips)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A pack.json of 20,000 texture entries, each with a relief rule too:
// about the 4 MiB the loader accepts.
void BM_ReadPackJson(benchmark::State& state) {
    namespace pack = morvek_pc::visuals::pack;
    pack::Manifest manifest;
    manifest.version = 1;
    char key[40];
    for (uint32_t i = 0; i < 20000; ++i) {
        // Multiplying by an odd number modulo 2^32 maps different i to different values, so the
        // 20,000 keys never collide and the maps keep all entries. For example, 1 gives
        // 000000009e3779b1 and 2 wraps to 000000003c6ef362.
        std::snprintf(key, sizeof key, "%016x", i * 2654435761u);
        manifest.textures[key] = std::string("textures/") + key + ".png";
        morvek_pc::visuals::relief::Rule& rule = manifest.surfaces[key];
        rule.strength = 0.5f;
        rule.uv_tile = true;
    }
    const std::string text = manifest.write();
    // Only a view: text has to outlive the loop unchanged.
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    for (auto _ : state) {
        auto read = pack::Manifest::read(bytes);
        if (!read.ok()) state.SkipWithError(read.error().c_str());
        benchmark::DoNotOptimize(read);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    // The shift divides by 1,024 and rounds down, so the label shows how large the generated
    // document really is.
    state.SetLabel(std::to_string(text.size() >> 10) + " KiB");
}
BENCHMARK(BM_ReadPackJson)->Unit(benchmark::kMillisecond);

}  // namespace
