// A main-game body converted for the second game's engine, as the native
// session does whenever the player's body changes: the moves and weapons of
// a body with 60 registered actions and 12 attacks against the kit's game
// as the donor, and the placement of a 15-part body on the native rig.
// Beside them, `inspect-m2` over a disc that fills all 24 map folders.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "core/game/game.h"
#include "assets/morvek2/level.h"
#include "core/morvek2/world/assets.h"
#include "pc/morvek2/command.h"
#include "pc/morvek2/convert.h"
#include "pc/visuals/appearance/library.h"
#include "tests/support/body_builder.h"
#include "tests/support/clip_builder.h"
#include "tests/support/mission_kit.h"
#include "tests/support/morvek2_kit.h"
#include "tests/support/morvek2_world.h"
#include "tests/support/test_paths.h"

namespace {

namespace convert = morvek_pc::morvek2::convert;
using Body = morvek_pc::visuals::appearance::library::Body;

constexpr int16_t kFirstClip = 600;
constexpr size_t kAttacks = 12;

// Every action of the map registered, 60 in all (the last four twice),
// each on a clip of its own; the first 12 attack actions hit with a timing
// row in the donor's table.
struct Fixture {
    morvek_core::game::Game donor = morvek_test::MissionKit::shared();
    Body body = morvek_test::library_body("disc:RUNNER", 15);
    morvek_core::morvek2::world::assets::Assets assets;
    morvek_assets::morvek2::registry::Actor player;

    Fixture() {
        for (int update = 0; update < 30; ++update)
            if (!donor.step(0).ok()) std::abort();
        morvek_assets::executable::Character moves;
        moves.kind = 9;
        std::vector<morvek_assets::motion::Clip> clips;
        size_t attacks = 0;
        for (size_t i = 0; i < 60; ++i) {
            const convert::ActionPair& pair = convert::kActionMap[i % convert::kActionMap.size()];
            const int16_t clip = int16_t(kFirstClip + i);
            moves.motions.push_back({pair.main, clip});
            clips.push_back(morvek_test::ClipBuilder(clip)
                                .duration(30)
                                .root({morvek_test::key(0, 0, 0, 0), morvek_test::key(30, 0, 0, 300)})
                                .bones(15, {morvek_test::key(0, 0, 0, 0), morvek_test::key(30, 0, 512, 0)})
                                .build());
            if (pair.native >= 0x900 && pair.native != 0x916 && attacks < kAttacks) {
                donor.assets.weapons.attacks.insert(donor.assets.weapons.attacks.begin(),
                                                    {.clip = clip, .power = 20, .start = 3, .end = 9});
                ++attacks;
            }
        }
        body.character = moves;
        body.motions = std::make_shared<const morvek_pc::visuals::appearance::library::Clips>(std::move(clips));
        assets.resources = morvek_test::morvek2_resources();
        player = *assets.resources.registry.actor(morvek_test::kHumanoid);
    }
};

void BM_Morvek2ConvertMovesAndWeapons(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        auto player = f.player;
        const auto attacks = convert::convert_moves(f.body, &f.donor, player, f.assets, false);
        if (!attacks.ok()) {
            state.SkipWithError(attacks.error().c_str());
            return;
        }
        const auto parts = convert::convert_weapons(f.body, &f.donor, player.weapon(), *attacks, f.assets);
        if (!parts.ok()) {
            state.SkipWithError(parts.error().c_str());
            return;
        }
        benchmark::DoNotOptimize(parts->size());
    }
}
BENCHMARK(BM_Morvek2ConvertMovesAndWeapons)->Unit(benchmark::kMicrosecond);

void BM_Morvek2NativeParts(benchmark::State& state) {
    const Body body = morvek_test::library_body("disc:RUNNER", 15);
    const auto host = morvek_test::humanoid_parts();
    for (auto _ : state) {
        const auto placed = convert::native_parts(body, host);
        benchmark::DoNotOptimize(placed.ok());
    }
}
BENCHMARK(BM_Morvek2NativeParts)->Unit(benchmark::kMicrosecond);

// The kit's disc with its stage in every one of the 24 map folders, each
// listed and loaded as the command does, the disc verified first.
void BM_Morvek2InspectTwentyFourMaps(benchmark::State& state) {
    const morvek_test::Morvek2Kit& kit = morvek_test::Morvek2Kit::shared();
    morvek_test::Morvek2Disc game = kit.game;
    for (uint32_t map = 0; map < morvek_assets::morvek2::level::kMapCount; ++map) {
        if (map == morvek_test::kKitMap) continue;
        morvek_test::StageFiles stage = kit.area.stage;
        // The maps whose water scrolls need its texture.
        stage.water = map == 0 || map == 9 || (map >= 16 && map <= 19);
        game.add_stage(map, stage);
    }
    const auto files = game.files();
    const auto maps = morvek_assets::morvek2::level::Level::available(game.input(files));
    if (!maps.ok()) return state.SkipWithError(maps.error().c_str());
    state.counters["maps"] = double(maps->size());
    const morvek_test::TempDir dir;
    const auto written = game.write(dir.path(), files, morvek_test::SectorFormat::Mode2);
    morvek_pc::morvek2::CommandParts parts;
    parts.morvek2_profile = [profile = game.profile(files)] {
        return morvek_assets::Result<morvek_assets::morvek2::BuildProfile>(profile);
    };
    const morvek_pc::Args args{"inspect-m2", written.cue.string()};
    // The listing goes to standard output: out of the way while timed.
    std::fflush(stdout);
    const int saved = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
    std::string failed;
    for (auto _ : state) {
        const auto status = morvek_pc::morvek2::command(args, parts);
        if (!status.ok()) {
            failed = status.error();
            break;
        }
    }
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    if (!failed.empty()) state.SkipWithError(failed.c_str());
}
BENCHMARK(BM_Morvek2InspectTwentyFourMaps)->Unit(benchmark::kMillisecond);

}  // namespace
