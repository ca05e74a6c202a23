// One active actor's frame within the World step. The phases run in a fixed
// order that recordings of the retail game rely on; everything an earlier
// actor changed is seen by later ones. The physics and contact phases are
// plain functions; the rest is written once over the step's sink.
#pragma once

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "assets/result.h"
#include "assets/wrap.h"
#include "core/morvek2/environment/environment.h"
#include "core/morvek2/move_rules/request.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/decision.h"
#include "core/morvek2/world/environment_events.h"
#include "core/morvek2/world/frame.h"
#include "core/morvek2/world/item_step.h"
#include "core/morvek2/world/move_bodies/driver.h"
#include "core/morvek2/world/move_bodies/event.h"
#include "core/morvek2/world/world.h"

namespace morvek_core::morvek2::world::update {

// Actor flag bits of the frame.
inline constexpr uint32_t kNoFall = 0x4;
inline constexpr uint32_t kAirborne = 0x1000;
inline constexpr uint32_t kInWater = 0x2000;
inline constexpr uint32_t kUnderCeiling = 0x4000;
inline constexpr uint32_t kOnSlope = 0x8000;
inline constexpr uint32_t kLanded = 0x10000;
inline constexpr uint32_t kSliding = 0x20000;
inline constexpr uint32_t kHit = 0x80000;
inline constexpr uint32_t kOnScreen = 0x100000;
inline constexpr uint32_t kTouchedPlayer = 0x400000;
// Cleared when the frame starts: bits 12 to 19, 22 and 23.
inline constexpr uint32_t kFrameFlags = 0x00CFF000;

// The floor code's parts: bits 8 to 11 its kind; on other than a trigger
// floor, bits 0 to 6 the slope code (only 0 to 15 have table entries) and
// bit 7 a sliding surface; on a trigger floor the low byte names the
// trigger.
inline constexpr uint16_t kCeilingFloor = 1;
inline constexpr uint16_t kShallowWaterFloor = 2;
inline constexpr uint16_t kDeepWaterFloor = 3;
inline constexpr uint16_t kTriggerFloor = 4;
inline constexpr uint16_t kSlopeCodeMask = 0x007F;
inline constexpr uint16_t kSlideBit = 0x0080;
inline uint16_t floor_kind(uint16_t code) { return (code >> 8) & 0xF; }

// How the actor died this frame: a pit (0) or a fall (1).
enum class Fall : uint8_t { Pit = 0, Drop = 1 };

// What the physics phases leave for the rest of the frame.
struct Physics {
    bool probe_flag = false;
    std::optional<Fall> fall;
};

// Steps 1 to 9 of the frame: the probes and the move, falling death, trigger
// floors, ceilings, water, ground, slides, slopes and conveyors. Shots and
// sounds of the traps go to `stage`.
morvek_assets::Result<Physics> move_actor(World& world, size_t slot, const assets::Assets& assets,
                                          environment::Events& stage);

// The contacts of the actor's body slot: attacks, solid objects and other
// actors. Stumble voices are queued in `voices`.
morvek_assets::Status touch_contacts(World& world, size_t slot, const assets::Assets& assets,
                                     std::vector<uint8_t>& voices);

// The death event of `fall`, counting a guard's kill.
controls::Event death_event(World& world, size_t slot, Fall fall);

// Control motions and cues of the frame.
inline constexpr int16_t kLedgeFallMotion = 1543;
inline constexpr int16_t kFallingMotion = 1794;
inline constexpr int16_t kCorpseMotion = 2824;
inline constexpr int16_t kBeastCorpseMotion = 2826;
inline constexpr int16_t kNoWaterKind = 117;
inline constexpr int32_t kWaterHeightGain = 200;
inline constexpr uint32_t kHitCue = 0;
inline constexpr uint32_t kWadeCue = 2;
inline constexpr uint32_t kDiveCue = 6660;
inline constexpr uint32_t kCorpseCue = 259;
inline constexpr uint32_t kSelectCue = 6;
inline constexpr uint32_t kSelectOtherCue = 0x106;
inline constexpr uint32_t kSelectEndCue = 7;
inline constexpr uint32_t kDrownUnit = 131072;
inline constexpr uint32_t kDrownCue = 5;
inline constexpr uint16_t kHeldDive = 0x0800;
inline constexpr uint16_t kSelectButtons = 0x0300;
inline constexpr uint16_t kSelectFirst = 0x0100;
inline constexpr uint16_t kDirectionButtons = 0x00F0;
inline constexpr uint16_t kAimMode = 6;
inline constexpr uint16_t kAimView = 20;
inline constexpr uint16_t kScriptHoldsItems = 3;
inline constexpr int16_t kItemBarMotion = 1300;

// The motion the water mode chooses for a living actor in water, or none;
// `at_level` when the choice puts it at the water level. Cues the mode
// sends go through `cue` first.
struct WaterChoice {
    std::optional<int16_t> motion;
    bool at_level = false;
    bool dive = false;  // the cue 6,660 before 1,334
    bool wade_cue = false;
    bool reset_pitch = false;
    bool paddle = false;    // moves by twice its horizontal velocity
    bool stand_up = false;  // all parts, no pitch or roll
};
WaterChoice water_choice(const actor::Actor& a, physics::Depth depth);

// The driver's first say (step 16): a hit, a fall, the water or a corpse.
template <class Driver>
morvek_assets::Status control_precedence(Driver& driver, actor::Actor& a, control::Request& request,
                                         control::ControlInput& input, const actor::Resources& tables,
                                         World& world, size_t slot) {
    namespace w = morvek_assets::wrap;
    const int16_t motion = a.motion.action;
    const int16_t height = a.dimensions[1];
    // A hit is a struck slot: the AI's search writes its status sign-extended
    // from 16 bits, which can raise the hit bit with nothing struck.
    if ((a.flags & kHit) && a.hit) return driver.cue(a, request, input, kHitCue, tables);
    if (a.flags & kAirborne) {
        const auto state = a.state.value();
        if (state == actor::State::Jumping) {
            if (motion != kLedgeFallMotion) MORVEK_TRY(driver.ledge(a, request, input, tables, true));
            return {};
        }
        if (state == actor::State::Ledge) return {};
        if (state == actor::State::Crouched && a.motion.loops == 0) {
            MORVEK_TRY(driver.ledge(a, request, input, tables, true));
            return {};
        }
        if (motion == kFallingMotion) {
            MORVEK_TRY(driver.ledge(a, request, input, tables, true));
            return {};
        }
        if (motion == 2052 || motion == 2321 || motion == 2593 || motion == 2594) return {};
        // Within twice its height of the floor a body keeps falling under
        // gravity and lands; only beyond it does it start the fall.
        if (a.terrain.height <= 2 * int32_t(height)) return {};
        if (a.health > 0 || w::sub32(a.terrain.height, height) > 100) {
            MORVEK_TRY(driver.motion(a, uint16_t(kFallingMotion), 1, tables));
            if (state == actor::State::Wall) {
                a.motion.mask = 0xFFFFFFFFu;
                a.motion.frame = -5;
            }
        } else {
            a.velocity.y = 0;
        }
        return {};
    }
    if (!(a.flags & kInWater)) return {};
    const int16_t model_height = w::add16(world.instances[slot].bounds_height, int16_t(kWaterHeightGain));
    if (a.health > 0) {
        if (a.kind == kNoWaterKind || !world.water.depth) return {};
        const int32_t level = world.water.surface;
        const WaterChoice choice = water_choice(a, *world.water.depth);
        if (choice.reset_pitch) a.rotation.x = 0;
        if (choice.wade_cue) MORVEK_TRY(driver.cue(a, request, input, kWadeCue, tables));
        if (choice.dive) MORVEK_TRY(driver.cue(a, request, input, kDiveCue, tables));
        if (choice.stand_up) {
            a.motion.mask = 0xFFFFFFFFu;
            a.rotation.x = 0;
            a.rotation.z = 0;
        }
        if (*world.water.depth == physics::Depth::Swimming) a.velocity.y = 0;
        if (choice.paddle) {
            a.position.x = w::add32(a.position.x, 2 * int32_t(a.velocity.x));
            a.position.z = w::add32(a.position.z, 2 * int32_t(a.velocity.z));
            if (slot == world.player_id) input.mode = 0;
        }
        if (choice.at_level) a.position.y = level;
        if (choice.motion && *choice.motion != a.motion.action) {
            a.dimensions[1] = model_height;
            MORVEK_TRY(driver.motion(a, uint16_t(*choice.motion), 2, tables));
            if (choice.at_level) a.motion.frame = 0;
        }
        return {};
    }
    // A corpse floats.
    const int16_t corpse = (a.kind & 0xF0) == 0x70 ? kBeastCorpseMotion : kCorpseMotion;
    if (a.motion.action == corpse) return {};
    const std::optional<int16_t> id = tables.registry.clip(a.definition_kind(), corpse);
    if (!id) return morvek_assets::fail("No Morvek 2 drowning motion");
    const auto clip = tables.clips->find(*id);
    if (clip == tables.clips->end()) return morvek_assets::fail("Missing Morvek 2 drowning motion");
    MORVEK_TRY(driver.motion(a, uint16_t(corpse), 2, tables));
    a.motion.frame = int16_t(std::max<int32_t>(0, clip->second.frames - 1));
    return driver.cue(a, request, input, kCorpseCue, tables);
}

// The player's air (step 17), and drowning when it runs out.
template <class Driver>
morvek_assets::Status breathe(Driver& driver, actor::Actor& a, control::Request& request,
                              control::ControlInput& input, const actor::Resources& tables, World& world,
                              size_t slot) {
    if (slot != world.player_id) return {};
    int32_t air = int8_t(a.breath);
    if (a.state.value() != actor::State::Swimming && air == 100) return {};
    const int16_t m = a.motion.action;
    const uint32_t tick = world.tick;
    const bool under = m >= 1328 && m <= 1333;
    const bool gasping = m == 2564 || m == 2582;
    if (under) {
        if (tick % (m == 1332 ? 6 : 10) == 0) air = std::max(0, air - 1);
    } else if (gasping) {
        air = std::max(0, air - 1);
        if (tick % 10 == 0) air = std::max(0, air - 1);
    } else if (m != kCorpseMotion) {
        if (air < -1 || air > 98) {
            air = 100;
        } else if (tick % 3 == 0) {
            air += 1;
        }
    }
    a.breath = uint8_t(int8_t(air));
    if (!(under || gasping) || air != 0 || tick % 3 != 0) return {};
    const uint32_t lost = uint32_t(int32_t(a.max_health) - int32_t(a.health));
    MORVEK_TRY(driver.cue(a, request, input, lost * kDrownUnit + kDrownCue, tables));
    if (!a.invulnerable) a.health = morvek_assets::wrap::sub16(a.health, 1);
    if (a.health != 0) return {};
    a.dimensions[1] = morvek_assets::wrap::add16(world.instances[slot].bounds_height, int16_t(kWaterHeightGain));
    return driver.motion(a, uint16_t(kCorpseMotion), 2, tables);
}

// The controlled actor's item selection buttons (step 18).
template <class Driver>
morvek_assets::Status select_item(Driver& driver, actor::Actor& a, control::Request& request,
                                  control::ControlInput& input, const actor::Resources& tables, World& world,
                                  size_t slot) {
    if (slot != world.controls.camera_actor) return {};
    uint16_t held = world.script == kScriptHoldsItems ? 0 : a.pad.held;
    if (input.mode == kAimMode || input.mode == kAimView) held &= uint16_t(~kDirectionButtons);
    const uint16_t fresh = held & uint16_t(~a.pad.previous) & kSelectButtons;
    const auto state = a.state.value();
    if (!fresh || state == actor::State::Item || state == actor::State::Hurt || state == actor::State::Dead ||
        a.motion.action == kItemBarMotion)
        return {};
    MORVEK_TRY(driver.cue(a, request, input, (held & kSelectFirst) ? kSelectCue : kSelectOtherCue, tables));
    return driver.cue(a, request, input, kSelectEndCue, tables);
}

// Forwards the stage's events of the frame to the step's environment sink.
template <class Inner>
struct StageEvents final : environment::Events {
    Inner& inner;
    explicit StageEvents(Inner& inner) : inner(inner) {}
    morvek_assets::Status emit(const environment::Event& event) override { return inner.emit(event); }
};

}  // namespace morvek_core::morvek2::world::update

