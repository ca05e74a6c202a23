// The AI state a second-game World keeps: one agent per actor slot (the
// player's included), holding the actor's body with its behaviour, sight and
// surroundings, and one system with the perception state all guards share
// this frame and the switches the host sets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "assets/fields.h"
#include "assets/morvek2/layout.h"
#include "assets/result.h"
#include "core/ai/escalation.h"
#include "core/ai/profiles.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/ai/behavior.h"
#include "core/morvek2/ai/corpses.h"
#include "core/morvek2/ai/decision.h"
#include "core/morvek2/ai/entry.h"
#include "core/morvek2/ai/navigation.h"
#include "core/morvek2/ai/profiles.h"
#include "core/morvek2/ai/sight.h"
#include "core/morvek2/collision.h"
#include "core/morvek2/terrain.h"

namespace morvek_core::morvek2::ai::runtime {

using morvek_assets::Result;
using morvek_core::math::Vector3;

struct Agent {
    actor::Actor actor;  // written in place with the actor's own form
    behavior::Behavior behavior;
    sight::Sight sight;
    navigation::Surroundings surroundings;
    int16_t slot = 0;         // update slot: staggers the sight cadence and the ally search
    int16_t sight_range = 0;  // notice distance handed to the sight test

    MORVEK_FIELDS(actor, behavior, sight, surroundings, slot, sight_range)
    MORVEK_VALUE_OUT_OF_LINE(Agent)
    bool operator==(const Agent&) const;

    // The actor with a fresh behaviour at home where it stands, following
    // the route of `waypoints`, its sight's destination at the actor.
    static Agent create(actor::Actor actor, int16_t slot, int16_t sight_range,
                        std::span<const morvek_assets::morvek2::layout::Waypoint> waypoints);
};
MORVEK_CODEC_COMPILED(Agent)

// The defaults are the state of a new world; `create` adds the data's ranges.
struct System {
    entry::Global global;
    sight::Ranges ranges;
    collision::Cover cover;
    corpses::CorpseSearch corpses;
    int32_t facing = 0;  // bearing of the target from the last sighting NPC's facing
    sight::Visibility visibility = sight::Visibility::Unchanged;  // verdict of the decision in progress
    uint8_t detections = 0;              // sightings reported, wrapping
    std::optional<uint64_t> last_spotter;  // the NPC that reported the latest sighting
    uint16_t sight_percent = 100;        // applied to the guards' distances
    bool ignore_player = false;
    bool quick_shuriken_dodge = false;
    bool strict_corpse_sight = false;
    morvek_core::ai::escalation::Settings damage_escalation;
    morvek_core::ai::profiles::Settings profiles;
    bool profiles_allowed = false;
    profiles::Reinforcements reinforcements;

    MORVEK_FIELDS(global, ranges, cover, corpses, facing, visibility, detections, last_spotter, sight_percent,
                  ignore_player, quick_shuriken_dodge, strict_corpse_sight, damage_escalation, profiles,
                  profiles_allowed, reinforcements)
    bool operator==(const System&) const = default;

    static System create(const sight::Ranges& ranges);
};
MORVEK_CODEC_COMPILED(System)

// What the decision frame tells the programs of one call: the player as it
// stands this frame, the deciding guard's cadence, the switches, and the
// shared state the programs may write.
struct Facts {
    size_t index = 0;   // the deciding actor
    size_t player = 0;  // the player's actor index
    uint64_t area = 0;
    Vector3<int32_t> player_position{};
    int16_t player_yaw = 0;
    int16_t player_eye_height = 0;  // also its height
    int16_t player_motion = 0;
    actor::State player_state;
    bool player_bit13 = false;  // status bit 13 (0x2000)
    int16_t player_health = 0;
    uint32_t tick = 0;          // the world's frame counter
    int16_t slot = 0;           // the deciding NPC's update phase
    int16_t sight_range = 0;    // its notice distance
    uint16_t sight_percent = 100;  // the player's
    bool ignored = false;       // the player is ignored this frame
    sight::Ranges& ranges;      // the system's thresholds, written by the looks
    int16_t& rotation_phase;    // the system's, advanced by the fighters
    const morvek_assets::morvek2::collision::Collision& collision;
    terrain::Cursor& cursor;
    behavior::EventSink events;
    uint32_t input = 0;          // low half player one's pad, high half player two's
    uint16_t script_state = 0;   // non-zero while a scripted scene runs
    bool throwing = false;       // the player throws a shuriken this frame
    int16_t dodge_yaw = 0;       // the direction of that throw
};

// Every agent but the one deciding, which is borrowed apart: the agents
// before it and those after it, addressed by their world index.
class Others {
public:
    Others(std::span<Agent> before, std::span<Agent> after) : before_(before), after_(after) {}

    // "Missing other Morvek 2 actor" for the deciding agent's own index and
    // past the end.
    Result<Agent*> get_mut(size_t index);
    // The same without a result: nullptr where `get_mut` fails.
    Agent* find(size_t index) const {
        if (index < before_.size()) return &before_[index];
        if (index == before_.size() || index - before_.size() - 1 >= after_.size()) return nullptr;
        return &after_[index - before_.size() - 1];
    }
    // The world's agent count, the deciding one included.
    size_t len() const { return before_.size() + 1 + after_.size(); }

private:
    std::span<Agent> before_;
    std::span<Agent> after_;
};

}  // namespace morvek_core::morvek2::ai::runtime
