// The per-actor view of a second-game world that move control works
// through for one actor and one frame: the other actors around the current
// one, the rigs, the world's parts it reads and writes, and the values
// copied for the frame. Built by the world update on the stack and owning
// nothing; the current actor is held apart, so no part reaches it twice.
// Generic over the event sink, which only the events' consumers tell apart.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "assets/morvek2/collision.h"
#include "assets/morvek2/effects.h"
#include "assets/result.h"
#include "assets/wrap.h"
#include "core/ai/escalation.h"
#include "core/math/math.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/ai/runtime.h"
#include "core/morvek2/ai/status.h"
#include "core/morvek2/ai/steering.h"
#include "core/morvek2/camera.h"
#include "core/morvek2/collision.h"
#include "core/morvek2/effects.h"
#include "core/morvek2/environment/environment.h"
#include "core/morvek2/items/aim.h"
#include "core/morvek2/items/items.h"
#include "core/morvek2/move_rules/ledge.h"
#include "core/morvek2/move_rules/request.h"
#include "core/morvek2/move_rules/target.h"
#include "core/morvek2/physics.h"
#include "core/morvek2/physics/terrain.h"
#include "core/morvek2/rig.h"
#include "core/morvek2/terrain.h"
#include "core/morvek2/terrain/probe.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/controls.h"
#include "core/morvek2/world/move_bodies/events.h"
#include "core/morvek2/world/world.h"
#include "core/random.h"

namespace morvek_core::morvek2::control::damage {
struct DamageInput;
}

namespace morvek_core::morvek2::world::controls {

using morvek_assets::Result;
using morvek_assets::Status;

// The terrain access of one control step: the stage grid with its terrain
// constants, the world's cursor and probe, the actor's water and the two
// probe option bytes the world writes back after the step.
struct Parts {
    const morvek_assets::morvek2::collision::Collision& level;
    const morvek_assets::morvek2::collision::Rules& constants;
    terrain::Cursor& cursor;
    terrain::probe::Probe& probe;
    physics::Water& water;
    terrain::probe::Options& options;

    // The view the wall sampler takes.
    physics::Terrain terrain() const { return {level, constants, cursor, probe, options}; }
    // The stage and cursor of a melee line of sight.
    control::SightLine sight() const { return {level, cursor}; }
};

// The world's instances seen as the actors' rigs, by actor index.
class Rigs {
public:
    explicit Rigs(std::span<Instance> instances) : instances_(instances) {}

    // "Missing Morvek 2 rig" past the list, as a stored index may be.
    Result<rig::Rig*> get_mut(size_t index) const {
        if (index >= instances_.size()) return morvek_assets::fail("Missing Morvek 2 rig");
        return &instances_[index].rig;
    }
    size_t size() const { return instances_.size(); }
    // The actor's world slot; "Missing Morvek 2 instance" past the list.
    Result<Instance*> instance(size_t index) const {
        if (index >= instances_.size()) return morvek_assets::fail("Missing Morvek 2 instance");
        return &instances_[index];
    }

private:
    std::span<Instance> instances_;
};

// What the standing body and its actions share for one frame; the body
// writes `held`, `ledge_check` and `story_triggered` back when it succeeds.
struct Standing {
    uint32_t clock = 0;
    uint16_t held = 0;
    uint16_t ledge_check = 0;  // from the controls
    size_t area = 0;
    bool is_player = false;
    bool mode19 = false;  // the camera mode was 19 when the body started
    bool story_triggered = false;  // from the controls
};

// What a jumping frame ends with: the voices in order, then the splash,
// then the wall jump.
struct JumpEffects {
    std::vector<uint8_t> voices;
    bool splash = false;
    bool wall_jump = false;
};

// Marks inactive every weapon collider at a rig joint whose contact bit
// (joint index mod 32) is clear in the actor's attack.
void refresh_contacts(const actor::Actor& actor, const rig::Rig& rig, collision::Collision& collision);

template <class Sink>
struct Context {
    // The context of the actor at `index` over the world and its assets:
    // every agent but that one among the others. Built member by member,
    // since braces over the whole record have the compiler clear all of it
    // before filling it in, for every actor on every update.
    Context(World& world, const assets::Assets& assets, size_t index, Sink& events, bool sheathe_enabled,
            bool sheathe_request, bool input_enabled);

