// Where an event comes from, and the event sink that receives the events
// the simulation does not carry out itself. The control code is one
// template over the sink; only the sink tells the playable session from
// the comparison harness.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/math/vector.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/audio.h"
#include "core/morvek2/environment/environment.h"
#include "core/morvek2/world/move_bodies/event.h"
#include "core/morvek2/world/world.h"
#include "core/random.h"
#include "core/scene.h"

namespace morvek_core::morvek2::world::controls {

// Who emitted an event and where the sound listener is.
struct Emitter {
    const actor::Actor& actor;
    const Instance& instance;  // the actor's world slot, whose rig holds the joints
    const scene::Scene& scene;
    audio::Listener listener;
    size_t listener_actor = 0;  // the listener's actor index
    size_t index = 0;           // the emitting actor's
    uint8_t voice = 0;          // the instance's voice set: `Voice` n below 16 plays voice × 16 + n
};

// The first three flags of a status outcome, as the driver hands them on.
struct StatusReport {
    bool died = false;         // the health ran out this update
    bool show_health = false;  // a non-player took status damage: show its bar
    bool changed = false;      // the status rewrote the motion request
};

// The event sink.
template <class S>
concept Events = requires(S& sink, const Emitter& emitter, const Event& event, random::Random& random,
                          size_t a, size_t b, const math::Vector3<int32_t>& point, uint8_t kind) {
    { sink.emit(emitter, event, random) } -> std::same_as<morvek_assets::Status>;
    { sink.blood(a, b, point) } -> std::same_as<void>;
    // Kind 0 a firing attack's muzzle, 1 a shot that struck the stage, 2 one
    // that struck an actor.
    { sink.gunshot(point, point, kind) } -> std::same_as<void>;
    { sink.melee_hit(a) } -> std::same_as<void>;
};

// The comparison harness's sink: it keeps nothing and always succeeds.
struct HarnessEvents {
    morvek_assets::Status emit(const Emitter&, const Event&, random::Random&) { return {}; }
    void blood(size_t, size_t, const math::Vector3<int32_t>&) {}
    void gunshot(const math::Vector3<int32_t>&, const math::Vector3<int32_t>&, uint8_t) {}
    void melee_hit(size_t) {}
    // The stage's events, heard by nobody.
    morvek_assets::Status emit(const environment::Event&) { return {}; }
};
static_assert(Events<HarnessEvents>);

}  // namespace morvek_core::morvek2::world::controls
