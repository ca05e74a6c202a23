// How a second-game actor died, kept until the world's dismemberment step
// has chosen whether and what to cut off, and the part it cut.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include "assets/fields.h"
#include "assets/model/model.h"
#include "assets/result.h"
#include "core/game/dismemberment.h"
#include "core/math/math.h"

namespace morvek_assets::morvek2::collision {
struct Collision;
}
namespace morvek_core::morvek2::terrain {
struct Cursor;
}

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

// The translation y at which a severed part posed by `transform` rests 2
// above the ground under every vertex of `geometry`; none when no vertex has
// ground under it.
morvek_assets::Result<std::optional<int32_t>> supported_height(
    std::span<const morvek_assets::model::Geometry> geometry, const math::Matrix& transform,
    const morvek_assets::morvek2::collision::Collision& collision, terrain::Cursor& cursor);

}  // namespace morvek_core::morvek2::dismemberment
