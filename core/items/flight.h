// A thrown item's flight: a quadratic arc from the hand to the aim point,
// then the ground motion.
#pragma once

#include <cstdint>
#include <string_view>
#include <variant>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/math/vector.h"
#include "core/random.h"

namespace morvek_core::math {
class Math;
}
namespace morvek_core::actor {
struct Context;
}
namespace morvek_core::items::rolling {
struct Rolling;
}

namespace morvek_core::items::flight {

struct Arc {
    static constexpr std::string_view variant_name = "Arc";
    math::Vector3<int32_t> start{};
    math::Vector3<int32_t> end{};
    math::Vector3<int32_t> control{};
    uint8_t count = 0;  // steps still to go before the last one
    uint8_t total = 1;  // steps of the whole arc, never 0: the step divides by it

    MORVEK_FIELDS(start, end, control, count, total)
    bool operator==(const Arc&) const = default;
    morvek_assets::Status validate() const;
};

// The item moves by its rolling record.
struct Ground {
    static constexpr std::string_view variant_name = "Ground";
    MORVEK_NO_FIELDS()
    bool operator==(const Ground&) const = default;
};

struct Flight {
    std::variant<Arc, Ground> value = Ground{};

    MORVEK_FIELDS(value)
    bool operator==(const Flight&) const = default;

    bool is_rolling() const { return std::holds_alternative<Ground>(value); }

    // An arc from `start` to `end` in (distance / speed) mod 256 steps, at
    // least one, rising by up to `rise` and bending sideways by up to
    // `spread` (4096ths of the distance); up to three draws.
    static Flight make(const math::Vector3<int32_t>& start, const math::Vector3<int32_t>& end, int32_t spread,
                       int32_t rise, int32_t speed, const math::Math& math, random::Random& random);
    // One update: the next point of the arc, the last one onto `end` and
    // over to the ground motion with that step's velocity; on the ground
    // the rolling record's step.
    morvek_assets::Status step(math::Vector3<int32_t>& position, rolling::Rolling& rolling, actor::Context& ctx);
};

}  // namespace morvek_core::items::flight
