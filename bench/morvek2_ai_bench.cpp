// The second game's guard AI: the sight test (once per 32 frames per guard),
// the ground samples, the last button corrections and steering (once per
// deciding guard per frame). Measured at load 17 (one core, median of
// three): a clear ray over 8000 units 4.0 us, 0.13 us a frame per guard over
// its 32 frames; a test stopped at the cadence 22 ns; a sample pair 76 ns;
// the last corrections 7.5 ns; steering 12 ns. A deciding guard's samples,
// corrections and steering take 96 ns a frame, 0.3% of the 33 us a world
// update may take. The combat context and the melee programs, measured at
// load 23 (one core, median of three runs of three): choosing an item with
// all five rolls made 42 ns, the close-range decision 14 ns, an approach step
// with a new point 31 ns; one frame of the blade fighter 41 ns, the heavy
// fighter 43 ns and the unarmed fighter 64 ns in their middle bands, the
// approach program 26 ns. A fighting guard's program is under 0.2% of a
// world update. The calm programs, measured at load 6 to 10 (one core,
// medians of two runs of three): a patrol frame walking 21 to 27 ns and
// arriving 15 to 18 ns, a sentry starting a look around 10 to 12 ns, a
// wanderer walking with its edge draw 33 ns; a calm guard's one program a
// frame is about 0.1% of a world update. At load 3 to 8 (same method): a
// guard walking to a body 41 ns, 0.1% of a world update. At load 4 (one
// core, two runs of three): the corpse test through both rays 1.9 us, run
// once per body a frame (6% of a world update per body); a lured guard's
// look with a clear ray over 3000 0.95 us on its frame of 32 and 25 ns on a
// walking frame, 0.1% a frame per baited guard on average; the dispatch
// with the program unchanged (a patrol frame) 37 ns, with a new fighter
// state 81 ns, the idle step of a baited guard 38 ns.
#include <benchmark/benchmark.h>

#include <optional>

#include "core/morvek2/ai/alert.h"
#include "core/morvek2/ai/bait.h"
#include "core/morvek2/ai/behavior.h"
#include "core/morvek2/ai/combat/context.h"
#include "core/morvek2/ai/combat/melee.h"
#include "core/morvek2/ai/corpses.h"
#include "core/morvek2/ai/decision.h"
#include "core/morvek2/ai/navigation.h"
#include "core/morvek2/ai/patrol.h"
#include "core/morvek2/ai/runtime.h"
#include "core/morvek2/ai/sentry.h"
#include "core/morvek2/ai/sight.h"
#include "core/morvek2/ai/steering.h"
#include "core/morvek2/ai/wander.h"
#include "tests/support/math_tables.h"
#include "tests/support/morvek2_world.h"