    ai::runtime::Others others;
    Rigs rigs;
    size_t index = 0;      // the current actor's
    size_t player = 0;     // the player hero's
    size_t character = 0;  // the mission's playable character, 0 to 2
    size_t area = 0;       // the mission area's number
    // The world's parts.
    effects::Effects& effects;
    collision::Collision& collision;
    Controls& controls;
    camera::Camera& camera;
    uint8_t& stealth_counter;
    Statistics& statistics;
    Sink& events;
    // Copied for the frame.
    int32_t view_distance = 0;  // handed to the sound listener
    morvek_core::ai::escalation::Settings detection;  // the bonus per repeated detection and its maximum
    physics::Water water;
    uint16_t special_gate = 0;  // the world's sequence
    uint8_t difficulty = 1;
    bool hidden_scene = false;
    bool sheathe_enabled = false;  // the sheathe toggle, unarmed moves and sheathed locomotion are allowed
    bool sheathe_request = false;  // the player pressed the sheathe toggle this frame
    bool input_enabled = false;    // the world passes the player's pad on this frame
    uint16_t phase = 0;            // the world's script word, as the input's phase
    morvek2::items::Items& items;
    scene::Scene& scene;
    // What the simulated events spawn and raise with.
    const math::Math& math;
    const morvek_assets::morvek2::effects::Rules& effect_rules;
    ai::status::Alert& alert;
    const std::array<int16_t, 3>& alert_durations;  // by difficulty
    // The stage the trigger floors rewrite (the grid the terrain access
    // reads) and the environment a player's step springs.
    morvek_assets::morvek2::collision::Collision& stage;
    environment::Environment& environment;
    environment::Events* environment_events = nullptr;  // set by the world update
    // The attack start's further parts of the world: its copy of the
    // player's target, and its script word, which a stealth kill resets.
    std::optional<size_t>& tracking;
    uint16_t& script;
    // Where a resurrection returns the player when no marker is placed, and
    // the world's flag that one is under way.
    math::Vector3<int32_t>& fallback_point;
    bool& resurrecting;
    // The models of the entries a full item table gave up this frame, whose
    // lured guards the world releases.
    std::vector<uint64_t> evicted;

    // Adds an item to the world's table.
    Result<size_t> insert_item(morvek2::items::State state) {
        return items.insert(std::move(state), scene.models, collision, &evicted);
    }

    // The number of actors, the current one included.
    size_t actors() const { return others.len(); }

    // The nearest living hostile actor within 3000, never the player.
    std::optional<size_t> nearest(const actor::Actor& actor, const math::Math& math) {
        return control::find_target(actors(), others, actor, index, true, player, control::kNearestHostile, math);
    }
    Result<std::optional<control::MeleeTarget>> melee_target(const actor::Actor& actor, size_t candidate,
                                                             control::SightLine sight, const math::Math& math) {
        return control::melee_target(others, actor, index, candidate, sight, math);
    }
    Result<std::optional<size_t>> select_melee_target(const actor::Actor& actor, control::SightLine sight,
                                                      const math::Math& math) {
        return control::select_melee_target(others, actor, index, sight, math);
    }
    Status steer_melee_target(actor::Actor& actor, control::SightLine sight, const actor::Resources& resources) {
        return control::steer_melee_target(others, actor, index, sight, resources);
    }

    // The actor at `index`: the current one or one of the others; none past
    // the end.
    const actor::Actor* find(const actor::Actor& current, size_t at) {
        if (at == index) return &current;
        const auto other = others.get_mut(at);
        return other.ok() ? &(*other)->actor : nullptr;
    }
    // The listener at the camera actor, with its actor's index.
    Result<std::pair<audio::Listener, size_t>> listener(const actor::Actor& current) {
        const actor::Actor* at = find(current, controls.camera_actor);
        if (!at) return morvek_assets::fail("Missing Morvek 2 sound listener");
        return std::pair{audio::Listener{at->position, view_distance >> 4, at->rotation.y}, controls.camera_actor};
    }

