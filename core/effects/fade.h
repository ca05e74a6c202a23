// A screen fade of the effect table: it rises over five updates, holds for
// three and fades out, timed against the game's update count.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "assets/fields.h"
#include "assets/result.h"

namespace morvek_core::effects::fade {

struct Fade {
    static constexpr std::string_view variant_name = "Fade";
    std::array<uint8_t, 3> colour{};
    int32_t value = 0;  // passed to the renderer with the colour
    int32_t start = 0;  // update count at the spawn
    int32_t end = 0;    // update count at which the state changes
    uint8_t state = 0;  // 0 fading in, 1 holding, 2 and above fading out

    MORVEK_FIELDS(colour, value, start, end, state)
    bool operator==(const Fade&) const = default;

    // Fading in and out divide by end - start; only a damaged file holds a
    // fade that would divide by zero.
    morvek_assets::Status validate() const;
};

}  // namespace morvek_core::effects::fade
