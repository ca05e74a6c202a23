// How a second-game actor died, kept until the world's dismemberment step
// has chosen whether and what to cut off, and the part it cut.
#pragma once

#include <optional>
#include <string_view>
#include <variant>

#include "assets/fields.h"
#include "core/game/dismemberment.h"

namespace morvek_core::morvek2::dismemberment {

// Death by a hit; `dive` for a hit of a diving attack.
struct Strike {
    static constexpr std::string_view variant_name = "Strike";
    bool dive = false;

    MORVEK_FIELDS(dive)
    bool operator==(const Strike&) const = default;
};

struct Stealth {
    static constexpr std::string_view variant_name = "Stealth";
    MORVEK_NO_FIELDS()
    bool operator==(const Stealth&) const = default;
};

using Cause = std::variant<Strike, Stealth>;

struct Death {
    std::optional<Cause> cause;  // none once the dismemberment step has used it
    std::optional<game::dismemberment::Part> part;  // the severed part, none until one is cut

    MORVEK_FIELDS(cause, part)
    bool operator==(const Death&) const = default;
};

}  // namespace morvek_core::morvek2::dismemberment