    // Carries out one event of the current actor, or hands it to the sink.
    Status emit(const actor::Actor& actor, const Event& event, random::Random& random);
    // Hands an event of another actor straight to the sink.
    Status emit_other(const actor::Actor& actor, size_t other, const Event& event, random::Random& random);
    // Turns a status report into events.
    Status status(const actor::Actor& actor, const StatusReport& report, random::Random& random);
    // A splash of `kind` at the actor, on the water's surface or its floor.
    Status splash(const actor::Actor& actor, uint8_t kind, random::Random& random);

    // Back to the idle action of the state the actor is in, or to dying.
    Status recover(actor::Actor& actor, control::Request& request, uint16_t held);
    // A spurt of blood from the node of rig joint `joint`, at `angle` or at
    // a drawn one unless `fixed`; the sink records the wound.
    Status blood(const actor::Actor& actor, size_t joint, bool fixed, int16_t angle, random::Random& random);
    // After a hit struck by another actor's weapon: that attacker's health
    // and motion loops as the hit left them.
    Status sync_attacker(const control::damage::DamageInput& input);
    // The launch of a jump from the ground, and the events a jumping frame
    // ends with (the first failing emission ends them).
    Status jump(actor::Actor& actor, control::Request& request, uint16_t held, const actor::Resources& tables,
                random::Random& random);
    Status jump_effects(const actor::Actor& actor, JumpEffects effects, random::Random& random);
    Status ledge_cue(actor::Actor& actor, control::Request& request, uint16_t value, control::ledge::LedgeCue cue,
                     random::Random& random);
    // The start of an attack and the use of the held item.
    Status start_attack(actor::Actor& actor, control::Request& request, uint16_t held, const actor::Resources& tables,
                        random::Random& random);
    Status item(actor::Actor& actor, control::Request& request, uint16_t held, bool phase,
                const actor::Resources& tables, random::Random& random);
    // What using one item does, thrown along `direction` when there is one,
    // and the grappling hook fired toward `aim`.
    Status use_item(actor::Actor& actor, uint8_t item, const std::optional<math::Vector3<int32_t>>& direction,
                    Parts& parts, random::Random& random);
    Status launch_grapple(actor::Actor& actor, const math::Vector3<int32_t>& aim, random::Random& random);
    // The world position of a joint of the current actor's rig, where its
    // items and shots leave from.
    Result<math::Vector3<int32_t>> item_origin(size_t joint);
    // A fire arrow from the bow hand along `direction`, landing `distance`
    // ahead; the player's is aimed at the actor it points at.
    Status fire_arrow(const actor::Actor& actor, const math::Vector3<int32_t>& direction, int32_t distance,
                      const morvek_assets::morvek2::collision::Collision& level, terrain::Cursor& cursor,
                      random::Random& random);
    // What a player's step onto a trigger floor does; false when it raised
    // the alarm, which takes the step's sound.
    Result<bool> trigger_step(actor::Actor& actor, Parts& parts, random::Random& random);
    // The player picks up the nearest body within reach.
    Status carry(actor::Actor& actor, control::Request& request, random::Random& random);
    // Hands an event to the environment's sink.
    Status emit_environment(const environment::Event& event);

    // Attacks: the stealth kill of an attack start, the kill it counts,
    // and whether the current actor's attack is aimed for the player (with
    // the camera `mode` of the frame).
    Status stealth_start(actor::Actor& actor, control::Request& request, std::optional<size_t> victim,
                         uint8_t style, const actor::Resources& tables);
    void count_stealth_kill(const actor::Actor& victim, size_t victim_index);
    bool assisted_melee(const actor::Actor& actor, const actor::Resources& tables, int32_t mode) const;

