// Damage and death within the actor pass: a whole melee hit through the hit
// pass, the corpse step of a dead guard (one watcher's look, the pool's
// growth and its packet bytes) and the Dead state of a settled corpse.
#include <benchmark/benchmark.h>

#include "core/actor/actor.h"
#include "core/actor/context.h"
#include "tests/support/actor_world.h"

namespace {

using namespace morvek_core;
namespace t = morvek_test;

constexpr size_t kCast = 30;

// The hero (the player) and a row of guards in front of it, facing away
// from the body at the row's end unless `yaw` turns them.
struct Field {
    t::ActorWorld world;
    size_t hero = 0;
    size_t body = 0;

    explicit Field(int16_t yaw = 2048) {
        world.roster.slots.reserve(kCast + 1);
        hero = world.spawn(t::kHeroKind, {t::kFloorX, 0, 9500}).value();
        for (size_t i = 0; i + 2 < kCast; ++i) {
            const size_t g =
                world.spawn(t::kGuardKind, {200 + int32_t(i % 6) * 300, 0, 6500 + int32_t(i / 6) * 400}, yaw).value();
            world.actor(g).attribute = 0;
        }
        body = world.spawn(t::kGuardKind, {t::kFloorX, 0, 3000}).value();
        actor::Actor& b = world.actor(body);
        b.status = actor::state::State::Dead;
        b.health = 0;
        b.motion.loops = -1;
        b.attribute = 0;
        (void)world.collision.remove(world.scene, b.models[0]);
    }
};

template <class F>
bool run(benchmark::State& state, const morvek_assets::Result<F>& r) {
    if (r.ok()) return true;
    state.SkipWithError(r.error().c_str());
    return false;
}

void BM_MeleeHit(benchmark::State& state) {
    Field f;
    t::ActorWorld& w = f.world;
    w.intelligence.difficulty = ai::Difficulty::Easy;
    const size_t g = w.spawn(t::kGuardKind, {t::kFloorX, 0, 9000}, 2048).value();
    actor::Actor& v = w.actor(g);
    v.attribute = actor::kWeaponDrawn;
    v.invulnerable = true;
    // A multi-target volume keeps its slot, so one slot serves every hit.
    const size_t slot = w.collision.insert(w.scene, w.actor(f.hero).models[13]).value();
    auto& s = w.collision.slots[slot];
    s.owner = collision::owner::Actor{f.hero};
    s.kind = collision::kKindAttack;
    s.tag = collision::kTagMultiTarget;
    v.hit_actor = slot;
    size_t n = 0;
    for (auto _ : state) {
        v.attribute |= actor::kStruck;
        v.motion.action = 0;
        auto ctx = w.context();
        auto actx = w.action_context();
        if (!run(state, v.damage_control(ctx, actx))) return;
        s.marks.clear();
        w.intelligence.voices.clear();
        w.combat.life_requests.clear();
        w.effects.begin_tick();
        if (++n % 16 == 0) w.effects.reset();
    }
}
BENCHMARK(BM_MeleeHit);

void BM_CorpseUpdate(benchmark::State& state) {
    Field f;
    t::ActorWorld& w = f.world;
    actor::Actor& b = w.actor(f.body);
    for (auto _ : state) {
        auto ctx = w.context();
        auto actx = w.action_context();
        if (!run(state, b.corpse(ctx, actx))) return;
        w.effects.corpse_shadows.clear();
    }
    if (b.attribute & actor::kAlarm) state.SkipWithError("the body was found");
}
BENCHMARK(BM_CorpseUpdate);

void BM_DeadSettled(benchmark::State& state) {
    Field f;
    t::ActorWorld& w = f.world;
    actor::Actor& b = w.actor(f.body);
    for (auto _ : state) {
        auto ctx = w.context();
        auto actx = w.action_context();
        if (!run(state, b.dead(ctx, actx))) return;
    }
}
BENCHMARK(BM_DeadSettled);

}  // namespace
