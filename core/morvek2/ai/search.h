// The searching states: waiting for the target, and following it to where
// it was last known.
#pragma once

#include <cstdint>
#include <variant>

#include "assets/fields.h"
#include "assets/morvek2/collision.h"
#include "assets/result.h"
#include "core/math/vector.h"
#include "core/morvek2/ai/decision.h"
#include "core/morvek2/ai/variants.h"
#include "core/morvek2/terrain.h"

namespace morvek_core::morvek2::ai::combat {
struct Context;
}

namespace morvek_core::morvek2::ai::search {

using behavior::Decision;
using morvek_assets::Result;

inline constexpr char kZeroSpeed[] = "Morvek 2 searching guard cannot turn at zero speed";

// One frame of a search: the decision, and whether the search is over.
struct Step {
    Decision decision;
    bool finished = false;

    bool operator==(const Step&) const = default;
};

// Looks about by turns through `span`, counting the turn down in `turning`:
// toward a far target a turn to a random side once the motion looped; near
// one, a guard without bit 20 snaps onto it, others turn toward it by a
// quarter turn or its angle. Closer than 2000 a draw may walk it forward
// instead for 31 frames.
Result<uint16_t> look_around(combat::Context& context, uint8_t& turning, int32_t span);

struct Waiting {
    uint8_t turning = 0;   // frames left of the current look-around turn
    uint8_t aligning = 0;  // frames turning to face the target, at most 250

    MORVEK_FIELDS(turning, aligning)
    bool operator==(const Waiting&) const = default;

    // One frame of waiting out the alarm (`remaining`, which guards of
    // kinds with bits 5-7 hold at 10): looking about while it runs; then,
    // after facing the target when `face` (250 frames at most), the verdict
    // either keeps it waiting or finishes it with the weapon put away. Its
    // writes of the status flags are 16-bit ones, sign-extended.
    Result<Step> update(combat::Context& context, int16_t& remaining, bool face);
};

namespace phase {
struct Following {
    static constexpr std::string_view variant_name = "Following";
    bool detour = false;
    int16_t elapsed = 0;  // frames far from the destination

    MORVEK_FIELDS(detour, elapsed)
    bool operator==(const Following&) const = default;
};
struct Looking {
    static constexpr std::string_view variant_name = "Looking";
    uint8_t elapsed = 0;
    uint8_t turning = 0;  // frames left of the current turn

    MORVEK_FIELDS(elapsed, turning)
    bool operator==(const Looking&) const = default;
};
inline constexpr char kWaiting[] = "Waiting";
using Waiting = Payload<kWaiting, search::Waiting>;  // the final wait
}  // namespace phase

using PursuitPhase = std::variant<phase::Following, phase::Looking, phase::Waiting>;

struct Pursuit {
    PursuitPhase phase;
    morvek_core::math::Vector3<int32_t> remembered{};  // the target's last known position

    MORVEK_FIELDS(phase, remembered)
    bool operator==(const Pursuit&) const = default;

    // One frame of following the last sighting (the sight's `destination`):
    // on arrival one detour toward `remembered`, along X or else along Z as
    // far as the floor allows from the destination; then looking about for
    // 90 frames and waiting out the alarm without facing. A recognised target
    // freezes it; the alarm's last frame forces the look. Finished, it is
    // zeroed.
    Result<Step> update(combat::Context& context, int16_t& remaining,
                        const morvek_assets::morvek2::collision::Collision& collision, terrain::Cursor& cursor);
};

}  // namespace morvek_core::morvek2::ai::search
