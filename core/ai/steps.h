// Small steps the controller's files share.
#pragma once

#include <cstdint>

#include "assets/result.h"
#include "assets/wrap.h"
#include "core/actor/actor.h"
#include "core/actor/context.h"
#include "core/ai/controller.h"
#include "core/ai/intelligence.h"
#include "core/random.h"

namespace morvek_core::ai::steps {

namespace wrap = morvek_assets::wrap;
using morvek_assets::Result;
using morvek_assets::Status;

inline constexpr uint16_t kTurns = actor::button::kRight | actor::button::kLeft;

inline uint16_t mode(uint16_t attribute) { return attribute & kModeBits; }
inline int32_t level(Difficulty difficulty) { return int32_t(difficulty); }

// One draw: r of the new seed.
inline int32_t draw(Controller& c) { return c.context.random.next(); }
// One draw: bit 16 of the new seed.
inline bool draw_bit(Controller& c) {
    (void)c.context.random.next();
    return (c.context.random.seed & 0x10000u) != 0;
}

inline Result<const morvek_assets::executable::Character*> definition(const Controller& c) {
    return c.actor.character(c.context.assets);
}

inline bool aims_at_player(const Controller& c) {
    return c.actor.target_model && *c.actor.target_model == c.player_model;
}

inline math::Vector3<int32_t> offset(const math::Vector3<int32_t>& from, const math::Vector3<int32_t>& to) {
    return {wrap::sub32(to.x, from.x), wrap::sub32(to.y, from.y), wrap::sub32(to.z, from.z)};
}

// The horizontal distance by the roster's rule.
inline int32_t flat_distance(const Controller& c, int32_t dx, int32_t dz) {
    return c.roster.distance(c.context.math, {dx, 0, dz});
}

// Right beyond +turn, Left beyond -turn.
inline uint16_t turn_toward(int32_t angle, int32_t turn) {
    if (angle > turn) return actor::button::kRight;
    if (angle < -turn) return actor::button::kLeft;
    return 0;
}

// The target's position, required ("{message}" without one).
inline Result<math::Vector3<int32_t>> required_target(Controller& c, const char* message) {
    const auto point = MORVEK_TRY(Controller::target(c.actor, c.context.scene));
    if (!point) return morvek_assets::fail(message);
    return *point;
}

}  // namespace morvek_core::ai::steps