namespace morvek_core::morvek2::world {

template <class Sink>
Status World::update_actor(size_t slot, uint16_t pad, assets::Assets& assets, Sink& sink) {
    if (slot >= agents.size() || slot >= instances.size()) return morvek_assets::fail("Missing Morvek 2 actor");
    world::effects::EnvironmentEvents<Sink> launches(effects, assets.resources.math, assets.effect_rules,
                                                     instances, random, sink);
    update::StageEvents<world::effects::EnvironmentEvents<Sink>> stage(launches);

    // Steps 1 to 9.
    // Read where the result keeps it: copied whole, it is read back from the
    // parts just written, which stalls every actor's frame.
    Result<update::Physics> moved = update::move_actor(*this, slot, assets, stage);
    if (!moved.ok()) return std::move(moved).take_error();
    const update::Physics& physics = *moved;

    // Step 10.
    terrain_options.avoid_water = physics.probe_flag;
    std::vector<uint64_t> evicted;
    MORVEK_TRY(launches.publish_items(items, scene, collision, evicted));
    for (const uint64_t model : evicted) world::items::release_baited(*this, model);

    // Step 11.
    std::vector<uint8_t> voices;
    if (agents[slot].actor.health >= 0) MORVEK_TRY(update::touch_contacts(*this, slot, assets, voices));

    // Steps 12 and 13.
    if (physics.fall) MORVEK_TRY(emit(slot, update::death_event(*this, slot, *physics.fall), sink));
    for (const uint8_t voice : voices) MORVEK_TRY(emit(slot, controls::event::Voice{voice}, sink));

    // Step 14.
    frame::Voices decided{assets.resources, {}};
    MORVEK_TRY(decide_actor(slot, pad, assets, decided));
    MORVEK_TRY(decided.flush(*this, slot, sink));

    // Step 15.
    const bool severed = severing_frame(slot, assets.resources.registry.stealth);
    if (slot >= agents.size() || slot >= instances.size()) return morvek_assets::fail("Missing Morvek 2 actor");

    // Steps 16 to 19.
    controls::Permissions permissions;
    permissions.input_enabled = mission_in_progress();
    // While a pad program drives the actor: the player is hurt and takes
    // conditions, and the optional moves each keep their own switch.
    permissions.sheathe_enabled = agents[slot].behavior.programs.idle != ai::Program::Disabled;
    // The latched toggle is read once, and dropped outside play.
    if (auto& sheathing = agents[slot].actor.sheathing) {
        permissions.sheathe_request = permissions.input_enabled && sheathing->requested;
        sheathing->requested = false;
    }
    using Driver = controls::Driver<Sink>;
    Driver driver = Driver::create(*this, assets, slot, sink, permissions);
    actor::Actor& a = agents[slot].actor;
    const actor::Resources& tables = assets.resources;
    control::ControlInput input{tick,    water, a.pad.held, uint16_t(camera.mode), script, 0, slot == player_id,
                                slot == controls.camera_actor};
    // One request through the pre-step and the state step; a motion the
    // pre-step starts itself becomes the one the request keeps.
    const int16_t before = a.motion.action;
    control::Request request{uint16_t(before), 1};
    MORVEK_TRY(update::control_precedence(driver, a, request, input, tables, *this, slot));
    MORVEK_TRY(update::breathe(driver, a, request, input, tables, *this, slot));
    MORVEK_TRY(update::select_item(driver, a, request, input, tables, *this, slot));
    if (a.motion.action != before) request = control::Request{uint16_t(a.motion.action), 1};
    MORVEK_TRY(driver.state(a, request, input, tables));
    if (request != control::Request{uint16_t(a.motion.action), 1})
        MORVEK_TRY(driver.motion(a, request.action, request.kind, tables));
    for (const uint64_t model : driver.context.evicted) world::items::release_baited(*this, model);

    // Step 20.
    camera.mode = int16_t(input.mode);
    sync_attack_contacts(slot);
    MORVEK_TRY(update_dismemberment(slot, assets, severed));
    return animate_actor(slot, assets);
}

}  // namespace morvek_core::morvek2::world
