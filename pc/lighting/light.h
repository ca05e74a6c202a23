// One dynamic point light as the renderer receives it: copied freely.
#pragma once

#include <array>

namespace morvek_pc::lighting {

struct Light {
    float flame_size = 0;              // world units of flame around the light; 0 none
    std::array<float, 3> position{};   // world units, negative Y up
    std::array<float, 3> color{};      // linear RGB with the strength folded in
    float radius = 0;                  // surfaces at or beyond this distance get nothing
    bool flame = false;                // flickers and raises heat shimmer
    bool operator==(const Light&) const = default;
};

}  // namespace morvek_pc::lighting