    // The body of the Dead state: plays out the dying motion and the corpse.
    Status dead(actor::Actor& actor, control::Request& request, uint32_t clock, Parts& parts,
                const actor::Resources& tables, random::Random& random);
};

template <class Sink>
Context<Sink>::Context(World& world, const assets::Assets& assets, size_t index, Sink& events, bool sheathe_enabled,
                       bool sheathe_request, bool input_enabled)
    : others(std::span<ai::runtime::Agent>(world.agents).first(std::min(index, world.agents.size())),
             std::span<ai::runtime::Agent>(world.agents).subspan(std::min(index + 1, world.agents.size()))),
      rigs(world.instances),
      index(index),
      player(world.player_id),
      character(assets.hero),
      area(world.area),
      effects(world.effects),
      collision(world.collision),
      controls(world.controls),
      camera(world.camera),
      stealth_counter(world.stealth_counter),
      statistics(world.statistics),
      events(events),
      view_distance(world.view_distance),
      detection(world.ai.damage_escalation),
      water(world.water),
      special_gate(world.sequence),
      difficulty(world.difficulty),
      hidden_scene(world.hidden_scene),
      sheathe_enabled(sheathe_enabled),
      sheathe_request(sheathe_request),
      input_enabled(input_enabled),
      phase(world.script),
      items(world.items),
      scene(world.scene),
      math(assets.resources.math),
      effect_rules(assets.effect_rules),
      alert(world.ai.global.perception.alert),
      alert_durations(assets.combat_rules.alert_raise),
      stage(world.stage_collision),
      environment(world.environment),
      tracking(world.tracking),
      script(world.script),
      fallback_point(world.fallback_point),
      resurrecting(world.resurrecting) {}

// --- Events ----------------------------------------------------------------

namespace detail {

// Blades thrown from the hand (rig joint 11) along `d`: one, or a fan of
// four kunai 64 and 192 units of angle either side of d's heading, each
// trailing its ribbon. A kunai throw (`fire`) aims at the actor's target
// and ends with voice 33.
template <class Sink>
Status hand_launch(Context<Sink>& context, const actor::Actor& actor, math::Vector3<int32_t> d,
                   morvek2::items::projectile::Kind kind, bool fan, bool fire, random::Random& random) {
    namespace thrown = morvek2::items::projectile;
    namespace w = morvek_assets::wrap;
    constexpr uint8_t kThrowVoice = 33;
    constexpr int16_t kFanOffsets[] = {-192, -64, 64, 192};
    if (fire) {
        const actor::Actor* target = actor.target ? context.find(actor, *actor.target) : nullptr;
        if (!target) return morvek_assets::fail("Morvek 2 kunai throw has no target");
        d = math::vector::minus(target->position, actor.position);
    }
    const rig::Rig* rig = MORVEK_TRY(context.rigs.get_mut(context.index));
    if (rig->joints.size() <= actor::kHandJoint) return morvek_assets::fail("Missing Morvek 2 throwing hand");
    const math::Vector3<int32_t> origin = MORVEK_TRY(context.scene.world(rig->joints[actor::kHandJoint])).translation;
    const auto launch = [&](const math::Vector3<int32_t>& along) -> Status {
        thrown::Projectile blade =
            thrown::Projectile::launch(kind, context.index, origin, morvek2::items::as_short(along), context.math);
        const size_t model = MORVEK_TRY(context.insert_item(std::move(blade)));
        return context.effects.start_ribbon(morvek_core::morvek2::effects::ribbon::source::Projectile{model});
    };
    if (!fan) {
        MORVEK_TRY(launch(d));
    } else {
        const int16_t heading = MORVEK_TRY(ai::steering::direction(context.math, d.x, d.z, 0));
        for (const int16_t offset : kFanOffsets) {
            const auto [s, c] = context.math.pair(w::add16(heading, offset));
            MORVEK_TRY(launch({w::neg32(s), d.y, w::neg32(c)}));
        }
    }
    if (fire) return context.emit(actor, event::Voice{kThrowVoice}, random);
    return {};
}

// The event of the actor at `index`, `source`, heard at the camera actor
// (found through the current actor, `current`).
template <class Sink>
Status to_sink(Context<Sink>& context, const actor::Actor& current, const actor::Actor& source, size_t index,
               const Event& event, random::Random& random) {
    const auto [listener, listener_actor] = MORVEK_TRY(context.listener(current));
    const Instance* instance = MORVEK_TRY(context.rigs.instance(index));
    const Emitter emitter{source, *instance, context.scene, listener, listener_actor, index, instance->cast_slot};
    return context.events.emit(emitter, event, random);
}

// The current actor's own event.
template <class Sink>
Status to_sink(Context<Sink>& context, const actor::Actor& actor, size_t index, const Event& event,
               random::Random& random) {
    return to_sink(context, actor, actor, index, event, random);
}

}  // namespace detail

template <class Sink>
Status Context<Sink>::emit(const actor::Actor& actor, const Event& event, random::Random& random) {
    controls.observe(index, actor, event);
    using control::sequence::Projectile;
    namespace fx = morvek_core::morvek2::effects;
    constexpr size_t kShuriken = 4;
    return std::visit(
        [&](const auto& e) -> Status {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, event::HeldItem>) {
                items.held = e.model;
                return {};
            } else if constexpr (std::is_same_v<E, event::Throw>) {
                // A status cloud at the joint's transformed centre.
                rig::Rig* rig = MORVEK_TRY(rigs.get_mut(index));
                if (e.bone >= rig->joints.size()) return morvek_assets::fail("Missing Morvek 2 status-cloud joint");
                const math::Matrix joint = MORVEK_TRY(scene.world(rig->joints[e.bone]));
                namespace w = morvek_assets::wrap;
                const math::Vector3<int32_t> at =
                    joint.transform({w::to_i16(e.center.x), w::to_i16(e.center.y), w::to_i16(e.center.z)});
                MORVEK_TRY(insert_item(morvek2::items::cloud::Cloud{index, at, e.direction, 0}));
                return {};
            } else if constexpr (std::is_same_v<E, event::NockArrow>) {
                rig::Rig* rig = MORVEK_TRY(rigs.get_mut(index));
                rig->attachments[2] = rig->attachments[4];
                return emit(actor, event::Voice{3}, random);
            } else if constexpr (std::is_same_v<E, event::Splash>) {
                return splash(actor, e.kind, random);
            } else if constexpr (std::is_same_v<E, event::Dust>) {
                return effects.smoke(actor.position, 0, hidden_scene, math, random);
            } else if constexpr (std::is_same_v<E, event::DustTrail> || std::is_same_v<E, event::Bubbles>) {
                const uint8_t kind = std::is_same_v<E, event::Bubbles> ? 2 : 0;
                return effects.trail(actor.position, {actor.velocity.x, actor.velocity.z}, kind, hidden_scene, random);
            } else if constexpr (std::is_same_v<E, event::WaterRipple>) {
                return effects.splash(e.position, e.size, math, random);
            } else if constexpr (std::is_same_v<E, event::Blood>) {
                return effects.blood(fx::Spurt{e.position, 100, e.angle, 20}, math, effect_rules, random);
            } else if constexpr (std::is_same_v<E, event::Sparks>) {
                fx::sprites::Sprites sparks = fx::sprites::Sprites::create(e.parried ? 16 : 18, e.position, 1, 4);
                sparks.size = e.parried ? std::array<std::array<int16_t, 2>, 2>{{{2048, 2048}, {512, 512}}}
                                        : std::array<std::array<int16_t, 2>, 2>{{{1536, 1536}, {256, 256}}};
                sparks.contact.reset();  // unlike a flash, sparks report no contact
                return effects.insert(std::move(sparks));
            } else if constexpr (std::is_same_v<E, event::Burn>) {
                const rig::Rig* rig = MORVEK_TRY(rigs.get_mut(index));
                return effects.burn(rig->joints, 10, 120, effect_rules);
            } else if constexpr (std::is_same_v<E, event::Heal> || std::is_same_v<E, event::Medicine>) {
                uint8_t variant = 0;
                if constexpr (std::is_same_v<E, event::Medicine>) variant = e.variant;
                const rig::Rig* rig = MORVEK_TRY(rigs.get_mut(index));
                return effects.heal(rig->joints, variant, effect_rules, random);
            } else {
                using morvek2::items::projectile::Kind;
                if constexpr (std::is_same_v<E, event::Fire>) {
                    if (e.projectile == Projectile::Kunai || e.projectile == Projectile::KunaiFan)
                        return detail::hand_launch(*this, actor, {}, Kind::Kunai, e.projectile == Projectile::KunaiFan,
                                                   true, random);
                } else if constexpr (std::is_same_v<E, event::ThrowItem>) {
                    if (e.item.number == kShuriken)
                        return detail::hand_launch(*this, actor, e.direction, Kind::Shuriken, false, false, random);
                } else if constexpr (std::is_same_v<E, event::UseItem>) {
                    if (e.item.number == kShuriken && e.direction)
                        return detail::hand_launch(*this, actor, *e.direction, Kind::Shuriken, false, false, random);
                }
                return detail::to_sink(*this, actor, index, event, random);
            }
        },
        event);
}

