// The front end's movie player: the time to the first picture of a movie
// whose soundtrack is as long as the closing ending's, the decoders' steady
// rate at most five pictures ahead (ffmpeg and in process; real time needs
// 15 a second), and the main thread's cost per shown picture.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "pc/frontend/movie.h"
#include "pc/frontend/raster.h"
#include "pc/source/disc_source.h"
#include "tests/support/env.h"
#include "tests/support/fake_assets.h"
#include "tests/support/frontend_kit.h"
#include "tests/support/script_builder.h"
#include "tests/support/test_paths.h"

namespace {

using morvek_assets::frontend::Movie;
using morvek_assets::script::Language;
namespace movie = morvek_pc::frontend::movie;
using Env = std::map<std::string, std::optional<std::string>>;

// The closing ending's length: 5,294 pictures and 1.25 XA sectors a picture
// (6,618 sectors, about 353 s of sound).
struct Ending {
    Ending()
        : disc(morvek_test::write_movie_disc(dir.path(), {{"MORVEK/MOVIE/ENDING.STR", 5294, 1, 320, 240, 4, 5}})) {
        morvek_test::add_caption_font(game);
        morvek_test::CadBuilder cad;
        for (int16_t n = 2; n < 5294; n += 30) cad.wait(n).text("CAPTION TEXT").record(5, 0, {n});
        game.files["ANIM/ENGLISH/STAGE13V.CAD"] = cad.wait(0).bytes();
    }
    movie::DiscOpener opener() const {
        return [cue = disc.cue] { return morvek_pc::source::platform::open_disc(cue); };
    }
    morvek_test::TempDir dir;
    morvek_test::WrittenDisc disc;
    morvek_test::FakeAssets game;
};

const Ending& ending() {
    static const Ending e;
    return e;
}

// 1,100 pictures with detail in every block under the same name, for the
// decoders' rate on pictures as costly as the disc's.
struct Detailed {
    Detailed()
        : disc(morvek_test::write_movie_disc(
              dir.path(), {{"MORVEK/MOVIE/ENDING.STR", 1100, 1, 320, 240, 4, 5, 1, true}})) {}
    movie::DiscOpener opener() const {
        return [cue = disc.cue] { return morvek_pc::source::platform::open_disc(cue); };
    }
    morvek_test::TempDir dir;
    morvek_test::WrittenDisc disc;
};

const Detailed& detailed() {
    static const Detailed d;
    return d;
}

morvek_test::ScopedEnv decoder_env(bool in_process) {
    return morvek_test::ScopedEnv(Env{{movie::kPortableVariable, in_process ? std::optional<std::string>("") : std::nullopt},
                                   {movie::kFfmpegVariable, std::nullopt}});
}

bool usable(benchmark::State& state, bool in_process) {
    if (!in_process && !morvek_test::have_tool("ffmpeg")) {
        state.SkipWithError("ffmpeg not installed");
        return false;
    }
    return true;
}

// From the player's creation to the update that shows the first picture.
void BM_MovieFirstPicture(benchmark::State& state) {
    const bool in_process = state.range(0) != 0;
    if (!usable(state, in_process)) return;
    const Ending& e = ending();
    const auto env = decoder_env(in_process);
    for (auto _ : state) {
        auto player = movie::Player::create(e.opener(), e.game, Movie::ThirdEnding, Language::English);
        if (!player.ok()) {
            state.SkipWithError(player.error().c_str());
            return;
        }
        while (!(*player)->started()) {
            if (!(*player)->advance(0).ok()) {
                state.SkipWithError("advance failed");
                return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
}
BENCHMARK(BM_MovieFirstPicture)->Arg(1)->Arg(0)->ArgName("in_process")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Pictures a second the decoder delivers through the bounded channel when
// the main thread takes each at once: steady playback at most five ahead.
// Flat pictures, and pictures with detail in every block.
void BM_MovieDecoderRate(benchmark::State& state) {
    const bool in_process = state.range(0) != 0;
    if (!usable(state, in_process)) return;
    const movie::DiscOpener opener = state.range(1) ? detailed().opener() : ending().opener();
    const auto env = decoder_env(in_process);
    constexpr uint32_t kPictures = 1000;
    double seconds = 0;
    for (auto _ : state) {
        auto decoder = in_process ? movie::Decoder::portable(opener, Movie::ThirdEnding)
                                  : movie::Decoder::external(opener, Movie::ThirdEnding);
        if (!decoder.ok()) {
            state.SkipWithError(decoder.error().c_str());
            return;
        }
        // The first picture waits out the start-up.
        uint32_t taken = 0;
        std::chrono::steady_clock::time_point start;
        while (taken <= kPictures) {
            std::optional<movie::PictureMessage> m;
            const auto poll = (*decoder)->frames->poll(m);
            if (poll == morvek_pc::frontend::channel::Poll::Closed || (m && m->index() == 1)) {
                state.SkipWithError("the decoder ended early");
                return;
            }
            if (!m) {
                std::this_thread::yield();
                continue;
            }
            if (taken++ == 0) start = std::chrono::steady_clock::now();
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double rate = double(kPictures) * double(state.iterations()) / seconds;
    state.counters["pictures_per_second"] = rate;
    state.counters["x_real_time"] = rate / 15;
}
BENCHMARK(BM_MovieDecoderRate)->ArgsProduct({{1, 0}, {0, 1}})->ArgNames({"in_process", "detailed"})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The main thread's share per shown picture: one period's advance and the
// paint of the picture and a caption.
void BM_MovieAdvanceAndPaint(benchmark::State& state) {
    const Ending& e = ending();
    const auto env = decoder_env(true);
    auto player = movie::Player::create(e.opener(), e.game, Movie::ThirdEnding, Language::English);
    if (!player.ok()) {
        state.SkipWithError(player.error().c_str());
        return;
    }
    auto canvas = morvek_pc::frontend::raster::Canvas::create(320);
    while (!(*player)->started()) {
        (void)(*player)->advance(0);
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    uint64_t shown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Wait until the next picture is buffered, so only the main thread's
        // work is timed.
        std::this_thread::sleep_for(std::chrono::microseconds(2000));
        state.ResumeTiming();
        auto u = (*player)->advance(movie::kPeriod);
        if (!u.ok() || u->finished) {
            state.SkipWithError("the movie ended");
            return;
        }
        if (u->changed) {
            (*player)->paint(canvas);
            ++shown;
        }
    }
    state.counters["shown"] = double(shown);
}
BENCHMARK(BM_MovieAdvanceAndPaint)->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace
