// The grappling rope: one rope shape of one update (the rope from the hero's
// hand to the hook, as its screen pieces, world sample points and hook
// frame), and the rope of a thrown hook flying out as an effect.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/math/math.h"

namespace morvek_core::effects {
struct View;
}

namespace morvek_core::effects::wire {

using ScreenPoint = std::array<int16_t, 2>;

struct Wire {
    // Visible rope pieces: both ends on screen and the ordering depth.
    std::vector<std::pair<std::array<ScreenPoint, 2>, int16_t>> segments;
    std::vector<math::Vector3<int32_t>> points;  // world samples; the first is the start
    // The hook's world frame and its far flag, when within draw distance.
    std::optional<std::pair<math::Matrix, bool>> drawn_hook;
    std::optional<math::Matrix> hook;

    MORVEK_FIELDS(segments, points, drawn_hook, hook)
    bool operator==(const Wire&) const = default;
};

struct FlyWire {
    static constexpr std::string_view variant_name = "FlyWire";
    math::Vector3<int32_t> from{};     // the throwing hand
    math::Vector3<int32_t> to{};       // where the hook lands
    math::Vector3<int32_t> control{};  // the curve's control point while flying
    math::Vector3<int32_t> middle{};   // the midpoint of from and to
    // Flying: the part of the rope out, 4096 = all; landed: straightening updates done.
    int16_t progress = 0;
    int16_t duration = 0;  // flight time in updates
    uint8_t landed = 0;
    int32_t sections = 0;  // rope pieces of 300 units
    math::Rotation rotation = math::kIdentityRotation;  // the hook's orientation

    MORVEK_FIELDS(from, to, control, middle, progress, duration, landed, sections, rotation)
    bool operator==(const FlyWire&) const = default;

    // The flight divides 4096 by the duration; only a damaged file holds 0.
    morvek_assets::Status validate() const;
};

// Rope pieces are 300 world units long; a rope shorter than 1000 never flies.
inline constexpr int32_t kSection = 300;
inline constexpr int32_t kFlightUnit = 1000;

// The rope as a quadratic curve from `from` through `control` toward `to`,
// sampled every 1 / `sections` of the way over the `extent` (4096 = all) of
// it, with the hook at the last sample turned by `rotation`.
Wire sample(const math::Vector3<int32_t>& from, const math::Vector3<int32_t>& to,
            const math::Vector3<int32_t>& control, int32_t sections, int16_t extent, const math::Rotation& rotation,
            const View& view);

}  // namespace morvek_core::effects::wire
