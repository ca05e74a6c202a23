// The per-actor view of a second-game world that move control works
// through for one actor and one frame: the other actors around the current
// one, the rigs, the world's parts it reads and writes, and the values
// copied for the frame. Built by the world update on the stack and owning
// nothing; the current actor is held apart, so no part reaches it twice.
// Generic over the event sink, which only the events' consumers tell apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "assets/morvek2/collision.h"
#include "assets/result.h"
#include "core/ai/escalation.h"
#include "core/math/math.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/ai/runtime.h"
#include "core/morvek2/camera.h"
#include "core/morvek2/collision.h"
#include "core/morvek2/control/request.h"
#include "core/morvek2/control/target.h"
#include "core/morvek2/effects.h"
#include "core/morvek2/physics.h"
#include "core/morvek2/physics/terrain.h"
#include "core/morvek2/rig.h"
#include "core/morvek2/terrain.h"
#include "core/morvek2/terrain/probe.h"
#include "core/morvek2/world/controls.h"
#include "core/morvek2/world/world.h"
#include "core/random.h"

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

template <class Sink>
struct Context {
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

    // The body of the Dead state: plays out the dying motion and the corpse.
    Status dead(actor::Actor& actor, control::Request& request, uint32_t clock, Parts& parts,
                const actor::Resources& tables, random::Random& random);
};

}  // namespace morvek_core::morvek2::world::controls