template <class Sink>
Status Context<Sink>::splash(const actor::Actor& actor, uint8_t kind, random::Random& random) {
    namespace fx = morvek_core::morvek2::effects;
    constexpr int16_t kSurfacing = 0x0513;  // the player rising out of the water alerts nobody
    math::Vector3<int32_t> point = actor.position;
    point.y = water.depth ? water.surface : actor.terrain.floor.value_or(std::numeric_limits<int32_t>::min());
    if (kind >= 6) return morvek_assets::fail("Unknown Morvek 2 splash");
    // A flat ripple at the point for 32 updates.
    const auto ripple = [&](int32_t growth) {
        return effects.insert(fx::water::Ripple{std::nullopt, fx::surface::Plane{{1, 1}, {0, 0}}, point, growth, 0, 32});
    };
    switch (kind) {
        case 0:
        case 1:
            MORVEK_TRY(emit(actor, event::Voice{28}, random));
            MORVEK_TRY(effects.splash(point, kind == 0 ? 1024 : 2048, math, random));
            if (index == player && actor.motion.action != kSurfacing) return alert.raise(0, difficulty, alert_durations);
            return {};
        case 2: MORVEK_TRY(emit(actor, event::Voice{26}, random)); [[fallthrough]];
        case 3: {
            const int32_t r = random.next();
            return ripple(40 + r % 20);
        }
        case 4: {
            MORVEK_TRY(effects.splash(point, 0, math, random));
            const int32_t r = random.next();
            if (r % 10 == 0) {
                const int32_t r2 = random.next();
                MORVEK_TRY(ripple(40 + r2 % 20));
            }
            return emit(actor, event::Voice{25}, random);
        }
        default: {
            rig::Rig* rig = MORVEK_TRY(rigs.get_mut(index));
            if (rig->joints.size() <= 2) return morvek_assets::fail("Missing Morvek 2 breathing joint");
            const math::Matrix joint = MORVEK_TRY(scene.world(rig->joints[2]));
            MORVEK_TRY(effects.trail(joint.translation, {0, 0}, 2, hidden_scene, random));
            return emit(actor, event::Voice{27}, random);
        }
    }
}

