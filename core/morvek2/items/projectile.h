// A thrown shuriken or kunai.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/math/math.h"
#include "core/morvek2/items/context.h"
#include "core/morvek2/items/flight.h"
#include "core/random.h"

namespace morvek_core::morvek2::world::items {
struct ItemEffects;
}

namespace morvek_core::morvek2::items::projectile {

enum class Kind : uint8_t { Shuriken, Kunai };
MORVEK_ENUM_NAMES(Kind, "Shuriken", "Kunai")

// Also the grenade's stage.
enum class Phase : uint8_t { Flying, Resting, Falling };
MORVEK_ENUM_NAMES(Phase, "Flying", "Resting", "Falling")

struct Projectile {
    static constexpr std::string_view variant_name = "Projectile";
    Kind kind = Kind::Shuriken;
    uint64_t owner = 0;  // the thrower, owner of its collider
    flight::Flight flight;
    math::Matrix transform;
    std::array<int16_t, 3> rotation{};  // spin angles
    Phase phase = Phase::Flying;
    bool trail = false;  // its trail ribbon is still drawn

    MORVEK_FIELDS(kind, owner, flight, transform, rotation, phase, trail)
    bool operator==(const Projectile&) const = default;

    // A blade leaving `origin` along `direction`: a shuriken at 500, a kunai
    // at 300, its model turned along the flight (the kunai's upside down).
    static Projectile launch(Kind kind, uint64_t owner, const math::Vector3<int32_t>& origin,
                             const math::Vector3<int16_t>& direction, const math::Math& math);
    // A landed blade on the ground of scene model `model`: falling or
    // resting; it always stays.
    morvek_assets::Result<bool> settled(size_t model, ItemContext& context);

    // A strike at `point`: the impact, the player's throw raising the alert,
    // and the sound; the alert and the sound come from where the blade flies,
    // not from the point struck.
    morvek_assets::Status impact(const math::Vector3<int32_t>& point, const math::Vector3<int32_t>& direction,
                                 uint8_t sound, size_t player, world::items::ItemEffects& context,
                                 random::Random& random) const;
};

}  // namespace morvek_core::morvek2::items::projectile
