// The second game's title screen: recording its canvas (at most twice per
// tick) and looking up the HD artwork of its four pictures in a pack that
// holds them all (the wait when the title appears).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "pc/morvek2/native/presentation/artwork.h"
#include "pc/morvek2/native/presentation/title/drawing.h"
#include "pc/settings/graphics.h"
#include "tests/support/canvas_probe.h"
#include "tests/support/env.h"
#include "tests/support/morvek2_disc.h"
#include "tests/support/morvek2_files.h"
#include "tests/support/pack_folder.h"
#include "tests/support/test_paths.h"

namespace {

using morvek_pc::morvek2::native::title::Title;

// Built on the first call and kept in a function-local static, so both title benchmarks read the
// same const object and neither times the loading in its loop. The fade and the open menu are set
// by hand after loading, since no update runs here to bring the title to that point.
const Title& kit_title() {
    static const Title title = [] {
        morvek_test::Morvek2Disc game;
        game.add_menu_files({});
        game.add_sound_banks({.menu = morvek_test::program_bank(9, 5)});
        const auto files = game.files();
        Title loaded = Title::load(game.input(files)).value();
        loaded.state.fade = -40;
        loaded.state.menu_open = true;
        return loaded;
    }();
    return title;
}

void BM_Morvek2TitleBuild(benchmark::State& state) {
    const Title& title = kit_title();
    // An empty set, so the build runs with no HD picture to substitute. It is made outside the
    // loop to keep its allocation out of the measured time.
    const auto artwork = std::make_shared<const morvek_pc::frontend::draw::Replacements>();
    for (auto _ : state) {
        auto frame = morvek_pc::morvek2::native::presentation::title::build(title, artwork);
        benchmark::DoNotOptimize(frame);
    }
}
BENCHMARK(BM_Morvek2TitleBuild)->Unit(benchmark::kMicrosecond);

void BM_Morvek2TitleArtwork(benchmark::State& state) {
    const Title& title = kit_title();
    // Locals are destroyed in reverse order, so the environment override goes first, then the
    // pack, and the directory that holds them goes last. Keep the three declarations in this
    // order.
    morvek_test::TempDir dir;
    morvek_test::PackFolder pack(dir.path() / "pack");
    nlohmann::json textures = nlohmann::json::object();
    for (size_t i = 0; i < title.resources.images.size(); ++i) {
        const auto& image = title.resources.images[i];
        const std::string name = "t" + std::to_string(i) + ".png";
        // Each replacement is twice the original's width and height, one flat colour with the
        // index in its first channel: image 2 becomes t2.png filled with 2, 2, 3, 255. No two of
        // the four files therefore hold the same colour.
        pack.png(name, morvek_test::solid(uint32_t(image.width * 2), uint32_t(image.height * 2),
                                          {uint8_t(i), 2, 3, 255}));
        // The key is computed from the image itself, not from its index. Two images with equal
        // keys would share one entry, the later file name replacing the earlier.
        textures[morvek_test::image_key(image)] = name;
    }
    pack.manifest["textures"] = textures;
    pack.write();
    // The load below is given no path; this variable carries the pack's root. It has to stay in
    // scope for the whole loop because every iteration loads again.
    morvek_test::ScopedEnv env({{"MORVEK2_ASSET_PACK", pack.root().string()}});
    morvek_pc::settings::Graphics graphics;
    graphics.asset_pack = true;
    for (auto _ : state) {
        auto map = morvek_pc::morvek2::native::presentation::artwork::load(
            std::span<const morvek_assets::frontend::Image>(title.resources.images), graphics);
        // ok() is tested first, so size() is not asked of a failed load. The 4 is fixed here while
        // the pack is filled from images.size(), so a title with another number of pictures needs
        // this line changed too. SkipWithError does not leave the loop body; the current pass
        // still runs to its end.
        if (!map.ok() || map->size() != 4) state.SkipWithError("the pack's four pictures were not found");
        benchmark::DoNotOptimize(map);
    }
}
BENCHMARK(BM_Morvek2TitleArtwork)->Unit(benchmark::kMillisecond);

}  // namespace

