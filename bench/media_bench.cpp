// Decoding speed of the media streams: XA sound sectors (real time needs 75
// a second) and STR movie pictures at 320 x 240 and 640 x 480.
#include <benchmark/benchmark.h>

#include <random>

#include "assets/audio/adpcm.h"
#include "assets/movie/picture.h"
#include "tests/support/mdec_encoder.h"

namespace {

using namespace morvek_assets;
namespace mdec = morvek_test::mdec;

// 18 sound groups of random codes with shifts that keep the stream in range.
Bytes xa_sector_data(uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes data(18 * 128);
    for (size_t g = 0; g < 18; ++g) {
        uint8_t* group = data.data() + g * 128;
        for (int u = 0; u < 8; ++u) group[4 + u] = uint8_t(((rng() % 4) << 4) | (4 + rng() % 9));
        for (int i = 16; i < 128; ++i) group[i] = uint8_t(rng());
    }
    return data;
}

void XaSector(benchmark::State& state) {
    const bool stereo = state.range(0) != 0;
    const Bytes data = xa_sector_data(1);
    const size_t per_group = audio::adpcm::Xa::frames_per_group(stereo, false);
    std::vector<audio::adpcm::StereoFrame> frames(per_group * 18);
    std::array<audio::adpcm::Predictor, 2> predictors{};
    for (auto _ : state) {
        for (size_t g = 0; g < 18; ++g) {
            auto status = audio::adpcm::Xa::group_into(predictors, ByteSpan(data).subspan(g * 128, 128), stereo,
                                                       false, std::span(frames).subspan(g * per_group, per_group));
            benchmark::DoNotOptimize(status);
        }
        benchmark::DoNotOptimize(frames.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.counters["real_time_factor"] =
        benchmark::Counter(double(state.iterations()) / 75.0, benchmark::Counter::kIsRate);
}
BENCHMARK(XaSector)->Arg(0)->Arg(1)->ArgName("stereo");

// A picture with a DC and about ten AC codes in every block, like a movie
// frame of moderate detail.
mdec::Picture movie_picture(uint32_t width, uint32_t height, uint32_t seed) {
    std::mt19937 rng(seed);
    mdec::Picture p{2, 8, {}};
    const size_t count = size_t((width + 15) / 16) * ((height + 15) / 16);
    for (size_t m = 0; m < count; ++m) {
        mdec::Macroblock mb;
        for (auto& block : mb) {
            block.dc = int32_t(rng() % 300) - 150;
            uint32_t pos = 0;
            for (int i = 0; i < 10; ++i) {
                const uint32_t run = rng() % 4;
                if (pos + run + 1 > 63) break;
                pos += run + 1;
                block.ac.push_back({run, int32_t(rng() % 7) - 3 == 0 ? 1 : int32_t(rng() % 7) - 3, false});
            }
        }
        p.macroblocks.push_back(std::move(mb));
    }
    return p;
}

void StrPicture(benchmark::State& state) {
    const uint32_t width = uint32_t(state.range(0)), height = uint32_t(state.range(1));
    const Bytes bitstream = mdec::encode(movie_picture(width, height, 3));
    for (auto _ : state) {
        auto pixels = movie::decode(bitstream, width, height);
        benchmark::DoNotOptimize(pixels);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(StrPicture)->Args({320, 240})->Args({640, 480})->Unit(benchmark::kMillisecond);

}  // namespace
