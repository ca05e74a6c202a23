// How the stage objects' and scenery's events reach the world during the
// environment phase: an alarm they raise is taken here, explosions, shots,
// burns and debris become effects and items, a broken object's pickup an
// item too, and every other event goes on to the host's sink (debris and
// pickups too).
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "assets/morvek2/effects.h"
#include "assets/morvek2/level/objects.h"
#include "assets/result.h"
#include "assets/wrap.h"
#include "core/math/math.h"
#include "core/morvek2/ai/runtime.h"
#include "core/morvek2/collision.h"
#include "core/morvek2/effects.h"
#include "core/morvek2/environment/environment.h"
#include "core/morvek2/items/items.h"
#include "core/morvek2/items/pickup.h"
#include "core/morvek2/world/item_effects.h"
#include "core/morvek2/world/move_bodies/events.h"
#include "core/morvek2/world/world.h"
#include "core/random.h"
#include "core/scene.h"

namespace morvek_core::morvek2::world {

template <class S>
concept EnvironmentSink = requires(S& sink, const environment::Event& event) {
    { sink.emit(event) } -> std::same_as<morvek_assets::Status>;
};

// The alarm's counter for an environment alert of `kind`: half the
// difficulty's raise for kind 1, three quarters for kind 2, whole otherwise,
// the 16-bit value shifted unsigned.
morvek_assets::Result<int16_t> alert_counter(const std::array<int16_t, 3>& alert_raise, uint8_t difficulty,
                                             uint8_t kind);

// The environment phase's sink: `Alert` sets the AI's global alarm at the
// alert's place, the rest goes to `inner`.
template <EnvironmentSink Inner>
struct AlertEvents {
    ai::runtime::System& ai;
    const std::array<int16_t, 3>& alert_raise;  // the combat rules'
    uint8_t difficulty = 1;
    Inner& inner;

    morvek_assets::Status emit(const environment::Event& event) {
        const auto* alert = std::get_if<environment::event::Alert>(&event);
        if (!alert) return inner.emit(event);
        const int16_t counter = MORVEK_TRY(alert_counter(alert_raise, difficulty, alert->kind));
        ai.global.perception.alert = ai::status::Alert{counter, alert->position};
        return {};
    }
};

}  // namespace morvek_core::morvek2::world

namespace morvek_core::morvek2::world::effects {

// Code inside namespace `world` names the effect pool's types as `effects::`;
// this namespace would hide them, so it lends them its name.
using namespace ::morvek_core::morvek2::effects;

// The item a stage shot launches: a spear, an arrow aimed along the shot by
// the arrow launch rule (the shot's horizontal length its distance), or a
// smoke bomb thrown with the shot's velocity.
morvek2::items::State launched_item(const environment::event::Shoot& shot, const math::Math& math,
                                    random::Random& random);

// The environment's sink during the step: explosions, burns and debris go
// into the effect pool, shots and pickups wait as items until `publish_items`, the
// rest goes to `outer` (debris and pickups too).
template <EnvironmentSink Outer>
struct EnvironmentEvents {
    std::vector<morvek2::items::State> launches;  // in the order shot
    morvek2::effects::Effects& pool;
    const math::Math& math;
    const morvek_assets::morvek2::effects::Rules& effect_rules;
    std::span<const Instance> actors;  // by actor slot: whose rig a burn sets alight
    random::Random& random;
    Outer& outer;
    // The level's object bounds, which size a broken object's pieces.
    std::span<const morvek_assets::morvek2::level::objects::Bounds> bounds{};

    EnvironmentEvents(morvek2::effects::Effects& pool, const math::Math& math,
                      const morvek_assets::morvek2::effects::Rules& effect_rules, std::span<const Instance> actors,
                      random::Random& random, Outer& outer)
        : pool(pool), math(math), effect_rules(effect_rules), actors(actors), random(random), outer(outer) {}

    morvek_assets::Status emit(const environment::Event& event);

    // Inserts the queued launches in order and empties the queue; the first
    // refusal is returned and the launches after it are dropped. The models
    // a full table gives up go to `evicted`.
    morvek_assets::Status publish_items(morvek2::items::Items& items, scene::Scene& scene,
                                        collision::Collision& collision, std::vector<uint64_t>& evicted);
};

template <EnvironmentSink Outer>
morvek_assets::Status EnvironmentEvents<Outer>::emit(const environment::Event& event) {
    if (const auto* blast = std::get_if<environment::event::Explosion>(&event)) {
        MORVEK_TRY(pool.explosion(blast->position, blast->small, math, random));
        const environment::event::Sound heard{blast->position, world::items::kExplosionSound};
        return outer.emit(environment::Event{heard});
    }
    if (const auto* shot = std::get_if<environment::event::Shoot>(&event)) {
        launches.push_back(launched_item(*shot, math, random));
        return {};
    }
    if (const auto* drop = std::get_if<environment::event::Pickup>(&event)) {
        // What a broken object leaves lies where it was reported, resting as
        // the stage's own pickups do; the host still hears of it.
        launches.push_back(
            morvek2::items::pickup::Pickup::resting(morvek_assets::wrap::to_u8(drop->kind), drop->position));
        return outer.emit(event);
    }
    if (const auto* broken = std::get_if<environment::event::Debris>(&event)) {
        // The collider's half height, as the environment gives it.
        const int32_t tall = broken->model < bounds.size()
                                 ? morvek2::environment::kColliderHeight - bounds[broken->model].height
                                 : 0;
        MORVEK_TRY(pool.scatter(*broken, tall));
        return outer.emit(event);
    }
    if (const auto* burn = std::get_if<environment::event::Burn>(&event)) {
        if (burn->actor >= actors.size()) return morvek_assets::fail("Missing Morvek 2 burning actor");
        return pool.burn(actors[burn->actor].rig.joints, burn->interval, burn->duration, effect_rules);
    }
    return outer.emit(event);
}

template <EnvironmentSink Outer>
morvek_assets::Status EnvironmentEvents<Outer>::publish_items(morvek2::items::Items& items, scene::Scene& scene,
                                                              collision::Collision& collision,
                                                              std::vector<uint64_t>& evicted) {
    // Asked once an actor: most updates shoot nothing.
    if (launches.empty()) return {};
    std::vector<morvek2::items::State> queued = std::move(launches);
    launches.clear();
    for (morvek2::items::State& state : queued)
        MORVEK_TRY(items.insert(std::move(state), scene.models, collision, &evicted));
    return {};
}

// The harness's sink hears the stage too, and the adapter can be wrapped.
static_assert(EnvironmentSink<controls::HarnessEvents>);
static_assert(EnvironmentSink<EnvironmentEvents<controls::HarnessEvents>>);

}  // namespace morvek_core::morvek2::world::effects
