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
// Held buttons: a direction with its hold time in updates.
inline constexpr uint32_t kHoldRight8 = 0x20000008, kHoldLeft8 = 0x80000008;
inline constexpr uint16_t kDraw = 0x080E;     // the action that draws the weapon
inline constexpr uint16_t kSheathe = 0x080F;  // and the one that puts it away
inline constexpr uint16_t kReady = 0x0501;
inline constexpr int32_t kNoticeVoice = 12;
inline constexpr int32_t kCombatVoice = 13;
inline constexpr int16_t kDisguise = 11;    // the player's item while disguised
inline constexpr int16_t kDogGroup = 0x80;  // kind & 0xF0 of the dogs
inline constexpr int16_t kRangedClass = 3;
// Calls for help: the player must be at least kHidden away; kPopulation is
// the roster's limit while hidden actors sleep; nobody calls on stage
// kCallStage.
inline constexpr int32_t kHidden = 16500;
inline constexpr size_t kPopulation = 30;
inline constexpr uint64_t kCallStage = 8;

inline int32_t magnitude(int32_t v) { return v < 0 ? wrap::neg32(v) : v; }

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
