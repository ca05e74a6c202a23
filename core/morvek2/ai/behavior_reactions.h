// The behaviour side of the perception reactions: a reaction level turned
// into this frame's decision (fleeing recruits, the shuriken evasion and the
// combat profiles on top of the guard's programs), and a motion started at
// once.
#pragma once

#include <cstdint>

#include "assets/result.h"
#include "core/morvek2/actor.h"
#include "core/morvek2/ai/behavior.h"
#include "core/morvek2/ai/combat/context.h"
#include "core/morvek2/ai/decision.h"
#include "core/morvek2/ai/perception.h"
#include "core/morvek2/ai/runtime.h"
#include "core/morvek2/ai/status.h"

namespace morvek_core::morvek2::ai::behavior {

inline constexpr char kInvalidLevel[] = "Invalid Morvek 2 reaction level";

// The reaction levels the decision frame chooses.
namespace level {
inline constexpr uint8_t kSuspicious = 1;
inline constexpr uint8_t kCombat = 2;
inline constexpr uint8_t kSearch = 3;
inline constexpr uint8_t kWatch = 4;
inline constexpr uint8_t kCorpse = 5;
}  // namespace level

// The sidesteps: to the right and to the left.
inline constexpr uint16_t kSidestepRight = 275;
inline constexpr uint16_t kSidestepLeft = 276;
// Frames between two shuriken evasions.
inline constexpr uint32_t kEvasionPause = 30;

struct Reactions {
    // This frame's decision at `level` (1 to 5, else "Invalid Morvek 2
    // reaction level"); the motion requests of the investigation, the
    // flight and the profiles' combos and steering come back unapplied.
    static Result<Decision> decide(Behavior& behavior, runtime::Facts& facts, uint8_t level,
                                   combat::Context& context, status::Alert& alert);
    // Changes to `motion` with mode 2: whether the actor now plays it.
    static Result<bool> action(actor::Actor& actor, const actor::Resources& resources, uint16_t motion);
};
static_assert(perception::Reactions<Reactions>);

}  // namespace morvek_core::morvek2::ai::behavior
