// The look-around state: turn a quarter turn to a random side, then stand.
// Also used by sleepers while awake and by the watch program.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/random.h"
#include "core/morvek2/ai/variants.h"

namespace morvek_core::morvek2::ai::sentry {

using morvek_assets::Result;

inline constexpr char kBegin[] = "Begin";

using Begin = Unit<kBegin>;

struct Turning {
    static constexpr std::string_view variant_name = "Turning";
    uint8_t remaining = 0;  // frames left holding the turn
    uint8_t pause = 0;      // the wait that follows

    MORVEK_FIELDS(remaining, pause)
    bool operator==(const Turning&) const = default;
};

struct Waiting {
    static constexpr std::string_view variant_name = "Waiting";
    uint8_t remaining = 0;  // frames left standing

    MORVEK_FIELDS(remaining)
    bool operator==(const Waiting&) const = default;
};

using Sentry = std::variant<Begin, Turning, Waiting>;

// The idle motion a standing guard sometimes plays; nothing else runs while
// it plays.
inline constexpr int16_t kIdleMotion = 1799;

// One frame's buttons and the motion to start, if any.
struct Step {
    uint16_t buttons = 0;
    std::optional<int16_t> motion;

    bool operator==(const Step&) const = default;
};

// One frame of the look-around: a quarter turn to a side chosen by a draw,
// held with the pad's `held` buttons, then 180 to 200 frames standing, now
// and then playing the idle motion. A second draw sets the stand. "Morvek 2
// sentry cannot turn at zero speed" after the first draw.
Result<Step> update(Sentry& sentry, int16_t motion, int16_t health, int16_t turn_speed, uint16_t held,
                    random::Random& random);

}  // namespace morvek_core::morvek2::ai::sentry
