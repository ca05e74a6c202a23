// The per-frame perception state every guard's decision reads and lowers,
// and the reactions that raise the alarm, judge a sighting and keep a guard
// off edges and out of a throw's way.
#pragma once

#include <concepts>
#include <cstdint>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/morvek2/ai/status.h"

namespace morvek_core::morvek2::actor {
struct Actor;
struct Resources;
}  // namespace morvek_core::morvek2::actor

namespace morvek_core::morvek2::ai::combat {
struct Context;
}

namespace morvek_core::morvek2::ai::navigation {
struct Surroundings;
}

namespace morvek_core::morvek2::ai::behavior {
struct Behavior;
struct Decision;
}  // namespace morvek_core::morvek2::ai::behavior

namespace morvek_core::morvek2::ai::runtime {
struct Facts;
struct Reactions;
}  // namespace morvek_core::morvek2::ai::runtime

namespace morvek_core::morvek2::ai::perception {

// Nobody near: the value the player's decision resets `nearest_distance` to.
inline constexpr int32_t kNobodyNear = 2147483647;

inline constexpr char kInvalidAlertDifficulty[] = "Invalid Morvek 2 alert difficulty";

struct Global {
    status::Alert alert;  // the area alarm
    // The closest threat of this frame: 0 the player is spotted, positive
    // the smallest guard distance, negative a guard is suspicious.
    int32_t nearest_distance = 0;

    MORVEK_FIELDS(alert, nearest_distance)
    bool operator==(const Global&) const = default;
};

// The alarm's `remaining` at the full raise duration of the context's
// difficulty; its position untouched.
morvek_assets::Status raise(const combat::Context& context, status::Alert& alert);
// Whether the player is a target this NPC may attack: never once it is down,
// for the groups 0, 1, 7, 14 and 15, in sequence 200 or while a script runs.
// `with_voice` draws once for voice 8; a non-ally raises the alarm either
// way.
morvek_assets::Result<bool> recognize(combat::Context& context, runtime::Facts& facts, status::Alert& alert,
                                      runtime::Reactions& reactions, bool with_voice);
// The last corrections of a fighting guard's decision: backing off and
// walking on away from drops and hazards (not under 0x2000), and dodging a
// target's throwing motion by a sidestep command or a jump.
morvek_assets::Status avoid(combat::Context& context, const navigation::Surroundings& surroundings,
                            behavior::Decision& decision);

// What the decision frame asks of the behaviour once it knows the reaction
// level: the decision, and a motion started at once.
template <class R>
concept Reactions = requires(R& r, behavior::Behavior& behavior, runtime::Facts& facts, uint8_t level,
                             combat::Context& context, status::Alert& alert, actor::Actor& actor,
                             const actor::Resources& resources, uint16_t motion) {
    { r.decide(behavior, facts, level, context, alert) } -> std::same_as<morvek_assets::Result<behavior::Decision>>;
    { r.action(actor, resources, motion) } -> std::same_as<morvek_assets::Result<bool>>;
};

}  // namespace morvek_core::morvek2::ai::perception