namespace {

using namespace morvek_core::morvek2;
using morvek_test::camera_ground;
using morvek_test::CameraGround;

void run_sight(benchmark::State& state, uint32_t frame) {
    const auto grid = camera_ground(CameraGround::Open);
    ai::sight::Observer observer;
    observer.facing = 2048;
    observer.eye_height = 800;
    observer.notice = 16000;
    ai::sight::Target seen_target;
    seen_target.position = {0, 0, 8000};
    seen_target.height = 900;
    const std::optional<ai::sight::Target> target = seen_target;
    ai::sight::Ranges ranges;
    ranges.standing.recognize = 4000;
    ranges.standing.forget = 20000;
    ai::sight::Context context{grid, morvek_test::synthetic_math(), {}, frame};
    ai::sight::Sight sight;
    terrain::Cursor cursor;
    for (auto _ : state) {
        auto seen = sight.observe(target, observer, context, ranges, cursor);
        benchmark::DoNotOptimize(seen);
    }
}

void BM_Morvek2SightClearRay(benchmark::State& state) { run_sight(state, 0); }
void BM_Morvek2SightOffCadence(benchmark::State& state) { run_sight(state, 1); }

void BM_Morvek2SurroundingsSample(benchmark::State& state) {
    const auto grid = camera_ground(CameraGround::Yard);
    const actor::Actor guard = morvek_test::control_actor(morvek_test::kControlGuard, {0, 0, 0});
    ai::navigation::Surroundings surroundings;
    terrain::Cursor cursor;
    uint32_t tick = 0;
    for (auto _ : state) {
        auto status = surroundings.sample(guard, tick++, 1000, grid, cursor, morvek_test::synthetic_math());
        benchmark::DoNotOptimize(status);
    }
}

void BM_Morvek2NavigationFinish(benchmark::State& state) {
    const actor::Actor guard = morvek_test::control_actor(morvek_test::kControlGuard, {0, 0, 0});
    ai::navigation::Surroundings surroundings;
    surroundings.ahead = {-900, 0};
    const ai::navigation::Navigation navigation{guard, surroundings, nullptr, 0, false, true};
    morvek_core::random::Random random(1);
    for (auto _ : state) {
        std::optional<ai::steering::ForcedInput> forced = ai::steering::ForcedInput{0x0080, 1};
        benchmark::DoNotOptimize(navigation.finish(0x0010, forced, random));
        benchmark::DoNotOptimize(forced);
    }
}

void BM_Morvek2Steer(benchmark::State& state) {
    ai::steering::Parameters params;
    params.ahead_height = 0;
    params.yaw = 1000;
    params.turn_speed = 40;
    int32_t dx = 1234;
    for (auto _ : state) {
        benchmark::DoNotOptimize(dx);
        auto decision = ai::steering::steer(dx, 5678, params, morvek_test::synthetic_math());
        benchmark::DoNotOptimize(decision);
    }
}

// A fighting guard: the stage's guard `distance` from its target, hurt,
// with every item roll made (odds 1, nothing carried).
morvek_test::CombatStage fighting(int32_t distance) {
    morvek_test::CombatStage stage = morvek_test::CombatStage::create(morvek_test::kCombatBladeKind, distance);
    stage.rules.item_odds = {1, 1, 1};
    stage.guard.actor.health = 40;
    stage.facing = 300;
    stage.random = morvek_core::random::Random(1);
    return stage;
}

void BM_Morvek2CombatChooseItem(benchmark::State& state) {
    auto stage = fighting(2500);
    auto context = stage.context();
    for (auto _ : state) benchmark::DoNotOptimize(context.choose_item(true, true));
}

void BM_Morvek2CombatCloseCombat(benchmark::State& state) {
    auto stage = fighting(1500);
    auto context = stage.context();
    context.facing = 100;
    for (auto _ : state) benchmark::DoNotOptimize(context.close_combat(200, 200, 0x20));
}

void BM_Morvek2CombatApproachNewOffset(benchmark::State& state) {
    auto stage = fighting(6000);
    auto context = stage.context();
    ai::combat::Melee melee;
    for (auto _ : state) {
        melee.offset = {};
        benchmark::DoNotOptimize(context.approach(melee, 3000));
    }
}

// One engaged frame on the beat in the band that draws most: the middle
// band of each weapon, hurt, its item rolls all made.
template <auto Program>
void run_melee(benchmark::State& state, int32_t distance) {
    auto stage = fighting(distance);
    auto context = stage.context();
    ai::combat::Melee melee;
    for (auto _ : state) {
        melee.engaged = true;
        benchmark::DoNotOptimize(Program(melee, context));
    }
}

void BM_Morvek2MeleeBlade(benchmark::State& state) { run_melee<&ai::combat::Melee::blade>(state, 2500); }
void BM_Morvek2MeleeHeavy(benchmark::State& state) { run_melee<&ai::combat::Melee::heavy>(state, 3500); }
void BM_Morvek2MeleeUnarmed(benchmark::State& state) { run_melee<&ai::combat::Melee::unarmed>(state, 2500); }

// Far from its target with items on the 8-frame beat, or close.
void BM_Morvek2MeleeApproachCombat(benchmark::State& state) {
    auto stage = fighting(1800);
    stage.rules.approach[1] = 2500;
    stage.guard.actor.motion.loops = 3;
    auto context = stage.context();
    ai::combat::Melee melee;
    const auto apply = [](int16_t) { return morvek_assets::Status{}; };
    for (auto _ : state) benchmark::DoNotOptimize(ai::combat::Melee::approach_combat(melee, context, apply));
}

// The calm programs, one frame each: a patrol walking to a waypoint 5000
// ahead and one arriving at a turning waypoint, a sentry starting a look
// around, a wanderer walking with its edge check drawing.
void BM_Morvek2PatrolWalking(benchmark::State& state) {
    auto stage = morvek_test::CombatStage::create();
    auto context = stage.context();
    ai::patrol::Patrol patrol{{{0, 5000, ai::patrol::Turn::None, 30}}, 0, 0, 0};
    for (auto _ : state) {
        patrol.wait = 0;
        benchmark::DoNotOptimize(patrol.update(context, stage.resources.math, stage.random));
    }
}

void BM_Morvek2PatrolArriving(benchmark::State& state) {
    auto stage = morvek_test::CombatStage::create();
    auto context = stage.context();
    ai::patrol::Patrol patrol{{{0, 100, ai::patrol::Turn::Left, 30}}, 0, 0, 0};
    for (auto _ : state) {
        patrol.next = 0;
        patrol.wait = 0;
        patrol.turning = 0;
        benchmark::DoNotOptimize(patrol.update(context, stage.resources.math, stage.random));
    }
}

void BM_Morvek2SentryBegin(benchmark::State& state) {
    auto stage = morvek_test::CombatStage::create();
    for (auto _ : state) {
        ai::sentry::Sentry sentry = ai::sentry::Begin{};
        benchmark::DoNotOptimize(ai::sentry::update(sentry, 0, 10, 16, 0, stage.random));
    }
}

void BM_Morvek2WanderWalking(benchmark::State& state) {
    auto stage = morvek_test::CombatStage::create();
    auto context = stage.context();
    ai::wander::Wander wander = ai::wander::Walking{};
    morvek_core::math::Vector3<int32_t> destination{0, 0, 5000};
    for (auto _ : state) {
        wander = ai::wander::Walking{};
        benchmark::DoNotOptimize(
            ai::wander::update(wander, context, {}, destination, stage.resources.math, stage.random));
    }
}

// A guard walking to a body 5000 ahead, its weapon out.
struct SilentSink {
    void voice(actor::Actor&, uint8_t) {}
    morvek_assets::Result<bool> action(actor::Actor&, uint16_t) { return true; }
};

void BM_Morvek2CorpseWalking(benchmark::State& state) {
    auto stage = morvek_test::CombatStage::create();
    stage.guard.actor.flags = 0x40;
    auto context = stage.context();
    ai::alert::CorpseInvestigation investigation{{0, 0, 5000}, false, 0, 0};
    morvek_core::math::Vector3<int32_t> home{};
    ai::Program idle = ai::Program::Sleep;
    ai::status::Alert alarm;
    SilentSink sink;
    for (auto _ : state) {
        investigation.elapsed = 0;
        benchmark::DoNotOptimize(investigation.update(context, home, idle, sink, alarm));
    }
}

}  // namespace

