// What effects report to the host each frame besides their drawings: where a
// spark, splash or ripple started, and the light each burning particle gives.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <variant>

#include "assets/fields.h"
#include "core/math/vector.h"

namespace morvek_core::morvek2::effects {

enum class ContactKind : uint8_t { Spark, Splash };
MORVEK_ENUM_NAMES(ContactKind, "Spark", "Splash")

namespace contact {
struct Spark {
    static constexpr std::string_view variant_name = "Spark";
    math::Vector3<int32_t> position{};
    bool large = false;  // the first image is sprite 16
    MORVEK_FIELDS(position, large)
    bool operator==(const Spark&) const = default;
};
struct Splash {
    static constexpr std::string_view variant_name = "Splash";
    math::Vector3<int32_t> position{};
    int16_t size = 0;  // the splash's starting width
    MORVEK_FIELDS(position, size)
    bool operator==(const Splash&) const = default;
};
struct Ripple {
    static constexpr std::string_view variant_name = "Ripple";
    math::Vector3<int32_t> position{};
    int32_t speed = 0;
    MORVEK_FIELDS(position, speed)
    bool operator==(const Ripple&) const = default;
};
}  // namespace contact

using Contact = std::variant<contact::Spark, contact::Splash, contact::Ripple>;

enum class Emission : uint8_t { Flame, Fireball, Blast };
MORVEK_ENUM_NAMES(Emission, "Flame", "Fireball", "Blast")

// One light source of this frame.
struct Emitter {
    math::Vector3<int32_t> position{};
    std::array<int16_t, 2> size{};  // width, height
    int32_t remaining = 0;          // frames of the particle's life
    std::array<uint8_t, 3> colour{};
    Emission emission = Emission::Flame;

    // Stored kind first.
    MORVEK_FIELDS(emission, position, colour, size, remaining)
    bool operator==(const Emitter&) const = default;
};

}  // namespace morvek_core::morvek2::effects
