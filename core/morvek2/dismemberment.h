// How a second-game actor died, kept until the world's dismemberment step
// has chosen whether and what to cut off, and the part it cut.
#pragma once

#include <array>
#include <cstddef>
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

// Parts that come off: indices into the actor's model list.
inline constexpr uint64_t kHead = 2;
inline constexpr uint64_t kRightArm = 4;
inline constexpr uint64_t kOtherArm = 10;

// A head chance in percent against one draw: 4 (the default's own form)
// hits on a multiple of 25, any other chance when the draw mod 100 is below
// it.
constexpr bool head_hits(int32_t draw, uint16_t chance) {
    return chance == 4 ? draw % 25 == 0 : draw % 100 < int32_t(chance);
}
// An arm chance: 50 (the default's own form) hits on an odd draw.
constexpr bool arm_hits(int32_t draw, uint16_t chance) {
    return chance == 50 ? (draw & 1) != 0 : draw % 100 < int32_t(chance);
}

// Whether the settings let a part come off this actor: the player with
// `player`; any other with `enabled` unless its kind is 26 or its kind's
// high nibble is 0 or 7 and above.
bool severable(const game::dismemberment::Settings& settings, bool player, int16_t kind);

// A loose part's step on the ground. `slide`: the floor's slope pair pushes
// it (each value × -50) or, on the flat, its horizontal speed halves; a part
// other than the head lies down (x-angle 1024). `bounce`: the vertical speed
// turns back at half; at 19 or less the part stops. Whether it stopped.
void slide(game::dismemberment::Part& part, const std::array<int16_t, 2>& slope);
bool bounce(game::dismemberment::Part& part);
// In the air the part falls faster by 20 a step.
void fall(game::dismemberment::Part& part);
// A moving head spins by its vertical speed; one at rest takes the `rest`
// pose, `Varied` choosing by the rig's root node number.
void turn_head(game::dismemberment::Part& part, game::dismemberment::HeadRest rest, size_t root);
// The part's y after its move: the floor's, unless it still moves above it.
int32_t resting_height(int32_t y, std::optional<int32_t> floor, bool moving);

// The translation y at which a severed part posed by `transform` rests 2
// above the ground under every vertex of `geometry`; none when no vertex has
// ground under it.
morvek_assets::Result<std::optional<int32_t>> supported_height(
    std::span<const morvek_assets::model::Geometry> geometry, const math::Matrix& transform,
    const morvek_assets::morvek2::collision::Collision& collision, terrain::Cursor& cursor);

}  // namespace morvek_core::morvek2::dismemberment
