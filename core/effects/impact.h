// Glows and impact flashes of the effect table: both may ride on a scene
// node (an actor's body part), placed at an offset in its frame.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "assets/fields.h"
#include "core/math/vector.h"

namespace morvek_core::effects::impact {

// A glow that waits `timer` updates, then fades out.
struct Flash {
    static constexpr std::string_view variant_name = "Flash";
    std::optional<size_t> node;
    math::Vector3<int32_t> offset{};  // in the node's frame, or the world point
    int16_t size = 0;
    int16_t timer = 0;
    uint8_t mode = 0;  // 0 waiting, 1 fading

    MORVEK_FIELDS(node, offset, size, timer, mode)
    bool operator==(const Flash&) const = default;
};

// A flash that blends from one size and colour to another over `duration`
// updates while it spins.
struct Impact {
    static constexpr std::string_view variant_name = "Impact";
    std::optional<size_t> node;
    math::Vector3<int32_t> offset{};
    int16_t size_from = 0;
    int16_t size_to = 0;
    std::array<uint8_t, 3> colour_from{};
    std::array<uint8_t, 3> colour_to{};
    int16_t rotation = 0;  // drawn times 4096
    int16_t spin = 0;
    uint8_t image = 0;
    uint8_t counter = 0;
    uint8_t duration = 0;

    MORVEK_FIELDS(node, offset, size_from, size_to, colour_from, colour_to, rotation, spin, image, counter, duration)
    bool operator==(const Impact&) const = default;
};

}  // namespace morvek_core::effects::impact
