// Second-game actors: the motion player's frame on a 15-joint clip, blending
// and not, publishing the pose, building an actor from its definition, and
// the body operations (motion changes, weapons, status reactions), the
// control step and the melee selection, an enemy's starting inventory and an
// item's effects. Each runs once per actor (or item) per update inside the
// world step; the collision table's compute once per frame, the inventory
// once per enemy at a mission's start; a dead actor's frame (dying or carried) once
// per corpse, the support height once per loose part.
#include <benchmark/benchmark.h>

#include <span>
#include <vector>

#include "core/morvek2/actor.h"
#include "core/morvek2/actor_playback.h"
#include "core/morvek2/ai/runtime.h"
#include "core/morvek2/collision.h"
#include "core/morvek2/dismemberment.h"
#include "core/morvek2/input.h"
#include "core/morvek2/items/inventory.h"
#include "core/morvek2/items/teleport.h"
#include "core/morvek2/move_rules/damage.h"
#include "core/morvek2/move_rules/target.h"
#include "core/morvek2/rig.h"
#include "core/morvek2/world/item_effects.h"
#include "core/morvek2/world/move_bodies/driver.h"
#include "tests/support/morvek2_world.h"

namespace {

using namespace morvek_core::morvek2;

actor::Actor humanoid(const actor::Resources& resources) {
    return actor::Actor::with_definition(morvek_test::kHumanoid, morvek_test::kHumanoid,
                                         morvek_test::humanoid_parts(), resources)
        .value();
}

// `blending`: the frame stays in the blend of the 12-blend clip; otherwise
// the walk plays on through its keys.
void advance(benchmark::State& state, bool blending) {
    const actor::Resources resources = morvek_test::morvek2_resources();
    const auto& basis = resources.math.tables().motion_basis;
    actor::Actor a = humanoid(resources);
    const int16_t action = blending ? morvek_test::kBlend : morvek_test::kWalk;
    if (!a.motion.select(action, a.definition_kind(), resources.registry, *resources.clips).ok())
        state.SkipWithError("no clip");
    if (!blending)
        while (a.motion.frame < 0) (void)a.motion.advance(*resources.clips, basis, true);
    for (auto _ : state) {
        if (blending) a.motion.frame = -6;
        auto frame = a.motion.advance(*resources.clips, basis, true);
        benchmark::DoNotOptimize(frame);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Morvek2MotionAdvance(benchmark::State& state) { advance(state, false); }
BENCHMARK(BM_Morvek2MotionAdvance);

void BM_Morvek2MotionAdvanceBlending(benchmark::State& state) { advance(state, true); }
BENCHMARK(BM_Morvek2MotionAdvanceBlending);

void BM_Morvek2MotionPublish(benchmark::State& state) {
    const actor::Resources resources = morvek_test::morvek2_resources();
    actor::Actor a = humanoid(resources);
    morvek_core::scene::Scene scene;
    const rig::Rig rig = rig::Rig::bind(a, scene, resources.math);
    (void)a.motion.advance(*resources.clips, resources.math.tables().motion_basis, true);
    for (auto _ : state) {
        auto published = a.motion.publish(scene, rig.joints, rig.joints.size(), resources.math);
        benchmark::DoNotOptimize(published);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Morvek2MotionPublish);

void BM_Morvek2ActorWithDefinition(benchmark::State& state) {
    const actor::Resources resources = morvek_test::morvek2_resources();
    const auto parts = morvek_test::humanoid_parts();
    for (auto _ : state) {
        auto a = actor::Actor::with_definition(0, morvek_test::kHumanoid, parts, resources);
        benchmark::DoNotOptimize(a);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Morvek2ActorWithDefinition);

// `fresh`: every change picks another clip; otherwise the playing action is
// asked for again, which only recomputes the velocity.
void change_motion(benchmark::State& state, bool fresh) {
    const actor::Resources resources = morvek_test::morvek2_body_resources();
    actor::Actor a = actor::Actor::with_definition(morvek_test::kSwordsman, morvek_test::kSwordsman,
                                                   morvek_test::humanoid_parts(), resources)
                         .value();
    const int16_t actions[2] = {morvek_test::kRun, morvek_test::kWalk};
    size_t next = 0;
    for (auto _ : state) {
        auto changed = a.change_motion(actions[next], 2, resources);
        if (!changed.ok() || !*changed) state.SkipWithError("no clip");
        benchmark::DoNotOptimize(changed);
        if (fresh) next ^= 1;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Morvek2ChangeMotionNewClip(benchmark::State& state) { change_motion(state, true); }
BENCHMARK(BM_Morvek2ChangeMotionNewClip);

void BM_Morvek2ChangeMotionSameAction(benchmark::State& state) { change_motion(state, false); }
BENCHMARK(BM_Morvek2ChangeMotionSameAction);

// Drawing a weapon of four collider rows whose slots are already in the
// table, as on every draw after the first.
void BM_Morvek2SetWeaponDrawFourRows(benchmark::State& state) {
    const actor::Resources resources = morvek_test::morvek2_body_resources();
    morvek_test::BodyStage stage = morvek_test::BodyStage::create(resources);
    actor::Actor& a = stage.actors[1];
    for (auto _ : state) {
        a.flags &= ~actor::kWeaponDrawn;
        auto drawn = a.set_weapon(stage.rigs[1], 1, stage.collision, resources, 0);
        benchmark::DoNotOptimize(drawn);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Morvek2SetWeaponDrawFourRows);

void BM_Morvek2UpdateStatusPoisoned(benchmark::State& state) {
    const actor::Resources resources = morvek_test::morvek2_body_resources();
    actor::Actor a = humanoid(resources);
    a.invulnerable = true;
    a.motion.frame = 1;
    a.motion.loops = 1;
    morvek_core::random::Random random(7);
    for (auto _ : state) {
        a.flags |= actor::kPoisoned;
        control::Request request{0x0003, 1};
        auto outcome = a.update_status(request, random, false, false);
        benchmark::DoNotOptimize(outcome);
        benchmark::DoNotOptimize(request);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Morvek2UpdateStatusPoisoned);

// 64 live slots on scene nodes in a grid, a quarter of them overlapping a
// neighbour; the frame's compute.
void BM_Morvek2CollisionCompute64(benchmark::State& state) {
    morvek_core::scene::Scene scene;
    scene.add(std::nullopt, morvek_core::math::Matrix{});
    collision::Collision table;
    for (int32_t k = 0; k < int32_t(collision::kSlots); ++k) {
        const morvek_core::math::Vector3<int32_t> at{(k % 8) * 300, 0, (k / 8) * 300};
        const size_t node = scene.add(0, morvek_core::math::Matrix{morvek_core::math::kIdentityRotation, at});
        collision::Slot* slot = table.insert(node).value();
        slot->owner = size_t(k % 5);
        slot->size = {int16_t(k % 4 == 0 ? 200 : 100), 100, 100};
        slot->offset = {10, -20, 30};
    }
    const collision::WorldLookup world = [&](size_t model) { return scene.world(model); };
    for (auto _ : state) {
        auto computed = table.compute(world);
        benchmark::DoNotOptimize(computed);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Morvek2CollisionCompute64);

}  // namespace

// --- Move control ---------------------------------------------------------

namespace {

// One actor's control step as the world update runs it: the driver built,
// `state`, and `motion` when the request asks for a change. The standing
// hero asks for none; the walking guard renews its walk each update.
void control_step(benchmark::State& state, size_t slot, uint16_t action, uint16_t held) {
    morvek_test::ControlWorld w = morvek_test::ControlWorld::create();
    actor::Actor& a = w.actor(slot);
    if (!a.change_motion(int16_t(action), 0, w.tables()).ok()) state.SkipWithError("no clip");
    a.motion.frame = 5;  // between the footsteps
    a.pad.held = held;
    morvek_test::ControlRecord sink;
    for (auto _ : state) {
        auto step = w.drive(slot, sink);
        if (!step.status.ok()) state.SkipWithError(step.status.error().c_str());
        benchmark::DoNotOptimize(step);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Morvek2ControlStandingHero(benchmark::State& state) {
    control_step(state, morvek_test::kControlHeroSlot, 0x0000, 0);
}
BENCHMARK(BM_Morvek2ControlStandingHero);

void BM_Morvek2ControlWalkingGuard(benchmark::State& state) {
    control_step(state, morvek_test::kControlGuardSlot, 0x0003, input::kUp | input::kLeft);
}
BENCHMARK(BM_Morvek2ControlWalkingGuard);

// The attacker and 23 hostiles spread in front of it within reach, every
// one passing the cheap tests, so each costs a line of sight.
void BM_Morvek2SelectMeleeTarget24(benchmark::State& state) {
    std::vector<ai::runtime::Agent> agents;
    agents.push_back(ai::runtime::Agent::create(morvek_test::control_actor(morvek_test::kControlHero, {0, 0, 0}), 0,
                                                0, {}));
    for (int32_t k = 0; k < 23; ++k) {
        const morvek_core::math::Vector3<int32_t> at{(k % 5 - 2) * 350, 0, -600 - (k / 5) * 450};
        agents.push_back(
            ai::runtime::Agent::create(morvek_test::control_actor(morvek_test::kControlHostile, at), 0, 0, {}));
    }
    const auto stage = morvek_test::control_stage(false);
    const auto& math = morvek_test::control_resources().math;
    terrain::Cursor cursor;
    std::span<ai::runtime::Agent> all(agents);
    ai::runtime::Others others(all.first(0), all.subspan(1));
    for (auto _ : state) {
        auto best = control::select_melee_target(others, agents[0].actor, 0, {stage, cursor}, math);
        if (!best.ok() || !*best) state.SkipWithError("no target");
        benchmark::DoNotOptimize(best);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Morvek2SelectMeleeTarget24);

}  // namespace

// --- Control events -------------------------------------------------------

namespace {

// One event of the hero through `Context::emit` with the harness's sink:
// a voice builds the camera actor's listener and reaches the sink; a kind-3
// splash takes a draw and adds a ripple, into a pool that is full after the
// first 62 and then evicts its oldest each time.
void emit_event(benchmark::State& state, const world::controls::Event& event) {
    morvek_test::ControlWorld w = morvek_test::ControlWorld::create();
    w.world.controls.camera_actor = morvek_test::kControlGuardSlot;
    world::controls::HarnessEvents sink;
    auto driver = world::controls::Driver<world::controls::HarnessEvents>::create(
        w.world, w.assets, morvek_test::kControlHeroSlot, sink, {});
    const actor::Actor& hero = w.actor(morvek_test::kControlHeroSlot);
    for (auto _ : state) {
        const auto status = driver.context.emit(hero, event, w.world.random);
        if (!status.ok()) state.SkipWithError(status.error().c_str());
        benchmark::DoNotOptimize(w.world.effects);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Morvek2EmitVoice(benchmark::State& state) { emit_event(state, world::controls::event::Voice{28}); }
BENCHMARK(BM_Morvek2EmitVoice);

void BM_Morvek2EmitSplashRipple(benchmark::State& state) { emit_event(state, world::controls::event::Splash{3}); }
BENCHMARK(BM_Morvek2EmitSplashRipple);

// An enemy's starting stock from a row whose six columns all draw.
void BM_Morvek2InventoryForActor(benchmark::State& state) {
    morvek_assets::morvek2::loot::Loot loot = morvek_test::guard_loot();
    loot.rows[0].amounts = {3, 5, 1, 7, 2, 4};
    morvek_core::random::Random random(1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(inventory::Inventory::for_actor(morvek_test::kLootGuard, loot, random));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Morvek2InventoryForActor);

// One item's effect through a context built for it, as the item step does;
// the spark bursts fill the pool and then evict its oldest each time.
void emit_item_effect(benchmark::State& state, const world::items::ItemEffect& effect) {
    world::assets::Assets assets;
    assets.combat_rules.alert_raise = {400, 300, 200};
    effects::Effects pool;
    ai::status::Alert alert;
    morvek_core::random::Random random(1);
    for (auto _ : state) {
        world::items::ItemEffects context{{}, {}, assets, pool, alert, 0, 2};
        const auto status = context.emit(effect, random);
        if (!status.ok()) state.SkipWithError(status.error().c_str());
        benchmark::DoNotOptimize(context.sounds);
        benchmark::DoNotOptimize(pool);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Morvek2ItemExplosion(benchmark::State& state) {
    emit_item_effect(state, world::items::effect::Explosion{1, true, {100, -20, 300}});
}
BENCHMARK(BM_Morvek2ItemExplosion);

void BM_Morvek2ItemFuseSparks(benchmark::State& state) {
    emit_item_effect(state, world::items::effect::FuseSparks{{100, -20, 300}});
}
BENCHMARK(BM_Morvek2ItemFuseSparks);

}  // namespace

// The standing handler's ledge grab on the axis ledge (argument 0) and on
// the diagonal one, which retries along the axis (1), and the player's leap
// (2), through the test recording sink (which formats each event). Each
// iteration puts the actor and the request back first. On one core, load
// 1.5-5 on 15 cores, medians of three: axis 1.0-1.6 us, diagonal 1.5-1.75 us,
// leap 0.60-0.66 us.
namespace {

void BM_Morvek2StandingHandler(benchmark::State& state) {
    namespace ms = morvek_core::morvek2;
    using ms::control::dispatch::StandingCue;
    morvek_test::HandlerWorld h = morvek_test::HandlerWorld::create();
    const int64_t which = state.range(0);
    if (which == 0) h.place(morvek_test::LedgeSite::Axis);
    if (which == 1) h.place(morvek_test::LedgeSite::Diagonal, 0x200);
    if (which != 2) h.actor().position.y = -1;  // the feet just above the floor
    const ms::actor::Actor start = h.actor();
    const ms::control::Request entry = which == 2 ? ms::control::Request{0x0111, 2} : ms::control::Request{0x0003, 1};
    const StandingCue cue = StandingCue::of(which == 2 ? StandingCue::Jump : StandingCue::LedgeGrab);
    const uint16_t held = which == 2 ? ms::input::kUp : uint16_t(0);
    {
        // What is timed is a grab and a leap, not a refusal.
        ms::control::Request request = entry;
        auto r = h.standing(cue, request, held);
        if (!r.ok() || (which != 2 && !*r) || (which == 2 && request.action != 0x0606)) {
            state.SkipWithError("the handler did not grab or leap");
            return;
        }
    }
    for (auto _ : state) {
        h.actor() = start;
        h.events.events.clear();
        ms::control::Request request = entry;
        auto r = h.standing(cue, request, held);
        if (!r.ok()) state.SkipWithError(r.error().c_str());
        benchmark::DoNotOptimize(request);
    }
}

}  // namespace

BENCHMARK(BM_Morvek2StandingHandler)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Crouching, walls and ledges. The crouched body at a corpse's side with the
// loot search over 24 actors (the corpse and its counts put back each
// time); pressing against the corridor's wall (one probe sample and one
// level query); a let-go from the Axis ledge over its pit, three grabs. On
// one core, load 10.7 on 15 cores, medians of three: loot 0.29 us, wall
// 0.23 us, let-go 0.33 us.
namespace {

namespace m2b = morvek_core::morvek2;

void BM_Morvek2CrouchedLoot(benchmark::State& state) {
    morvek_test::ControlWorld w = morvek_test::wall_world();
    for (int32_t i = 3; i < 24; ++i) {
        w.world.agents.push_back(w.world.agents[morvek_test::kControlGuardSlot]);
        w.world.agents.back().actor.position = {4000 * i, 0, 4000};
        w.world.instances.push_back(w.world.instances[morvek_test::kControlGuardSlot]);
    }
    morvek_test::stand(w, morvek_test::kControlHeroSlot, {0, 0, 0}, 0, 0x0200);
    w.actor(morvek_test::kControlHeroSlot).motion.frame = 1;
    m2b::actor::Actor& corpse = w.actor(morvek_test::kControlGuardSlot);
    corpse.position = {0, 0, -500};
    corpse.health = 0;
    corpse.motion.loops = -32768;
    corpse.inventory.counts = {0, 4, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3};
    w.world.controls.unlocked_items.fill(true);
    const m2b::actor::Actor hero = w.actor(morvek_test::kControlHeroSlot);
    const m2b::inventory::Inventory stock = corpse.inventory;
    world::controls::HarnessEvents sink;
    auto driver = world::controls::Driver<world::controls::HarnessEvents>::create(
        w.world, w.assets, morvek_test::kControlHeroSlot, sink, {});
    for (auto _ : state) {
        w.actor(morvek_test::kControlHeroSlot) = hero;
        w.actor(morvek_test::kControlGuardSlot).inventory = stock;
        m2b::control::Request request{0x0200, 1};
        m2b::control::ControlInput input;
        const auto status = driver.crouched(w.actor(morvek_test::kControlHeroSlot), request, input, w.tables());
        if (!status.ok() || request.action != 0x0801) state.SkipWithError("the corpse was not looted");
        benchmark::DoNotOptimize(request);
    }
}
BENCHMARK(BM_Morvek2CrouchedLoot)->Unit(benchmark::kMicrosecond);

void BM_Morvek2EnterWall(benchmark::State& state) {
    morvek_test::ControlWorld w = morvek_test::wall_world();
    morvek_test::stand(w, morvek_test::kControlHeroSlot, {morvek_test::kCorridorX, 0, morvek_test::kNearSouthWall},
                       2048, 0x0200);
    world::controls::HarnessEvents sink;
    auto driver = world::controls::Driver<world::controls::HarnessEvents>::create(
        w.world, w.assets, morvek_test::kControlHeroSlot, sink, {});
    m2b::actor::Actor& hero = w.actor(morvek_test::kControlHeroSlot);
    for (auto _ : state) {
        m2b::control::Request request{0x0200, 1};
        const auto found = hero.enter_wall(request, m2b::input::kR1, true, driver.parts, w.tables());
        if (!found.ok() || !*found) state.SkipWithError("no wall");
        benchmark::DoNotOptimize(request);
    }
}
BENCHMARK(BM_Morvek2EnterWall)->Unit(benchmark::kMicrosecond);

void BM_Morvek2LedgeLetGo(benchmark::State& state) {
    morvek_test::ControlWorld w = morvek_test::ledge_world();
    morvek_test::hang(w, morvek_test::kControlHeroSlot, morvek_test::LedgeSite::Axis);
    const m2b::actor::Actor start = w.actor(morvek_test::kControlHeroSlot);
    world::controls::HarnessEvents sink;
    auto driver = world::controls::Driver<world::controls::HarnessEvents>::create(
        w.world, w.assets, morvek_test::kControlHeroSlot, sink, {});
    for (auto _ : state) {
        m2b::actor::Actor& hero = w.actor(morvek_test::kControlHeroSlot);
        hero = start;
        m2b::control::Request request{0x0401, 1};
        m2b::control::ControlInput input;
        input.clock = 1;
        input.held = m2b::input::kDown;
        const auto status = driver.ledge(hero, request, input, w.tables(), false);
        if (!status.ok() || request.action != 0x0702) state.SkipWithError("no let-go");
        benchmark::DoNotOptimize(hero.position);
    }
}
BENCHMARK(BM_Morvek2LedgeLetGo)->Unit(benchmark::kMicrosecond);

}  // namespace

// --- Swimming, jumping and landing ------------------------------------------

namespace {

// One state step of the stunt world's hero from the same start each time:
// `place` puts it into its move.
template <class Place>
void stunt_step(benchmark::State& state, Place place) {
    morvek_test::ControlWorld w = morvek_test::stunt_world();
    place(w);
    const m2b::actor::Actor start = w.actor(morvek_test::kControlHeroSlot);
    world::controls::HarnessEvents sink;
    auto driver = world::controls::Driver<world::controls::HarnessEvents>::create(
        w.world, w.assets, morvek_test::kControlHeroSlot, sink, {});
    const m2b::control::ControlInput first{1, w.world.water, start.pad.held, 0, 0, 0, true, true};
    for (auto _ : state) {
        m2b::actor::Actor& hero = w.actor(morvek_test::kControlHeroSlot);
        hero = start;
        m2b::control::Request request{uint16_t(hero.motion.action), 1};
        m2b::control::ControlInput input = first;
        const auto status = driver.state(hero, request, input, w.tables());
        if (!status.ok()) state.SkipWithError(status.error().c_str());
        benchmark::DoNotOptimize(request);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Morvek2SwimTreadWater(benchmark::State& state) {
    stunt_step(state, [](morvek_test::ControlWorld& w) {
        morvek_test::stand(w, morvek_test::kControlHeroSlot, {morvek_test::kStuntPoolX, 0, morvek_test::kStuntMiddleZ},
                           0, 0x0510);
        w.actor(morvek_test::kControlHeroSlot).motion.frame = 3;
        morvek_test::swim(w, m2b::physics::Depth::Swimming, 2000);
    });
}
BENCHMARK(BM_Morvek2SwimTreadWater);

void BM_Morvek2JumpInFlight(benchmark::State& state) {
    stunt_step(state, [](morvek_test::ControlWorld& w) {
        morvek_test::stand(w, morvek_test::kControlHeroSlot,
                           {morvek_test::kStuntCorridorX, -1000, morvek_test::kStuntOpenZ}, 0, 0x0601);
        m2b::actor::Actor& a = w.actor(morvek_test::kControlHeroSlot);
        a.motion.frame = 5;
        a.terrain.height = 1000;
        a.pad.held = m2b::input::kUp;
    });
}
BENCHMARK(BM_Morvek2JumpInFlight);

void BM_Morvek2LandingWithTilt(benchmark::State& state) {
    stunt_step(state, [](morvek_test::ControlWorld& w) {
        morvek_test::stand(w, morvek_test::kControlHeroSlot, {morvek_test::kStuntTiltX, 1500, morvek_test::kStuntOpenZ},
                           morvek_test::kStuntFaceDownhill, 0x0702);
        m2b::actor::Actor& a = w.actor(morvek_test::kControlHeroSlot);
        a.flags |= 0x10000 | 0x20000;
        a.fall_speed = 400;
        a.motion.loops = 1;      // kind 0 is hurt only with its clip played
        w.world.difficulty = 3;  // the tilt, then spared
        (void)w.world.animate_actor(morvek_test::kControlHeroSlot, w.assets);
    });
}
BENCHMARK(BM_Morvek2LandingWithTilt);

}  // namespace

// --- Attacks ----------------------------------------------------------------

namespace {

// The attack world grown to 24 actors: the hero at the origin with 23 armed
// hostiles spread in front of it within melee reach, the nearest 600 ahead
// (a stealth candidate the armed victim refuses).
morvek_test::ControlWorld attack_crowd() {
    morvek_test::ControlWorld w = morvek_test::attack_world();
    const auto place = [](int32_t k) {
        return morvek_core::math::Vector3<int32_t>{(k % 5 - 2) * 350, 0, -600 - (k / 5) * 450};
    };
    for (size_t slot = 1; slot < w.world.agents.size(); ++slot) {
        actor::Actor& a = w.actor(slot);
        a.kind = morvek_test::kControlHostile;
        a.position = place(int32_t(slot - 1));
        a.flags |= actor::kWeaponDrawn;
    }
    for (int32_t k = int32_t(w.world.agents.size()) - 1; k < 23; ++k) {
        actor::Actor a = morvek_test::control_actor(morvek_test::kControlHostile, place(k));
        a.flags |= actor::kWeaponDrawn;
        world::Instance instance;
        instance.rig = rig::Rig::bind(a, w.world.scene, w.tables().math);
        w.world.instances.push_back(std::move(instance));
        w.world.agents.push_back(ai::runtime::Agent::create(std::move(a), 0, 0, {}));
    }
    w.actor(morvek_test::kControlHeroSlot).flags |= actor::kWeaponDrawn;
    return w;
}

// The armed hero's attack start: the stealth search over 24 actors, the
// refused candidate, the weapon table and the change to 0x0900.
void BM_Morvek2StartAttackStealthSearch24(benchmark::State& state) {
    morvek_test::ControlWorld w = attack_crowd();
    const actor::Actor start = w.actor(morvek_test::kControlHeroSlot);
    world::controls::HarnessEvents sink;
    auto driver = world::controls::Driver<world::controls::HarnessEvents>::create(
        w.world, w.assets, morvek_test::kControlHeroSlot, sink, {});
    for (auto _ : state) {
        actor::Actor& hero = w.actor(morvek_test::kControlHeroSlot);
        hero = start;
        control::Request request{0x0100, 1};
        const auto status = driver.context.start_attack(hero, request, 0, w.tables(), w.world.random);
        if (!status.ok() || request.action != 0x0900) state.SkipWithError("no attack");
        benchmark::DoNotOptimize(request);
    }
}
BENCHMARK(BM_Morvek2StartAttackStealthSearch24)->Unit(benchmark::kMicrosecond);

// One attack frame of the player with the assisted aim: the first frame's
// row, the melee selection over 23 candidates, the steering, the cue table
// and the playback.
void BM_Morvek2AttackFrameAssisted24(benchmark::State& state) {
    morvek_test::ControlWorld w = attack_crowd();
    w.world.controls.attack_assist = true;
    actor::Actor& hero = w.actor(morvek_test::kControlHeroSlot);
    morvek_test::play_attack(hero, 0x0900, morvek_test::kPlainAttackClip, w.tables());
    const actor::Actor start = hero;
    world::controls::HarnessEvents sink;
    auto driver = world::controls::Driver<world::controls::HarnessEvents>::create(
        w.world, w.assets, morvek_test::kControlHeroSlot, sink, {true, false, true});
    for (auto _ : state) {
        hero = start;
        control::Request request{0x0900, 1};
        control::ControlInput input;
        input.is_player = true;
        const auto status = driver.attack(hero, request, input, w.tables());
        if (!status.ok() || !hero.target) state.SkipWithError("no target");
        benchmark::DoNotOptimize(hero.rotation);
    }
}
BENCHMARK(BM_Morvek2AttackFrameAssisted24)->Unit(benchmark::kMicrosecond);

// ---- Damage: one landed blow whose line of sight runs 3000 units, and one
// arrow's hit; the victim is restored before each.

void damage_hit(benchmark::State& state, bool object) {
    const actor::Resources resources = morvek_test::damage_resources();
    const auto stage = morvek_test::control_stage(false);
    terrain::Cursor cursor;
    physics::Water water;
    const actor::Actor start = morvek_test::damage_victim(morvek_test::kControlHostile, {0, 0, 0});
    const control::damage::DamageInput hit =
        object ? morvek_test::object_hit(4) : morvek_test::weapon_hit({0, 0, -3000}, 12);
    morvek_core::random::Random random(1);
    size_t cues = 0;
    auto sink = [&](actor::Actor&, control::Request&, control::damage::DamageInput&, morvek_core::random::Random&,
                    const control::damage::DamageCue&) -> morvek_assets::Status {
        ++cues;
        return {};
    };
    actor::Actor victim = start;
    for (auto _ : state) {
        state.PauseTiming();
        victim = start;
        control::Request request{0x0000, 1};
        control::damage::DamageInput input = hit;
        state.ResumeTiming();
        const auto status =
            control::damage::Damage(victim, request, input, {stage, cursor, water}, resources, random, sink).apply();
        if (!status.ok() || victim.health == 100) state.SkipWithError("the hit did not land");
        benchmark::DoNotOptimize(victim.health);
    }
    benchmark::DoNotOptimize(cues);
}

void BM_Morvek2DamageWeaponLanded3000(benchmark::State& state) { damage_hit(state, false); }
BENCHMARK(BM_Morvek2DamageWeaponLanded3000);

void BM_Morvek2DamageObject(benchmark::State& state) { damage_hit(state, true); }
BENCHMARK(BM_Morvek2DamageObject);


// The item press of a grenade: the take and the throw motion started.
void BM_Morvek2ItemPressThrow(benchmark::State& state) {
    morvek_test::ControlWorld w = morvek_test::item_world();
    actor::Actor& hero = w.actor(morvek_test::kControlHeroSlot);
    hero.inventory = morvek_test::inventory_of({{6, 99}}, 6);
    hero.pad.previous = 0;
    const actor::Actor start = hero;
    world::controls::HarnessEvents sink;
    auto driver = world::controls::Driver<world::controls::HarnessEvents>::create(
        w.world, w.assets, morvek_test::kControlHeroSlot, sink, {});
    for (auto _ : state) {
        hero = start;
        control::Request request{0x0000, 1};
        const auto status =
            driver.context.item(hero, request, input::kTriangle, false, w.tables(), w.world.random);
        if (!status.ok() || request.action != 0x0805) state.SkipWithError("no throw");
        benchmark::DoNotOptimize(request);
    }
}
BENCHMARK(BM_Morvek2ItemPressThrow)->Unit(benchmark::kMicrosecond);

// One item frame of the player's aimed darts at the throw frame: the record,
// the direction, the dart launched and inserted with its ribbon, the write-back.
void BM_Morvek2ItemFrameAimedThrow(benchmark::State& state) {
    morvek_test::ControlWorld w = morvek_test::item_world();
    actor::Actor& hero = w.actor(morvek_test::kControlHeroSlot);
    hero.inventory = morvek_test::inventory_of({{8, 9}}, 8, 8);
    morvek_test::play_item(hero, 0x080B, 16, 0, w.tables());
    const actor::Actor start = hero;
    const items::Items table = w.world.items;
    const effects::Effects pool = w.world.effects;
    const collision::Collision slots = w.world.collision;
    const morvek_core::scene::Models models = w.world.scene.models;
    world::controls::HarnessEvents sink;
    auto driver = world::controls::Driver<world::controls::HarnessEvents>::create(
        w.world, w.assets, morvek_test::kControlHeroSlot, sink, {});
    for (auto _ : state) {
        hero = start;
        w.world.items = table;
        w.world.effects = pool;
        w.world.collision = slots;
        w.world.scene.models = models;
        control::Request request{0x080B, 1};
        control::ControlInput input;
        input.is_player = true;
        input.is_focus = true;
        const auto status = driver.item_control(hero, request, input, w.tables());
        if (!status.ok()) state.SkipWithError(status.error().c_str());
        else if (w.world.items.entries.empty()) state.SkipWithError("no dart");
        benchmark::DoNotOptimize(w.world.items);
    }
}
BENCHMARK(BM_Morvek2ItemFrameAimedThrow)->Unit(benchmark::kMicrosecond);

// The teleport's search over 64 actors, every one qualifying.
void BM_Morvek2TeleportNearest64(benchmark::State& state) {
    const actor::Resources resources = morvek_test::control_resources();
    std::vector<actor::Actor> actors(64);
    std::vector<const actor::Actor*> candidates;
    for (size_t i = 0; i < actors.size(); ++i) {
        actors[i].kind = 0x20;
        actors[i].flags = 0x100000;
        actors[i].position = {int32_t(97 * i % 5000), 0, int32_t(131 * i % 5000)};
        candidates.push_back(&actors[i]);
    }
    for (auto _ : state) {
        const auto found = items::teleport::nearest(0, actors[0], candidates, 1, 16000, resources.math);
        if (!found) state.SkipWithError("nobody");
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_Morvek2TeleportNearest64)->Unit(benchmark::kMicrosecond);

}  // namespace

// --- Death and corpses --------------------------------------------------------

namespace {

using DeadDriver = world::controls::Driver<world::controls::HarnessEvents>;

// One dead-state frame of the guard through `driver`, the actor reset to
// `start` first.
void dead_frames(benchmark::State& state, morvek_test::ControlWorld& w, control::Request request) {
    world::controls::HarnessEvents sink;
    actor::Actor& a = w.actor(morvek_test::kControlGuardSlot);
    const actor::Actor start = a;
    auto driver = DeadDriver::create(w.world, w.assets, morvek_test::kControlGuardSlot, sink, {});
    for (auto _ : state) {
        a = start;
        control::Request r = request;
        const auto status = driver.context.dead(a, r, 3, driver.parts, w.tables(), w.world.random);
        if (!status.ok()) state.SkipWithError(status.error().c_str());
        benchmark::DoNotOptimize(a.position);
    }
    state.SetItemsProcessed(state.iterations());
}

// A falling guard between its effect frames.
void BM_Morvek2DeadDyingFrame(benchmark::State& state) {
    morvek_test::ControlWorld w = morvek_test::death_world();
    w.world.area = 5;
    morvek_test::play_death(w.actor(morvek_test::kControlGuardSlot), 0x0B03, 7, w.tables());
    dead_frames(state, w, {0x0B03, 1});
}
BENCHMARK(BM_Morvek2DeadDyingFrame);

// A corpse carried by a walking hero: the hands' joint, the turn toward
// the carry point and the move.
void BM_Morvek2DeadCarriedFrame(benchmark::State& state) {
    morvek_test::ControlWorld w = morvek_test::death_world();
    actor::Actor& d = w.actor(morvek_test::kControlGuardSlot);
    morvek_test::play_death(d, 0x0B00, 7, w.tables());
    d.motion.loops = 1;
    world::controls::HarnessEvents sink;
    {
        auto driver = DeadDriver::create(w.world, w.assets, morvek_test::kControlGuardSlot, sink, {});
        control::Request finish{0x0B00, 1};
        if (!driver.context.dead(d, finish, 3, driver.parts, w.tables(), w.world.random).ok())
            state.SkipWithError("no finish");
    }
    actor::Actor& hero = w.actor(morvek_test::kControlHeroSlot);
    hero.motion.action = 0x0120;
    hero.target = morvek_test::kControlGuardSlot;
    hero.velocity = {0, 0, -40};
    {
        auto driver = DeadDriver::create(w.world, w.assets, morvek_test::kControlGuardSlot, sink, {});
        control::Request pick{0x0B00, 1};
        if (!driver.context.dead(d, pick, 3, driver.parts, w.tables(), w.world.random).ok())
            state.SkipWithError("no pick-up");
    }
    dead_frames(state, w, {0x0B09, 1});
}
BENCHMARK(BM_Morvek2DeadCarriedFrame);

// A severed part of 200 vertices in two meshes over open ground.
void BM_Morvek2SupportedHeight200(benchmark::State& state) {
    std::vector<morvek_assets::model::Geometry> part(2);
    for (int16_t i = 0; i < 200; ++i)
        part[size_t(i % 2)].vertices.push_back({int16_t(i * 3 - 300), int16_t(i % 17 * 10 - 80), int16_t(i - 100)});
    const auto ground = morvek_test::camera_ground(morvek_test::CameraGround::Open);
    const morvek_core::math::Matrix pose{morvek_core::math::kIdentityRotation, {1000, -400, 2000}};
    terrain::Cursor cursor;
    for (auto _ : state) {
        const auto rest = dismemberment::supported_height(part, pose, ground, cursor);
        if (!rest.ok() || !*rest) state.SkipWithError("no rest");
        benchmark::DoNotOptimize(rest);
    }
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_Morvek2SupportedHeight200);



// Attack playback: the frame on which the contacts of a weapon with four
// parts open (four slots activated, the mask recomputed, the rumble and
// voice cues), and the clash test of two touching active weapons.
struct PlaybackBench {
    morvek_test::ControlWorld w = morvek_test::duel_world();
    actor::Actor& hero = w.actor(morvek_test::kControlHeroSlot);
    actor::AttackPlayback playback{w.world.instances[morvek_test::kControlHeroSlot].rig, w.world.scene,
                                   w.world.collision, w.world.random, false};

    explicit PlaybackBench(int16_t definition) {
        morvek_test::arm(w, morvek_test::kControlHeroSlot, definition);
        morvek_test::play_attack(hero, 0x0900, morvek_test::kDuelClip, w.tables());
        hero.attack.index = morvek_test::attack_row_of(w.tables(), morvek_test::kDuelClip);
    }
};

void BM_Morvek2FinishAttackOpeningFourParts(benchmark::State& state) {
    // The trident's three parts and a fourth at joint 7.
    morvek_test::ControlWorld base = morvek_test::duel_world();
    auto& parts = base.assets.resources.weapons.parts;
    const int16_t trident = base.assets.resources.registry.actor(morvek_test::kDuelTrident)->weapon();
    for (size_t i = 0, n = parts.size(); i < n; ++i)
        if (parts[i].id == trident && parts[i].joint == 11) {
            auto fourth = parts[i];
            fourth.joint = 7;
            parts.push_back(fourth);
            break;
        }
    PlaybackBench b(morvek_test::kDuelTrident);
    b.w.assets = base.assets;
    morvek_test::arm(b.w, morvek_test::kControlHeroSlot, morvek_test::kDuelTrident);
    const actor::Actor start = b.hero;
    size_t cues = 0;
    for (auto _ : state) {
        b.hero = start;
        b.hero.motion.frame = morvek_test::kDuelStart;
        control::Request request{0x0900, 1};
        const auto status = b.hero.finish_attack(request, 0, b.w.tables(), b.playback,
                                                 [&](const control::attack::CombatCue&) -> morvek_assets::Status {
                                                     ++cues;
                                                     return {};
                                                 });
        if (!status.ok() || b.hero.attack.contacts != (0x7u << 9 | 1u << 7)) state.SkipWithError("no contacts");
        benchmark::DoNotOptimize(b.hero.attack);
    }
    benchmark::DoNotOptimize(cues);
}
BENCHMARK(BM_Morvek2FinishAttackOpeningFourParts);

void BM_Morvek2ClashTwoWeapons(benchmark::State& state) {
    PlaybackBench b(morvek_test::kDuelBlade);
    morvek_test::arm(b.w, morvek_test::kControlGuardSlot, morvek_test::kDuelBlade);
    auto& table = b.w.world.collision;
    const size_t mine = *table.index(b.playback.rig.joints[11]);
    const size_t theirs = *table.index(b.w.world.instances[morvek_test::kControlGuardSlot].rig.joints[11]);
    table.slots[mine].contacts = {theirs};
    const actor::Actor start = b.hero;
    for (auto _ : state) {
        b.hero = start;
        table.slots[mine].flags = collision::kStriking;
        table.slots[theirs].flags = collision::kStriking;
        const auto status = b.hero.clash_weapons(
            b.playback, [](const control::attack::CombatCue&) -> morvek_assets::Status { return {}; });
        if (!status.ok() || b.hero.motion.loops != -5) state.SkipWithError("no clash");
        benchmark::DoNotOptimize(b.hero.motion.loops);
    }
}
BENCHMARK(BM_Morvek2ClashTwoWeapons);

}  // namespace

// --- Hits and the hurt state ------------------------------------------------
// One hit cue of a guard's blade on the player with the detection bonus and
// bleeding, one of a mine (an object without an owner) under the player, and
// one hurt frame of a knock-back starting its push; the world is restored
// before each.

namespace {

void hit_cue(benchmark::State& state, bool object) {
    morvek_test::ControlWorld w = morvek_test::hit_world();
    w.world.difficulty = 3;
    w.world.ai.damage_escalation = {30, 200};
    const size_t slot = object ? morvek_test::mine_slot(w, morvek_test::kControlGuardSlot)
                               : morvek_test::weapon_slot(w, morvek_test::kControlGuardSlot, 40);
    w.actor(morvek_test::kControlGuardSlot).encounters.detections = 4;
    w.actor(morvek_test::kControlHeroSlot).bleeding = morvek_core::game::bleeding::State{};
    morvek_test::strike(w, morvek_test::kControlHeroSlot, slot);
    const morvek_test::ControlWorld start = w;
    const world::controls::Permissions vulnerable{true, false, true};
    for (auto _ : state) {
        state.PauseTiming();
        w = start;
        morvek_test::ControlRecord sink;
        state.ResumeTiming();
        const auto step = morvek_test::cue_step(w, morvek_test::kControlHeroSlot, 0, sink, vulnerable);
        if (!step.status.ok() || w.actor(morvek_test::kControlHeroSlot).health == 100)
            state.SkipWithError("the hit did not land");
        benchmark::DoNotOptimize(step.request);
    }
}

void BM_Morvek2HitCueWeaponWithBonusAndBleeding(benchmark::State& state) { hit_cue(state, false); }
BENCHMARK(BM_Morvek2HitCueWeaponWithBonusAndBleeding)->Unit(benchmark::kMicrosecond);

void BM_Morvek2HitCueObject(benchmark::State& state) { hit_cue(state, true); }
BENCHMARK(BM_Morvek2HitCueObject)->Unit(benchmark::kMicrosecond);

void BM_Morvek2HurtKnockBackFrame(benchmark::State& state) {
    morvek_test::ControlWorld w = morvek_test::ControlWorld::create();
    actor::Actor& a = w.actor(morvek_test::kControlGuardSlot);
    a.state = actor::State::Hurt;
    a.motion.action = 0x0A21;
    a.motion.clip = morvek_test::kControlWalkClip;
    a.motion.frame = 1;
    a.motion.loops = 0;
    a.terrain.height = 2000;
    a.health = a.max_health = 100;
    a.rotation.y = 1024;
    const actor::Actor start = a;
    for (auto _ : state) {
        state.PauseTiming();
        a = start;
        morvek_test::ControlRecord sink;
        state.ResumeTiming();
        const auto step = morvek_test::state_step(w, morvek_test::kControlGuardSlot, sink);
        if (!step.status.ok() || a.velocity.y != -60) state.SkipWithError("no push");
        benchmark::DoNotOptimize(a.velocity);
    }
}
BENCHMARK(BM_Morvek2HurtKnockBackFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
