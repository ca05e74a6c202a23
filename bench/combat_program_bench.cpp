// The combat program and the reinforcement placement.
//
// `BM_CombatProgram`: 30 fighting guards in front of a player who aims a
// shuriken, each lined up so that the evasion walks its passage line before
// the program runs (the sidesteps have no clips, so none is taken). Arg 0
// fights by the guards' own Chase program; arg 1 by the "mixed" behaviour
// profiles, in a mission with 200 stage events and 16 story actors. The
// per-enemy counter is one guard's share of an update.
//
// `BM_GroupPosition`: the place search for a member of a group of 32 on open
// ground with 20 solid props, the player far off but in plain view, so no
// cell passes and every one of the 32 rings' cells walks a line of sight.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/ai/controller.h"
#include "core/collision.h"
#include "core/roster/roster.h"
#include "core/scene.h"
#include "tests/support/acm_writer.h"
#include "tests/support/actor_world.h"

namespace {

using namespace morvek_core;
namespace t = morvek_test;
using math::Vector3;

constexpr size_t kGuards = 30;
constexpr size_t kEvents = 200;
constexpr size_t kStoryActors = 16;

// Events and story actors that name kinds other than the guards'.
void busy(morvek_assets::stage::MissionAssets& assets) {
    assets.scripts.edit().events.resize(kEvents);
    for (size_t i = 0; i < kEvents; ++i)
        assets.scripts.edit().events[i].actor = uint8_t(i % 3 == 0 ? 255 : 40 + i % 60);
    assets.story_actors.edit().resize(kStoryActors);
    for (size_t i = 0; i < kStoryActors; ++i) assets.story_actors.edit()[i].kind = int16_t(100 + i);
}

struct Fight {
    t::ActorWorld world;
    size_t hero = 0;
    std::vector<size_t> guards;
    std::vector<int32_t> distances;

    explicit Fight(bool profiled) {
        world.use_terrain(t::terrain_map({{100, {t::flat_node(-16000, -16000, 16000, 16000, 0)}}}));
        if (profiled) busy(world.assets);
        world.roster.slots.reserve(kGuards + 1);
        world.intelligence.quick_shuriken_dodge = true;
        world.intelligence.behavior_profiles.enabled = profiled;
        hero = world.spawn(t::kHeroKind, {0, 0, 0}).value();  // facing -z
        world.player = hero;
        actor::Actor& h = world.actor(hero);
        h.status = actor::state::State::AimShuriken;
        h.attribute &= uint16_t(~actor::kSightOn);
        // Six rows of five within a narrow cone ahead of the player.
        for (size_t i = 0; i < kGuards; ++i) {
            const int32_t z = 4000 + int32_t(i / 5) * 1000;
            const int32_t x = (int32_t(i % 5) - 2) * z / 20;
            const size_t id = world.spawn(t::kGuardKind, {x, 0, -z}, t::kFacingPlusZ).value();
            actor::Actor& g = world.actor(id);
            if (!g.setup_think(0x4444).ok()) std::abort();
            g.target_model = h.root_model;
            g.status = actor::state::State::Engage;
            g.attribute |= actor::kWeaponDrawn | ai::kCombatMode;
            g.motion.action = 0x0501;
            guards.push_back(id);
            distances.push_back(world.math.length_wide({x, 0, z}));
        }
    }
};

void BM_CombatProgram(benchmark::State& state) {
    Fight fight(state.range(0) != 0);
    t::ActorWorld& world = fight.world;
    auto ctx = world.context();
    uint64_t pressed = 0;
    for (auto _ : state) {
        // Built once per update while profiles are on, as the game's actor
        // pass does.
        std::optional<ai::profiles::Mission> mission;
        if (world.intelligence.behavior_profiles.enabled) mission = ai::profiles::Mission::of(world.assets);
        for (size_t k = 0; k < kGuards; ++k) {
            actor::Actor& a = world.actor(fight.guards[k]);
            world.intelligence.sight.distance = fight.distances[k];
            world.intelligence.sight.angle = 0;
            auto controller = world.controller(a, ctx, 0);
            if (!controller.ok()) {
                state.SkipWithError(controller.error().c_str());
                return;
            }
            controller->mission = mission ? &*mission : nullptr;
            const auto m = controller->combat_program();
            if (!m.ok()) {
                state.SkipWithError(m.error().c_str());
                return;
            }
            pressed += *m;
        }
        ++world.update;
    }
    benchmark::DoNotOptimize(pressed);
    state.counters["per_enemy"] = benchmark::Counter(double(state.iterations()) * double(kGuards),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CombatProgram)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_GroupPosition(benchmark::State& state) {
    t::ActorWorld world;
    world.use_terrain(t::hidden_terrain());
    world.assets.stage_kinds = {t::kGuardKind, t::kGuardKind};
    const Vector3<int32_t> caller{75000, 0, 75000};
    const size_t hero = world.spawn(t::kHeroKind, {t::kFloorX, 0, 3000}).value();
    world.player = hero;
    world.actor(hero).position = {20000, 0, 25000};
    const size_t guard = world.spawn(t::kGuardKind, {t::kFloorX, 0, 500}).value();
    world.actor(guard).position = caller;
    // Props over cells of the first rings.
    constexpr int32_t kSpacing = 500;
    for (int32_t k = 0; k < 20; ++k) {
        const size_t model = world.scene.add(std::nullopt, math::Matrix::identity());
        world.scene.models[model].flags |= scene::kHasSlot;
        collision::Slot& slot = world.collision.slots[world.collision.used++];
        slot.model = model;
        slot.tag = collision::kTagStatic;
        slot.position = {caller.x + (k % 5 - 2) * kSpacing * 3, -900, caller.z + (k / 5 - 2) * kSpacing * 3};
        slot.extent = {100, 900, 100};
    }
    for (auto _ : state) {
        auto place = world.with_controller(guard, 0, [](ai::Controller& c) {
            return c.reinforcement_group_position(0, 32);
        });
        if (!place.ok()) {
            state.SkipWithError(place.error().c_str());
            return;
        }
        if (*place) {
            state.SkipWithError("a cell passed");
            return;
        }
    }
}
BENCHMARK(BM_GroupPosition)->Unit(benchmark::kMillisecond);

}  // namespace