BENCHMARK(BM_Morvek2CorpseWalking);
BENCHMARK(BM_Morvek2PatrolWalking);
BENCHMARK(BM_Morvek2PatrolArriving);
BENCHMARK(BM_Morvek2SentryBegin);
BENCHMARK(BM_Morvek2WanderWalking);
BENCHMARK(BM_Morvek2CombatChooseItem);
BENCHMARK(BM_Morvek2CombatCloseCombat);
BENCHMARK(BM_Morvek2CombatApproachNewOffset);
BENCHMARK(BM_Morvek2MeleeBlade);
BENCHMARK(BM_Morvek2MeleeHeavy);
BENCHMARK(BM_Morvek2MeleeUnarmed);
BENCHMARK(BM_Morvek2MeleeApproachCombat);
BENCHMARK(BM_Morvek2SightClearRay);
BENCHMARK(BM_Morvek2SightOffCadence);
BENCHMARK(BM_Morvek2SurroundingsSample);
BENCHMARK(BM_Morvek2NavigationFinish);
BENCHMARK(BM_Morvek2Steer);

// ---- The search ------------------------------------------------------------
//
// One frame each: a pursuer following a sighting 7000 away, one arriving and
// making its detour with an X walk that stops at the floor's end and a Z walk
// that holds (both traversals), and the look-around in its dearest branch (a
// near target off by more than 200, closer than 2000: two draws). Measured
// at load 12 to 17 (one core, medians of four runs of three): following
// 41 ns (30 to 43), 0.12% of the 33 us a world update may take; the detour
// frame 590 ns (494 to 682), 1.8%, once per pursuit; the look-around 17 ns
// (16 to 19). A guard walking to a body measured 40 to 50 ns beside them.