template <class Sink>
Status Context<Sink>::emit_other(const actor::Actor& actor, size_t other, const Event& event,
                                 random::Random& random) {
    const actor::Actor* emitter = find(actor, other);
    if (!emitter) return morvek_assets::fail("Missing Morvek 2 event actor");
    controls.observe(other, *emitter, event);
    return detail::to_sink(*this, actor, *emitter, other, event, random);
}

template <class Sink>
Status Context<Sink>::status(const actor::Actor& actor, const StatusReport& report, random::Random& random) {
    const bool is_player = index == player;
    if (report.died) {
        const int16_t counted = actor.replaced_kind.value_or(actor.kind);
        const int32_t group = (counted >> 4) & 0xF;
        if (group != 1 && group != 6 && group != 7 && !is_player) statistics.killed = uint8_t(statistics.killed + 1);
        if (is_player && controls.death_music)
            MORVEK_TRY(emit(actor, event::DeathMusic{}, random));
        else
            MORVEK_TRY(emit(actor, event::Voice{event::kDeathVoice}, random));
    }
    if (report.show_health) MORVEK_TRY(emit(actor, event::ShowHealth{}, random));
    if (report.changed)
        MORVEK_TRY(emit(actor, event::Rumble{morvek_core::effects::RumbleAction::Knockdown, 4, 1}, random));
    return {};
}

}  // namespace morvek_core::morvek2::world::controls
