// The look-around state: turn a quarter turn to a random side, then stand.
// Also used by sleepers while awake and by the watch program.
#pragma once

#include <cstdint>
#include <variant>

#include "assets/fields.h"
#include "core/morvek2/ai/variants.h"

namespace morvek_core::morvek2::ai::sentry {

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

}  // namespace morvek_core::morvek2::ai::sentry
