// A main-game body converted for the second game's engine, as the native
// session does whenever the player's body changes: the moves and weapons of
// a body with 60 registered actions and 12 attacks against the kit's game
// as the donor, and the placement of a 15-part body on the native rig.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/game/game.h"
#include "core/morvek2/world/assets.h"
#include "pc/morvek2/convert.h"
#include "pc/visuals/appearance/library.h"
#include "tests/support/body_builder.h"
#include "tests/support/clip_builder.h"
#include "tests/support/mission_kit.h"
#include "tests/support/morvek2_world.h"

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

}  // namespace