#include "core/morvek2/ai/search.h"

namespace {

using namespace morvek_core::morvek2;

// The guard at the origin, searching, its target 7000 away.
void run_pursuit(benchmark::State& state, morvek_test::CameraGround ground,
                 const morvek_core::math::Vector3<int32_t>& destination,
                 const morvek_core::math::Vector3<int32_t>& remembered) {
    const auto grid = morvek_test::camera_ground(ground);
    auto stage = morvek_test::CombatStage::create(morvek_test::kCombatBladeKind, 7000);
    stage.guard.actor.flags = 0x2;
    auto context = stage.context();
    terrain::Cursor cursor;
    ai::search::Pursuit pursuit{ai::search::phase::Following{}, remembered};
    int16_t remaining = 300;
    for (auto _ : state) {
        pursuit.phase = ai::search::phase::Following{};
        stage.guard.sight.destination = destination;
        benchmark::DoNotOptimize(pursuit.update(context, remaining, grid, cursor));
    }
}

void BM_Morvek2PursuitFollowing(benchmark::State& state) {
    run_pursuit(state, morvek_test::CameraGround::Open, {5000, 0, 5000}, {6000, 0, 6000});
}

// West: no floor from x 1000; the Z walk has room.
void BM_Morvek2PursuitDetouring(benchmark::State& state) {
    run_pursuit(state, morvek_test::CameraGround::West, {100, 0, 100}, {3000, 0, 4000});
}

void BM_Morvek2LookAround(benchmark::State& state) {
    auto stage = morvek_test::CombatStage::create(morvek_test::kCombatBladeKind, 1500);
    stage.guard.actor.flags = 0x100000;
    stage.guard.actor.motion.loops = 1;
    stage.guard.sight.angle = 500;
    auto context = stage.context();
    for (auto _ : state) {
        uint8_t turning = 0;
        benchmark::DoNotOptimize(ai::search::look_around(context, turning, 512));
        benchmark::DoNotOptimize(turning);
    }
}

}  // namespace

// ---- Archers, gunners, dogs and the combat tactics ----------------------------
//
// One frame each: a gunner's shot with its chance made, its second roll and
// both aim items rolled; a dog chasing with full steering; the fighter's
// frame over the blade fighter in its middle band; a home guard walking back
// from 4200 off. Measured at load 18 (one core, medians of three runs of
// three): the shot 38 ns, the dog 20 ns, the blade fighter's frame 64 ns
// (the blade program alone 53 ns beside it), the home guard 30 ns; 0.1 to
// 0.2% of the 33 us a world update may take.

#include "core/morvek2/ai/combat/ranged.h"
#include "core/morvek2/ai/combat/tactics.h"

