// The states of alerted guards: confusion, and investigating a body.
#pragma once

#include <cstdint>
#include <utility>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/math/vector.h"
#include "core/morvek2/ai/decision.h"
#include "core/morvek2/ai/programs.h"
#include "core/morvek2/ai/sentry.h"
#include "core/morvek2/ai/sight.h"
#include "core/morvek2/ai/status.h"

namespace morvek_core::morvek2::ai::combat {
struct Context;
}

namespace morvek_core::morvek2::ai::alert {

using behavior::Decision;
using morvek_assets::Result;

enum class ConfusionPhase : uint8_t { Right, Retreat, Left };
MORVEK_ENUM_NAMES(ConfusionPhase, "Right", "Retreat", "Left")

struct Confusion {
    ConfusionPhase phase = ConfusionPhase::Right;
    bool started = false;   // the phase's first frame was played
    uint8_t remaining = 0;  // frames left of a retreat

    MORVEK_FIELDS(phase, started, remaining)
    bool operator==(const Confusion&) const = default;

    // One frame of staggering: while attacking, the combination only; else
    // a swing to the right, a 30-frame retreat, a swing to the left, over
    // again. Never a fresh Square while the pad holds it.
    Result<Decision> update(combat::Context& context);
};

// The call of a guard that found a body.
inline constexpr uint8_t kCorpseVoice = 9;
// The guard a context decides for (the context is only declared here).
actor::Actor& actor_of(combat::Context& context);

struct CorpseInvestigation {
    morvek_core::math::Vector3<int32_t> position{};  // where the body lies
    bool arrived = false;  // reached it and raised the alarm
    int16_t elapsed = 0;   // frames walking toward it
    uint8_t turning = 0;   // frames left of the current look-around turn

    MORVEK_FIELDS(position, arrived, elapsed, turning)
    bool operator==(const CorpseInvestigation&) const = default;

    // One frame: walk to the body with the weapon drawn; there raise the
    // alarm at full strength (not an ally) and call out (voice 9), then
    // look about by turns. On arrival, and on every frame once 300 frames
    // of walking passed, the guard makes the spot its home and picks its
    // idle program by a draw. "Morvek 2 corpse observer cannot turn at zero
    // speed"; "Invalid Morvek 2 alert difficulty" from the alarm.
    template <behavior::Events S>
    Result<Decision> update(combat::Context& context, math::Vector3<int32_t>& home, Program& idle, S& events,
                            status::Alert& alarm);

private:
    // Everything but the voice, which the sink takes: whether it is due.
    Result<std::pair<Decision, bool>> step(combat::Context& context, math::Vector3<int32_t>& home, Program& idle,
                                           status::Alert& alarm);
};

template <behavior::Events S>
Result<Decision> CorpseInvestigation::update(combat::Context& context, math::Vector3<int32_t>& home, Program& idle,
                                             S& events, status::Alert& alarm) {
    const auto [decision, calls_out] = MORVEK_TRY(step(context, home, idle, alarm));
    if (calls_out) events.voice(actor_of(context), kCorpseVoice);
    return decision;
}

// Walk to where the target was last seen (`Hidden`, `Unnoticed`) or face it
// on the spot (`Recognized`, `Suspicious`); a guard heeding turns (0x8000)
// first turns toward it quickly. `remembered` is the guard's remembered
// verdict.
Result<Decision> investigate(combat::Context& context, sight::Visibility remembered);

// Turn away from the target and run, or back off while it lies ahead; a
// guard heeding turns (0x8000) turns round quickly once it faces away.
// Within 15000 of a target not hidden the frame's verdict is dropped.
Result<Decision> flee(combat::Context& context);

// Keep watch: from script mode 2 on, look around with `sentry`; below it,
// turn toward the alarm's position. On difficulty 1 a watching guard facing
// its target sometimes readies a dart or shuriken and stands.
Result<Decision> watch(sentry::Sentry& sentry, combat::Context& context, uint16_t mode, const status::Alert& alarm);

}  // namespace morvek_core::morvek2::ai::alert
