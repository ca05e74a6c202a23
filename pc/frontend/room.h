// The shop room's lighting: the graphics settings, the time and the
// stage's room flag turned into the six vectors with which the GPU paint
// lights the shop painting and shows sky, sun and rain or snow through its
// window.
#pragma once

#include <array>
#include <optional>

#include "assets/fields.h"

namespace morvek_pc::settings {
struct Graphics;
}

namespace morvek_pc::frontend::room {

struct Lighting {
    std::array<float, 4> direction{};  // toward the light; w its strength
    std::array<float, 4> color{};      // w 1 with shadows
    std::array<float, 4> horizon{};    // w the rain haze
    std::array<float, 4> zenith{};     // w 1 with the day cycle (the sun disc)
    std::array<float, 4> options{};    // day factor, ambient, lamps, softness
    std::array<float, 4> precipitation{};  // rain, snow, time, slope

    MORVEK_FIELDS(direction, color, horizon, zenith, options, precipitation)
    bool operator==(const Lighting&) const = default;

    // None while the shop lighting is off. `time` in seconds.
    static std::optional<Lighting> sample(const settings::Graphics& graphics, double time, bool room);
};

}  // namespace morvek_pc::frontend::room
