// A thrown item's ground motion: gravity, floor contact and bounces.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "assets/fields.h"
#include "assets/terrain.h"

namespace morvek_core::items::rolling {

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
};

}  // namespace morvek_core::items::rolling