// ---- Movies, the introduction and the results backdrop -----------------------
// One movie picture decoded (a story movie's every second tick) from a
// 320 × 240 STR, an introduction frame with all 16 columns drawn from
// sharpened pieces, and the grey backdrop of a 1920 × 1080 still. Measured
// at load 16 (g++ Release, median of three): a picture 179 us (two ticks,
// one of them decoding), an introduction frame 106 us, the backdrop 176 us:
// each a small share of the 33 ms tick.

#include <random>

#include "pc/frontend/calligraphy.h"
#include "pc/morvek2/native/film/film.h"
#include "pc/morvek2/native/presentation/film/drawing.h"
#include "pc/morvek2/native/presentation/results/drawing.h"
#include "tests/support/mdec_encoder.h"
#include "tests/support/morvek2_world.h"
#include "tests/support/xa_track.h"

namespace {

namespace film = morvek_pc::morvek2::native::film;
namespace mdec = morvek_test::mdec;

// Sets both how many pictures are encoded and the length the movie is opened with; the two must
// agree, or playback would not match the film's end.
constexpr uint32_t kBenchPictures = 60;

// Full-screen pictures with a few coefficients per block, a sound sector
// after each.
std::vector<morvek_test::RawSector> detailed_film() {
    // The fixed seed gives the same sequence on every run, so timings compare like with like.
    std::mt19937 rng(3);
    std::vector<morvek_test::RawSector> out;
    const morvek_test::Subheader video{1, 1, uint8_t(morvek_test::kSubmodeData | morvek_test::kSubmodeRealTime), 0};
    for (uint32_t n = 1; n <= kBenchPictures; ++n) {
        mdec::Picture p{.version = 2, .scale = 6, .macroblocks = {}};
        // A 320 × 240 picture in 16 × 16 macroblocks is 20 across and 15 down, 300 in all. The
        // size passed to video_sectors below has to match this count.
        for (size_t m = 0; m < size_t(20) * 15; ++m) {
            mdec::Macroblock mb{};
            for (auto& block : mb) {
                // Gives -80 to 79. The cast comes before the subtraction because the generator is
                // unsigned: a remainder of 10 must become -70, not wrap to a huge value.
                block.dc = int32_t(rng() % 160) - 80;
                // The first number is 0 to 3 and the second 1 to 3, so the second is never zero.
                // Braces evaluate left to right, which keeps the order of the two draws fixed.
                for (uint32_t i = 0; i < 4; ++i) block.ac.push_back({uint32_t(rng() % 4), int32_t(rng() % 3) + 1, false});
            }
            p.macroblocks.push_back(mb);
        }
        for (mdec::Bytes& s : mdec::video_sectors(mdec::encode(p), n, 320, 240))
            out.push_back(morvek_test::RawSector::form1(std::move(s), video));
        out.push_back(morvek_test::xa_audio(1, 1, 0x01, morvek_test::xa_groups(rng)));
    }
    return out;
}

void BM_Morvek2MoviePicture(benchmark::State& state) {
    const auto& campaign = morvek_test::CampaignDisc::shared().session;
    const std::string path = "MORVEK2/MOVIE/MOV04S.STR";
    const auto input = morvek_test::film_input(campaign.game, campaign.files, {{path, detailed_film()}});
    const auto entry = morvek_assets::morvek2::frontend::Movie::load(input, 4).value().value();
    // Only the track is taken from the loaded entry; its length is replaced by that of the
    // generated film.
    const morvek_assets::morvek2::frontend::Movie whole{entry.track, kBenchPictures};
    film::Movie movie = film::Movie::open(input, whole).value();
    for (auto _ : state) {
        // The benchmark usually runs more iterations than the film has pictures, so the movie is
        // reopened when it ends, with the clock stopped to leave the opening out of the result.
        if (movie.finished) {
            state.PauseTiming();
            movie = film::Movie::open(input, whole).value();
            state.ResumeTiming();
        }
        // Two ticks: one of them decodes.
        if (!movie.step(input, 0).ok() || !movie.step(input, 0).ok()) state.SkipWithError("the movie failed");
        benchmark::DoNotOptimize(movie.frame);
    }
}
BENCHMARK(BM_Morvek2MoviePicture)->Unit(benchmark::kMicrosecond);

void BM_Morvek2IntroductionFrame(benchmark::State& state) {
    film::Introduction intro =
        film::Introduction::load(morvek_test::CampaignDisc::shared().input(), morvek_test::kCampaignIntroductionNumber)
            .value();
    intro.state.title_visible = false;
    intro.state.fade_level = 40;
    // The second value falls by 20 per column, from 150 for column 0 to -150 for column 15.
    // Converting c to int first keeps that arithmetic signed.
    for (size_t c = 0; c < 16; ++c) intro.state.lines.push_back({c, int16_t(150 - 20 * int(c)), 128});
    // Sharpened once before the loop, so only the drawing is timed. The frame builder gets a
    // pointer to these pieces, so they must outlive the loop.
    const auto pieces = morvek_pc::frontend::calligraphy::sharpen(intro.assets.narration->columns);
    const auto artwork = std::make_shared<const morvek_pc::frontend::draw::Replacements>();
    for (auto _ : state) {
        auto frame = morvek_pc::morvek2::native::presentation::film::introduction(intro, &pieces, artwork);
        benchmark::DoNotOptimize(frame);
    }
}
BENCHMARK(BM_Morvek2IntroductionFrame)->Unit(benchmark::kMicrosecond);

void BM_Morvek2ResultsGrayscale(benchmark::State& state) {
    constexpr uint32_t kWidth = 1920, kHeight = 1080;
    std::vector<uint8_t> still(size_t(kWidth) * kHeight * 4);
    std::mt19937 rng(9);
    // One draw per byte, keeping its low eight bits, so the fourth byte of each pixel is noise as
    // well.
    for (auto& b : still) b = uint8_t(rng());
    for (auto _ : state) {
        // The last argument is the length of a row in bytes, 1920 × 4 = 7680: the rows lie back to
        // back without padding.
        auto grey = morvek_pc::morvek2::native::presentation::results::grayscale(kWidth, kHeight, still, kWidth * 4);
        benchmark::DoNotOptimize(grey);
    }
}
BENCHMARK(BM_Morvek2ResultsGrayscale)->Unit(benchmark::kMicrosecond);

}  // namespace