namespace {

void BM_Morvek2RangedShot(benchmark::State& state) {
    auto stage = morvek_test::fighter_stage(morvek_test::kCombatGunnerKind, 8000);
    stage.rules.chances = {256, 256, 256, 256};
    for (const uint8_t i : {6, 10}) stage.guard.actor.inventory.counts[i] = 1;
    stage.random = morvek_core::random::Random(1);
    auto context = stage.context();
    ai::combat::Ranged ranged;
    for (auto _ : state) {
        ranged.attack_delay = 200;
        benchmark::DoNotOptimize(ai::combat::Ranged::update(ranged, context));
    }
}

void BM_Morvek2DogChase(benchmark::State& state) {
    auto stage = morvek_test::fighter_stage(morvek_test::kCombatDogKind, 5000);
    stage.facing = 40;
    stage.guard.sight.angle = 40;
    auto context = stage.context();
    ai::combat::Dog dog;
    for (auto _ : state) {
        dog.waiting = 100;
        benchmark::DoNotOptimize(ai::combat::Dog::update(dog, context));
    }
}

void BM_Morvek2FighterBlade(benchmark::State& state) {
    auto stage = fighting(2500);
    auto context = stage.context();
    ai::combat::tactics::Fighter fighter = ai::combat::tactics::fighter::Blade{};
    const ai::combat::tactics::ApplyMotion apply = [](int16_t) { return morvek_assets::Status{}; };
    int16_t phase = 0;
    uint32_t frame = 0;
    for (auto _ : state) {
        std::get<ai::combat::tactics::fighter::Blade>(fighter).value.engaged = true;
        benchmark::DoNotOptimize(ai::combat::tactics::fighter::update(fighter, context, frame++, phase, apply));
    }
}

void BM_Morvek2GuardHomeAway(benchmark::State& state) {
    auto stage = fighting(6000);
    auto context = stage.context();
    ai::combat::tactics::GuardHome guard{false, 0, ai::combat::tactics::fighter::Heavy{}};
    const morvek_core::math::Vector3<int32_t> home{3000, 0, 3000};
    const ai::combat::tactics::ApplyMotion apply = [](int16_t) { return morvek_assets::Status{}; };
    int16_t phase = 0;
    for (auto _ : state) {
        guard.roaming = false;
        benchmark::DoNotOptimize(ai::combat::tactics::GuardHome::update(guard, context, home, 0, phase, apply));
    }
}

// A body 3000 ahead of its one witness, both sight rays clear.
void BM_Morvek2CorpseObserve(benchmark::State& state) {
    const auto grid = camera_ground(CameraGround::Open);
    std::vector<ai::runtime::Agent> agents;
    actor::Actor body = morvek_test::control_actor(0x20, {0, 0, 0});
    body.motion.loops = -32768;
    body.state = actor::State::Dead;
    agents.push_back(ai::runtime::Agent::create(std::move(body), 0, 0, {}));
    actor::Actor witness = morvek_test::control_actor(0x20, {0, 0, -3000});
    witness.rotation.y = 2048;
    agents.push_back(ai::runtime::Agent::create(std::move(witness), 0, 0, {}));
    std::span<ai::runtime::Agent> all(agents);
    ai::runtime::Others others(all.first(0), all.subspan(1));
    const ai::corpses::Actors actors{others, agents[0].actor, 0};
    terrain::Cursor cursor;
    ai::corpses::Context context{grid, cursor, morvek_test::synthetic_math(), std::nullopt, 1, 8000,
                                 morvek_core::math::Vector3<int32_t>{0, -300, 0}};
    ai::corpses::CorpseSearch search;
    for (auto _ : state) {
        search.observer = 0;
        benchmark::DoNotOptimize(search.observe(0, 2, actors, context));
    }
}

// A lured guard on its look frame with the player 3000 ahead in clear view,
// and on a walking frame.
void run_bait(benchmark::State& state, uint32_t tick) {
    auto stage = morvek_test::CombatStage::create();
    morvek_test::FactsStage facts_stage;
    facts_stage.tick = tick;
    ai::status::Alert alert;
    const morvek_core::math::Vector3<int32_t> lure{0, 0, 5000};
    for (auto _ : state) {
        auto facts = facts_stage.facts();
        auto context = stage.context();
        benchmark::DoNotOptimize(ai::bait::update(lure, context, alert, facts));
    }
}
void BM_Morvek2BaitLook(benchmark::State& state) { run_bait(state, 0); }
void BM_Morvek2BaitWalk(benchmark::State& state) { run_bait(state, 1); }

// A patrolling guard's frame with the program unchanged, one that starts a
// new fighter each frame, and a baited guard's idle step.
void BM_Morvek2DecideSameProgram(benchmark::State& state) {
    auto stage = morvek_test::CombatStage::create();
    stage.guard.behavior.patrol = ai::patrol::Patrol::create(morvek_test::ai_waypoints(), {});
    morvek_test::FactsStage facts_stage;
    ai::status::Alert alert;
    for (auto _ : state) {
        auto facts = facts_stage.facts();
        auto context = stage.context();
        benchmark::DoNotOptimize(stage.guard.behavior.decide(ai::Program::Patrol, context, alert, facts));
    }
}
void BM_Morvek2DecideNewState(benchmark::State& state) {
    auto stage = morvek_test::CombatStage::create();
    morvek_test::FactsStage facts_stage;
    ai::status::Alert alert;
    for (auto _ : state) {
        stage.guard.behavior.active = ai::behavior::active::None{};
        auto facts = facts_stage.facts();
        auto context = stage.context();
        benchmark::DoNotOptimize(stage.guard.behavior.decide(ai::Program::Combat, context, alert, facts));
    }
}
void BM_Morvek2IdleBait(benchmark::State& state) {
    auto stage = morvek_test::CombatStage::create();
    morvek_test::FactsStage facts_stage;
    facts_stage.tick = 1;
    ai::status::Alert alert;
    for (auto _ : state) {
        stage.guard.behavior.bait = ai::bait::Bait{1, {0, 0, 5000}};
        auto facts = facts_stage.facts();
        auto context = stage.context();
        benchmark::DoNotOptimize(stage.guard.behavior.idle(context, alert, facts));
    }
}

}  // namespace

