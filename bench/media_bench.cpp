// Decoding speed of the media streams: XA sound sectors (real time needs 75
// a second) and STR movie pictures at 320 x 240 and 640 x 480, each beside
// ffmpeg decoding the same stream (one thread, from a raw Mode 2 file, to
// 16-bit PCM or RGBA). ffmpeg's rate is taken from two runs of different
// lengths, so that its start-up does not count; "vs_ffmpeg" is our rate over
// ffmpeg's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <random>

#include "assets/audio/adpcm.h"
#include "assets/movie/picture.h"
#include "bench/median.h"
#include "tests/support/files.h"
#include "tests/support/iso_builder.h"
#include "tests/support/mdec_encoder.h"
#include "tests/support/process.h"
#include "tests/support/sector_builder.h"
#include "tests/support/test_paths.h"

namespace {

using namespace morvek_assets;
namespace mdec = morvek_test::mdec;
using morvek_test::RawSector;
using morvek_test::Subheader;

// The raw Mode 2 sectors of one file, as ffmpeg reads an STR or XA file.
Bytes raw_file(const std::vector<RawSector>& sectors) {
    const morvek_test::BuiltIso iso = morvek_test::IsoBuilder().add_sectors("F", sectors).build_iso();
    const Bytes image = morvek_test::to_layout(iso, morvek_test::SectorFormat::Mode2);
    const size_t first = size_t(iso.at("F").extent) * 2352;
    return Bytes(image.begin() + long(first), image.begin() + long(first + sectors.size() * 2352));
}

double seconds_of(const std::vector<std::string>& argv) {
    const auto start = std::chrono::steady_clock::now();
    morvek_test::RunOptions options;
    options.timeout_seconds = 300;
    const auto r = morvek_test::run(argv, options);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return r.status == 0 ? s : -1;
}

// ffmpeg decoding a short and a long file of the same stream: its rate over
// the extra items of the long one, start-up removed.
class FfmpegPair {
public:
    FfmpegPair(const std::vector<RawSector>& short_file, const std::vector<RawSector>& long_file, size_t extra_items,
               const std::vector<std::string>& output)
        : extra_(extra_items) {
        if (!morvek_test::have_tool("ffmpeg")) return;
        for (int i = 0; i < 2; ++i) {
            const auto path = dir_ / (i ? "long.str" : "short.str");
            morvek_test::write_bytes(path, raw_file(i ? long_file : short_file));
            argv_[i] = {"ffmpeg", "-v", "error", "-threads", "1", "-f", "psxstr", "-i", path.string()};
            argv_[i].insert(argv_[i].end(), output.begin(), output.end());
        }
    }
    // Items per second from `runs` runs of each file (the fastest of each);
    // 0 when ffmpeg is missing or fails.
    double rate(int runs) const {
        if (argv_[0].empty()) return 0;
        double t[2];
        for (int i = 0; i < 2; ++i) {
            double best = 1e9;
            for (int run = 0; run < runs; ++run) {
                const double s = seconds_of(argv_[i]);
                if (s < 0) return 0;
                best = std::min(best, s);
            }
            t[i] = best;
        }
        return t[1] > t[0] ? double(extra_) / (t[1] - t[0]) : 0;
    }

private:
    morvek_test::TempDir dir_;
    std::vector<std::string> argv_[2];
    size_t extra_;
};


// Seven alternating pairs: ffmpeg's rate, then ours over about as long; the
// medians of each and of their ratios.
void report_pairs(benchmark::State& state, const FfmpegPair& ffmpeg, const std::function<double()>& ours) {
    for (auto _ : state) {
        const auto pairs = morvek_bench::alternate(7, [&] { return ffmpeg.rate(1); }, ours);
        if (!pairs) return state.SkipWithError("ffmpeg is missing or failed, or our decoding failed");
        state.counters["ffmpeg_per_second"] = pairs->peer;
        state.counters["per_second"] = pairs->ours;
        state.counters["vs_ffmpeg"] = pairs->ours_over_peer;
    }
}

// `seconds`: the wall time of the benchmark's loop.
void report_ffmpeg(benchmark::State& state, double rate, double seconds) {
    if (rate <= 0 || seconds <= 0) return;
    state.counters["ffmpeg_per_second"] = rate;
    state.counters["vs_ffmpeg"] = double(state.iterations()) / seconds / rate;
}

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

std::vector<RawSector> xa_sectors(size_t n, bool stereo) {
    std::vector<RawSector> out;
    for (size_t i = 0; i < n; ++i)
        out.push_back(RawSector::form2(xa_sector_data(uint32_t(i)),
                                       Subheader{1, 0, uint8_t(morvek_test::kSubmodeAudio), uint8_t(stereo)}));
    return out;
}

FfmpegPair ffmpeg_xa(bool stereo) {
    return FfmpegPair(xa_sectors(75, stereo), xa_sectors(75 + 15000, stereo), 15000,
                      {"-map", "0:a:0", "-f", "s16le", "-y", "/dev/null"});
}

double ffmpeg_xa_rate(bool stereo) {
    static std::map<bool, double> rates;
    if (!rates.count(stereo)) rates[stereo] = ffmpeg_xa(stereo).rate(3);
    return rates[stereo];
}

// Sectors per second decoding `sectors` sectors of 18 groups.
double xa_rate(bool stereo, size_t sectors) {
    const Bytes data = xa_sector_data(1);
    const size_t per_group = audio::adpcm::Xa::frames_per_group(stereo, false);
    std::vector<audio::adpcm::StereoFrame> frames(per_group * 18);
    std::array<audio::adpcm::Predictor, 2> predictors{};
    const auto start = std::chrono::steady_clock::now();
    for (size_t s = 0; s < sectors; ++s)
        for (size_t g = 0; g < 18; ++g) {
            auto status = audio::adpcm::Xa::group_into(predictors, ByteSpan(data).subspan(g * 128, 128), stereo,
                                                       false, std::span(frames).subspan(g * per_group, per_group));
            benchmark::DoNotOptimize(status);
            benchmark::DoNotOptimize(frames.data());
        }
    return double(sectors) / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Alternating pairs against ffmpeg, for a quiet comparison on a busy machine.
void XaSectorPairs(benchmark::State& state) {
    const bool stereo = state.range(0) != 0;
    const FfmpegPair ffmpeg = ffmpeg_xa(stereo);
    report_pairs(state, ffmpeg, [&] { return xa_rate(stereo, 15000); });
}
BENCHMARK(XaSectorPairs)->Arg(0)->Arg(1)->ArgName("stereo")->Iterations(1)->Unit(benchmark::kMillisecond);

void XaSector(benchmark::State& state) {
    const bool stereo = state.range(0) != 0;
    const double ffmpeg = ffmpeg_xa_rate(stereo);
    const Bytes data = xa_sector_data(1);
    const size_t per_group = audio::adpcm::Xa::frames_per_group(stereo, false);
    std::vector<audio::adpcm::StereoFrame> frames(per_group * 18);
    std::array<audio::adpcm::Predictor, 2> predictors{};
    const auto start = std::chrono::steady_clock::now();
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
    report_ffmpeg(state, ffmpeg, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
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

FfmpegPair ffmpeg_str(uint32_t width, uint32_t height, const Bytes& bitstream) {
    const auto chunks = mdec::video_sectors(bitstream, 0, uint16_t(width), uint16_t(height));
    auto sectors = [&](size_t pictures) {
        std::vector<RawSector> out;
        for (size_t p = 0; p < pictures; ++p)
            for (Bytes c : chunks) {
                c[8] = uint8_t(p);
                c[9] = uint8_t(p >> 8);
                out.push_back(RawSector::form1(std::move(c), Subheader{1, 1, 0x48, 0}));
            }
        return out;
    };
    const size_t extra = width * height > 100000 ? 200 : 600;
    return FfmpegPair(sectors(2), sectors(2 + extra), extra,
                      {"-map", "0:v:0", "-f", "rawvideo", "-pix_fmt", "rgba", "-y", "/dev/null"});
}

double ffmpeg_str_rate(uint32_t width, uint32_t height, const Bytes& bitstream) {
    static std::map<uint32_t, double> rates;
    if (!rates.count(width)) rates[width] = ffmpeg_str(width, height, bitstream).rate(3);
    return rates[width];
}

void StrPicture(benchmark::State& state) {
    const uint32_t width = uint32_t(state.range(0)), height = uint32_t(state.range(1));
    const Bytes bitstream = mdec::encode(movie_picture(width, height, 3));
    const double ffmpeg = ffmpeg_str_rate(width, height, bitstream);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        auto pixels = movie::decode(bitstream, width, height);
        benchmark::DoNotOptimize(pixels);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    report_ffmpeg(state, ffmpeg, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}
BENCHMARK(StrPicture)->Args({320, 240})->Args({640, 480})->Unit(benchmark::kMillisecond);

// Alternating pairs against ffmpeg, for a quiet comparison on a busy machine.
void StrPicturePairs(benchmark::State& state) {
    const uint32_t width = uint32_t(state.range(0)), height = uint32_t(state.range(1));
    const Bytes bitstream = mdec::encode(movie_picture(width, height, 3));
    const FfmpegPair ffmpeg = ffmpeg_str(width, height, bitstream);
    const size_t pictures = width * height > 100000 ? 200 : 600;
    report_pairs(state, ffmpeg, [&] {
        const auto start = std::chrono::steady_clock::now();
        for (size_t p = 0; p < pictures; ++p) {
            auto pixels = movie::decode(bitstream, width, height);
            benchmark::DoNotOptimize(pixels);
        }
        return double(pictures) / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    });
}
BENCHMARK(StrPicturePairs)->Args({320, 240})->Args({640, 480})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
