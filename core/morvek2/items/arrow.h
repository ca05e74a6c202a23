// An arrow: the player's fire arrows and the archers' shots.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/math/math.h"
#include "core/morvek2/items/context.h"
#include "core/morvek2/items/flight.h"
#include "core/random.h"

namespace morvek_core::morvek2::world::items {
struct ItemEffects;
}

namespace morvek_core::morvek2::items::arrow {

using morvek_core::math::Vector3;

namespace phase {
struct Flying {
    static constexpr std::string_view variant_name = "Flying";
    MORVEK_NO_FIELDS()
    bool operator==(const Flying&) const = default;
};
// A fire arrow in flight, burning.
struct Flaming {
    static constexpr std::string_view variant_name = "Flaming";
    MORVEK_NO_FIELDS()
    bool operator==(const Flaming&) const = default;
};
struct Embedded {
    static constexpr std::string_view variant_name = "Embedded";
    int32_t age = 0;                 // updates since it stuck
    std::optional<uint64_t> parent;  // the body's scene model; none in the ground
    MORVEK_FIELDS(age, parent)
    bool operator==(const Embedded&) const = default;
};
// A fire arrow's blast, counting from 1.
struct Exploding {
    static constexpr std::string_view variant_name = "Exploding";
    int32_t step = 0;
    MORVEK_FIELDS(step)
    bool operator==(const Exploding&) const = default;
};
}  // namespace phase

using Phase = std::variant<phase::Flying, phase::Flaming, phase::Embedded, phase::Exploding>;

struct Arrow {
    static constexpr std::string_view variant_name = "Arrow";
    std::optional<uint64_t> owner;        // owner of its collider
    std::optional<uint64_t> launched_by;  // the actor that shot it
    flight::Flight flight;
    math::Matrix transform;  // relative to the body's model once stuck in one
    std::array<int16_t, 3> rotation{};
    Phase phase;
    bool fire_model = false;
    bool flame = false;  // burned during the last update

    MORVEK_FIELDS(owner, launched_by, flight, transform, rotation, phase, fire_model, flame)
    bool operator==(const Arrow&) const = default;

    // One update at the world's `tick`; whether the arrow stays.
    morvek_assets::Result<bool> advance(size_t model, uint32_t tick, ItemContext& context,
                                        world::items::ItemEffects& effects, random::Random& random);

    // An attack's arrow from `origin` along `direction`, aimed by
    // `launch_velocity` with spread, pointing back along its flight; a
    // flaming fire arrow when `distance` is the smallest 32-bit value. Its
    // owner and shooter are the caller's to fill.
    static Arrow launch(const Vector3<int32_t>& origin, const Vector3<int32_t>& direction, int32_t distance,
                        const math::Math& math, random::Random& random);
    // The fire arrow of item use, owned and shot by `owner`: aimed
    // (`mode` 0), aimed with spread (1) or lying unlaunched at the hand (2).
    static Arrow fire(uint64_t owner, const Vector3<int32_t>& origin, const Vector3<int32_t>& direction,
                      int32_t distance, uint8_t mode, const math::Math& math, random::Random& random);
    // Turns the model back along the flight's velocity.
    void orient(const math::Math& math);
};

// The modes of `Arrow::fire`.
inline constexpr uint8_t kAimed = 0;
inline constexpr uint8_t kAimedWithSpread = 1;
inline constexpr uint8_t kUnlaunched = 2;

// The initial velocity of an arrow shot along `direction`: 400 per update,
// lifted so that with its gravity of 4 it comes back to launch height
// `distance` ahead; a negative distance (no target) lifts by 100. With
// `jitter`, a shot beyond 2048 is shortened by one draw.
Vector3<int32_t> launch_velocity(const Vector3<int32_t>& direction, int32_t distance, bool jitter,
                                 const math::Math& math, random::Random& random);

}  // namespace morvek_core::morvek2::items::arrow
