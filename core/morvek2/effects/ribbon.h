// Ribbons: the trail a swung weapon, a thrown item or a used item leaves on
// screen, kept as a ring of sampled screen segments.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include <optional>
#include <vector>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/math/math.h"
#include "core/math/vector.h"

namespace morvek_core::morvek2::effects::ribbon {

struct Drawing;

inline constexpr size_t kSamples = 16;

namespace source {
struct Weapon {
    static constexpr std::string_view variant_name = "Weapon";
    size_t actor = 0;
    size_t slot = 0;    // bit in the actor's mask of active weapon slots
    size_t weapon = 0;  // into the weapon definitions
    MORVEK_FIELDS(actor, slot, weapon)
    bool operator==(const Weapon&) const = default;
};
struct Projectile {
    static constexpr std::string_view variant_name = "Projectile";
    size_t item = 0;  // slot of the thrown item
    MORVEK_FIELDS(item)
    bool operator==(const Projectile&) const = default;
};
struct Item {
    static constexpr std::string_view variant_name = "Item";
    size_t item = 0;  // slot of the used item
    MORVEK_FIELDS(item)
    bool operator==(const Item&) const = default;
};
}  // namespace source

// What the ribbon follows, and the key by which samples find it.
using Source = std::variant<source::Weapon, source::Projectile, source::Item>;

struct Sample {
    std::array<std::array<int16_t, 2>, 2> ends{};  // two screen points, x then y
    int32_t depth = 0;                             // projected depth / 16
    MORVEK_FIELDS(ends, depth)
    bool operator==(const Sample&) const = default;

    // A segment across a projectile's path at `position`, narrower for a
    // larger shift; none when it lies too deep.
    static std::optional<Sample> projectile(const math::Matrix& camera, const math::Vector3<int32_t>& position,
                                            const math::Vector3<int32_t>& direction, uint32_t shift);
    // The two ends of a weapon's edge, `camera` composed with the part's frame.
    static Sample weapon(const math::Matrix& camera, const std::array<math::Vector3<int16_t>, 2>& ends);
};

struct Ribbon {
    static constexpr std::string_view variant_name = "Ribbon";
    Source source;
    std::array<Sample, kSamples> samples{};
    int16_t counter = 0;   // frames since the oldest sample was dropped
    int16_t interval = 0;  // frames between drops while attached; 0 detached
    size_t tail = 0;       // the slot before the oldest drawn sample
    size_t head = 0;       // the slot the next sample goes to
    uint8_t count = 0;     // samples held, 0 to 15

    MORVEK_FIELDS(source, samples, counter, interval, tail, head, count)
    bool operator==(const Ribbon&) const = default;

    // Writes the next sample into the ring; past fifteen held the oldest
    // goes.
    void feed(const Sample& sample);

    // A stored ring whose slots or count lie outside the ring is refused.
    morvek_assets::Status validate() const;

    // Drops the oldest sample on schedule and draws the strip; false once
    // a detached ribbon's ring is empty.
    bool update(std::vector<Drawing>& ribbons);
};

// One quad of the strip.
struct Drawing {
    std::array<std::array<int16_t, 2>, 4> corners{};  // older first end, older second, newer first, newer second
    std::array<std::array<uint8_t, 3>, 4> colours{};
    int32_t depth = 0;  // the older sample's
    MORVEK_FIELDS(corners, colours, depth)
    bool operator==(const Drawing&) const = default;
};

}  // namespace morvek_core::morvek2::effects::ribbon
