// A thrown item's ground motion: gravity, floor contact and bounces.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "assets/fields.h"
#include "assets/result.h"
#include "assets/terrain.h"
#include "core/math/vector.h"

namespace morvek_core::actor {
struct Context;
}

namespace morvek_core::items::rolling {

// A velocity as the 16 bits per axis that a thrown item keeps.
inline std::array<int16_t, 3> cut(const math::Vector3<int32_t>& v) {
    namespace w = morvek_assets::wrap;
    return {w::to_i16(v.x), w::to_i16(v.y), w::to_i16(v.z)};
}

enum class Status : uint8_t {
    Airborne = 0,  // falling
    Splash = 1,    // fell into water
    Bounce = 2,    // bounced off the floor
    Rebound = 3,   // struck a steep slope, a wall or an edge
    Rest = 4,      // lies still
    Lost = 5,      // no floor under it
};
MORVEK_ENUM_NAMES(Status, "Airborne", "Splash", "Bounce", "Rebound", "Rest", "Lost")

struct Rolling {
    std::optional<morvek_assets::terrain::Node> node;  // the last floor found, for the next query
    std::array<int16_t, 3> velocity{};                 // world units per update
    Status status = Status::Airborne;

    MORVEK_FIELDS(node, velocity, status)
    bool operator==(const Rolling&) const = default;

    // One update of the ground motion at `position`: gravity while above the
    // floor; against it a slope push, a splash, a bounce, rest or a fall on.
    morvek_assets::Status step(math::Vector3<int32_t>& position, actor::Context& ctx);
};

}  // namespace morvek_core::items::rolling