// ---- The selection and equipment screens' builds
// `selection::build` half way through a turn: both heroes posed and
// projected, each a 16-part model of 1,936 double-sided quads, with
// the panel, the sprite table, the list and the bar recorded; and
// `equipment::build` of a packed loadout. Each runs at most once per 30 Hz
// update.

#include "pc/morvek2/native/presentation/equipment/drawing.h"
#include "pc/morvek2/native/presentation/selection/drawing.h"
#include "tests/support/morvek2_world.h"

namespace {

namespace native = morvek_pc::morvek2::native;

// `parts` parts in a chain, each a grid of `side` × `side` quads.
std::vector<morvek_assets::model::Part> grid_model(size_t parts, size_t side) {
    std::vector<morvek_assets::model::Part> out;
    for (size_t p = 0; p < parts; ++p) {
        morvek_assets::model::Part part;
        // Part 0 is the root with parent -1, and each later part hangs from the one before it, so
        // a parent always precedes its child in the vector.
        part.parent = p == 0 ? -1 : int16_t(p - 1);
        part.number = int16_t(p);
        part.offset = {0, int16_t(p == 0 ? -800 : 40), 0};
        morvek_assets::model::Geometry g;
        // A grid of side × side quads needs side + 1 vertices each way: 144 for a side of 11. They
        // are stored row by row, the order the corner indices below rely on. The x value is
        // computed unsigned and wraps below zero; the cast to 16 bits brings back the negative
        // number, so x runs from -110 to 110.
        for (size_t y = 0; y <= side; ++y)
            for (size_t x = 0; x <= side; ++x) g.vertices.push_back({int16_t(20 * x - 10 * side), int16_t(3 * y), 0});
        for (size_t y = 0; y < side; ++y)
            for (size_t x = 0; x < side; ++x) {
                const auto at = [&](size_t dx, size_t dy) {
                    morvek_assets::model::Corner corner;
                    // Row times row length plus column. With a side of 11, quad x = 2, y = 1 has
                    // its (1, 1) corner at 2 × 12 + 3 = 27. The index is 16 bits wide, so side
                    // must not exceed 255.
                    corner.vertex = uint16_t((y + dy) * (side + 1) + x + dx);
                    corner.colour = {128, 128, 128};
                    return corner;
                };
                morvek_assets::model::Face face;
                // The corners go row by row, not around the edge: the third lies below the first,
                // and the fourth below the second.
                face.corners = {at(0, 0), at(1, 0), at(0, 1), at(1, 1)};
                face.double_sided = true;
                g.faces.push_back(std::move(face));
            }
        part.geometry = {std::move(g)};
        out.push_back(std::move(part));
    }
    return out;
}

void BM_Morvek2SelectionBuildDuringATurn(benchmark::State& state) {
    namespace progress = morvek_core::morvek2::progress;
    progress::Progress records;
    records.records[0][0].time_tenths = 1;
    auto s = native::selection::Selection::load(morvek_test::ScreensDisc::shared().input(), records, true).value();
    for (size_t hero = 0; hero < 2; ++hero) {
        // The parts must be replaced before the motion is created from them; otherwise the motion
        // would be made for the loaded model and not for this 16-part chain.
        s.resources.rigs[hero].parts = grid_model(16, 11);
        s.motions[hero] = morvek_core::morvek2::motion::Motion::create(s.resources.rigs[hero].parts).value();
    }
    s.state.fade = 0;
    s.state.hero = 1;
    // The loop calls no update, so the turn is set by hand and every iteration builds the same
    // moment of it.
    s.state.turn = 1024;
    s.state.angles = {-1024, 1024, 0};
    const auto artwork = std::make_shared<const morvek_pc::frontend::draw::Replacements>();
    for (auto _ : state) {
        auto built = native::presentation::selection::build(s, artwork, true);
        if (!built.ok()) state.SkipWithError(built.error().c_str());
        benchmark::DoNotOptimize(built);
    }
}
BENCHMARK(BM_Morvek2SelectionBuildDuringATurn)->Unit(benchmark::kMicrosecond);

void BM_Morvek2EquipmentBuild(benchmark::State& state) {
    morvek_core::morvek2::progress::Stock stock;
    for (auto& item : stock.items) item = 20;
    auto e = native::equipment::Selection::load(morvek_test::ScreensDisc::shared().input(), 0,
                                                morvek_test::kScreensArea, stock)
                 .value();
    e.state.timer = 0;
    // Adds five slots, kinds 1 to 5 with a 2 in each, after the load has taken the stock of 20 per
    // item.
    for (uint8_t kind = 1; kind < 6; ++kind) e.state.slots.push_back({kind, 2});
    const auto artwork = std::make_shared<const morvek_pc::frontend::draw::Replacements>();
    for (auto _ : state) {
        auto built = native::presentation::equipment::build(e, false, e.images.base, artwork);
        benchmark::DoNotOptimize(built);
    }
}
BENCHMARK(BM_Morvek2EquipmentBuild)->Unit(benchmark::kMicrosecond);

}  // namespace
