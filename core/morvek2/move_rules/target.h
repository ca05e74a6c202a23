// The actor searches of the second game's move control: the one target
// search the player's attack start and the enemy AI's reactions share, and
// the melee targeting that picks the actor a melee attack turns toward and
// keeps it while it stays reachable. The searches see the actors of one
// control step: the current actor, borrowed apart, and the others around it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "assets/morvek2/collision.h"
#include "assets/result.h"
#include "core/math/math.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/ai/runtime.h"
#include "core/morvek2/terrain.h"

namespace morvek_core::morvek2::control {

using morvek_assets::Result;
using morvek_assets::Status;

// Options of `find_target`: bit 0 chooses the nearest mode (else the first
// actor of the kind in bits 8-15); in the nearest mode bit 8 keeps only
// living hostile actors and bits 32-63 are the largest distance accepted.
inline constexpr uint64_t kNearestMode = 0x1;
inline constexpr uint64_t kHostileOnly = 0x100;
inline constexpr uint64_t first_of_kind(uint8_t kind) { return uint64_t(kind) << 8; }
inline constexpr uint64_t nearest_within(int32_t range, bool hostile) {
    return uint64_t(uint32_t(range)) << 32 | (hostile ? kHostileOnly : 0) | kNearestMode;
}
// The control step's own search: the nearest hostile actor within 3000.
inline constexpr uint64_t kNearestHostile = nearest_within(3000, true);

// Bits 4 to 7 of the kind's low byte. Groups 0, 1 and 6 are never targets.
inline constexpr uint8_t kind_group(int16_t kind) { return uint8_t(kind) >> 4 & 0xF; }
inline constexpr bool targetable_group(int16_t kind) {
    const uint8_t group = kind_group(kind);
    return group != 0 && group != 1 && group != 6;
}

// The actor at `index` among the step's actors: `self` for its own index,
// else the other there, nullptr past the end.
inline const actor::Actor* step_actor(ai::runtime::Others& others, const actor::Actor& self, size_t self_index,
                                      size_t index) {
    if (index == self_index) return &self;
    const ai::runtime::Agent* other = others.find(index);
    return other ? &other->actor : nullptr;
}

// Over the `count` actors in index order. The nearest mode skips the
// searcher, actors flagged not to be targeted and those farther than 32767
// in x or z; a later actor replaces the kept one only when strictly nearer.
// With the hostile filter it also skips `second` when `exclude_second` is
// set. The first-of-kind mode includes the searcher.
std::optional<size_t> find_target(size_t count, ai::runtime::Others& others, const actor::Actor& actor, size_t index,
                                  bool exclude_second, size_t second, uint64_t options, const math::Math& math);

// One candidate of a melee attack: how far it is across the ground and the
// attacker's turn to face it.
struct MeleeTarget {
    int32_t distance = 0;
    int16_t angle = 0;

    bool operator==(const MeleeTarget&) const = default;
};

// Reach of a melee attack in x, z and across the ground, its height window,
// and the widest turn toward a candidate (a sixth of a turn).
inline constexpr int32_t kMeleeReach = 2999;
inline constexpr int32_t kMeleeRise = 1200;
inline constexpr int16_t kMeleeAngle = 682;
// The most a steered attacker turns in one step.
inline constexpr int16_t kMeleeSteer = 136;

// The stage and cursor a melee line of sight is tested on.
struct SightLine {
    const morvek_assets::morvek2::collision::Collision& level;
    terrain::Cursor& cursor;
};

// The candidate at `index` as the attacker at `self_index` sees it: none
// unless it is another actor, the attacker stands on its floor, the
// candidate is a living target in reach and in front, and the stage does
// not block the line between their half heights.
Result<std::optional<MeleeTarget>> melee_target(ai::runtime::Others& others, const actor::Actor& attacker,
                                                size_t self_index, size_t index, SightLine sight,
                                                const math::Math& math);
// The current target at once when it qualifies; else the lowest three
// times the turn plus the distance, ties to the lower index.
Result<std::optional<size_t>> select_melee_target(ai::runtime::Others& others, const actor::Actor& attacker,
                                                  size_t self_index, SightLine sight, const math::Math& math);
// Drops a target that no longer qualifies (a stored index past the actors
// included), else turns toward it by at most kMeleeSteer and recomputes the
// velocity.
Status steer_melee_target(ai::runtime::Others& others, actor::Actor& attacker, size_t self_index, SightLine sight,
                          const actor::Resources& resources);

}  // namespace morvek_core::morvek2::control