BENCHMARK(BM_Morvek2PursuitFollowing);
BENCHMARK(BM_Morvek2PursuitDetouring);
BENCHMARK(BM_Morvek2LookAround);
BENCHMARK(BM_Morvek2RangedShot);
BENCHMARK(BM_Morvek2DogChase);
BENCHMARK(BM_Morvek2FighterBlade);
BENCHMARK(BM_Morvek2GuardHomeAway);
BENCHMARK(BM_Morvek2CorpseObserve);
BENCHMARK(BM_Morvek2BaitLook);
BENCHMARK(BM_Morvek2BaitWalk);
BENCHMARK(BM_Morvek2DecideSameProgram);
BENCHMARK(BM_Morvek2DecideNewState);
BENCHMARK(BM_Morvek2IdleBait);

// ---- Perception: the frame's sight reaction, the reaction levels, avoiding ----
//
// At load 25 to 32 (one core, medians of three): the reactions' sight test
// 1.5 us on the guard's look frame and 80 ns off it; level 2 with a
// flanker keeping its distance 50 ns; a dodge with both draws 21 ns.

#include "core/morvek2/ai/behavior_reactions.h"
#include "core/morvek2/ai/perception.h"
#include "core/morvek2/ai/runtime_reactions.h"

namespace {

// The reactions' sight test toward the player 3000 ahead: on the guard's
// look frame (a ray) and off it.
void run_reactions_sight(benchmark::State& state, uint32_t tick) {
    morvek_test::PerceptionStage stage;
    stage.stage.tick = tick;
    for (auto _ : state) {
        benchmark::DoNotOptimize(stage.call([](auto& reactions, auto& context, auto&) { return reactions.sight(context); }));
    }
}
void BM_Morvek2ReactionsSightCadence(benchmark::State& state) { run_reactions_sight(state, 0); }
void BM_Morvek2ReactionsSightOffCadence(benchmark::State& state) { run_reactions_sight(state, 1); }

// Level 2 with the flanker profile keeping its distance.
void BM_Morvek2ReactionsDecideProfile(benchmark::State& state) {
    morvek_test::PerceptionStage stage;
    stage.guard().behavior.programs.combat = ai::Program::Combat;
    stage.guard().behavior.profile.selection =
        ai::profiles::Selection{.combat = morvek_core::ai::profiles::Combat::Flanker, .actor = 0, .seed = 0};
    stage.stage.tick = 7;
    stage.combat.place_target(1500);
    ai::status::Alert alert;
    for (auto _ : state) {
        benchmark::DoNotOptimize(stage.call([&](auto&, auto& context, auto& facts) {
            return ai::behavior::Reactions::decide(stage.guard().behavior, facts, ai::behavior::level::kCombat,
                                                   context, alert);
        }));
    }
}

// A dodge of a thrown shuriken with both draws, into a sidestep command.
void BM_Morvek2PerceptionAvoidDodge(benchmark::State& state) {
    auto stage = morvek_test::CombatStage::create();
    stage.target->motion = 2051;
    stage.difficulty = 1;
    stage.resources.commands.first.push_back({276, {0x1080}});
    stage.resources.commands.first.push_back({275, {0x1020}});
    const ai::navigation::Surroundings around;
    const uint32_t seed = morvek_test::seed_where({morvek_test::draw::r15_multiple(2), morvek_test::draw::any()});
    for (auto _ : state) {
        stage.random.seed = seed;
        ai::behavior::Decision decision{.motion = std::nullopt, .forced = std::nullopt, .buttons = 0x10};
        auto context = stage.context();
        benchmark::DoNotOptimize(ai::perception::avoid(context, around, decision));
        benchmark::DoNotOptimize(decision);
    }
}

}  // namespace

