// Blood of the effect table: a splash that flies with gravity, lands with a
// sound, spreads, rests and fades; and the small coloured particles with
// gravity that serve as blood drops, sparks, water drops and dust.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "assets/fields.h"
#include "assets/terrain.h"
#include "core/math/vector.h"

namespace morvek_core::effects::blood {

// A particle; it neither moves nor expires while `hold` is set.
struct Bleed {
    static constexpr std::string_view variant_name = "Bleed";
    math::Vector3<int32_t> position{};
    std::array<int16_t, 3> velocity{};
    std::array<uint8_t, 3> colour{};
    uint8_t life = 0;
    uint8_t hold = 0;

    MORVEK_FIELDS(position, velocity, colour, life, hold)
    bool operator==(const Bleed&) const = default;
};

struct Blood {
    static constexpr std::string_view variant_name = "Blood";
    // The terrain node last stood on, which keeps floor queries cheap.
    std::optional<morvek_assets::terrain::Node> floor;
    math::Vector3<int32_t> position{};
    std::array<int16_t, 3> velocity{};
    int32_t scale = 0;  // 4096 = 1.0
    int32_t rotation = 0;
    int16_t timer = 0;   // countdown of the current state
    uint16_t shade = 0;  // grey level, 128 when spawned
    uint8_t image = 0;
    uint8_t state = 0;  // 0 airborne, 1 spreading, 2 resting, 3 fading
    uint8_t trail = 0;  // nonzero: a closer, shorter-lived trailing particle every update

    MORVEK_FIELDS(floor, position, velocity, scale, rotation, timer, shade, image, state, trail)
    bool operator==(const Blood&) const = default;

    // When its last trailing particle takes over the blood's own slot, the
    // console's two records share memory: the blood reads the particle's
    // fields as its own and the particle keeps some of the blood's. Both are
    // rewritten here exactly as that overlap does it.
    void reused_by(Bleed& particle);
};

// How many particles a spray makes, where and for how long.
struct BleedSpec {
    int32_t life = 0;
    int16_t radius = 0;
    int16_t count = 0;
    std::array<uint8_t, 3> colour{};

    MORVEK_FIELDS(life, radius, count, colour)
    bool operator==(const BleedSpec&) const = default;
};

}  // namespace morvek_core::effects::blood