BENCHMARK(BM_Morvek2ReactionsSightCadence);
BENCHMARK(BM_Morvek2ReactionsSightOffCadence);
BENCHMARK(BM_Morvek2ReactionsDecideProfile);
BENCHMARK(BM_Morvek2PerceptionAvoidDodge);

// ---- The decision frame: one pass over a 24-guard area ---------------------
//
// Each iteration decides the player and the 24 guards once in index order,
// as the world step does, the display counter one frame on. At load 17 (one
// core, medians of three): everyone patrolling 14.8 us a pass, with an alarm
// and half of them fighting 11.0 us, every guard's look on the same frame
// 41.2 us; the patrolling pass is 45% of the 33 us a world update may take,
// above the quarter aimed for.

#include "core/morvek2/world/decision.h"

namespace {

void run_pass(benchmark::State& state, morvek_test::DecisionArea& d, bool fighting) {
    auto& alert = d.world.ai.global.perception.alert;
    for (auto _ : state) {
        if (fighting) alert.remaining = 1000;
        d.sink.calls.clear();
        for (size_t slot = 0; slot < d.world.agents.size(); ++slot)
            benchmark::DoNotOptimize(d.world.decide_actor(slot, 0, d.assets, d.sink));
        ++d.world.tick;
    }
}

void BM_Morvek2DecisionPassPatrolling(benchmark::State& state) {
    auto d = morvek_test::decision_crowd(24, false);
    run_pass(state, d, false);
}
void BM_Morvek2DecisionPassAlarmHalfFighting(benchmark::State& state) {
    auto d = morvek_test::decision_crowd(24, false);
    for (size_t slot = 1; slot < d.world.agents.size(); slot += 2) {
        auto& a = d.world.agents[slot].actor;
        a.flags = (a.flags & ~0x3u) | 0x42u;
        a.target = d.world.player_id;
    }
    run_pass(state, d, true);
}
void BM_Morvek2DecisionPassSameLookFrame(benchmark::State& state) {
    auto d = morvek_test::decision_crowd(24, true);
    // Every iteration is a look frame of every guard.
    auto& alert = d.world.ai.global.perception.alert;
    for (auto _ : state) {
        d.world.tick = 32;
        alert.remaining = 0;
        d.sink.calls.clear();
        for (size_t slot = 0; slot < d.world.agents.size(); ++slot)
            benchmark::DoNotOptimize(d.world.decide_actor(slot, 0, d.assets, d.sink));
    }
}

}  // namespace

BENCHMARK(BM_Morvek2DecisionPassPatrolling);
BENCHMARK(BM_Morvek2DecisionPassAlarmHalfFighting);
BENCHMARK(BM_Morvek2DecisionPassSameLookFrame);
