// One dynamic point light as the renderer receives it, and the labelled
// source it is made from: both copied freely.
#pragma once

#include <array>
#include <string>

namespace morvek_pc::lighting {

struct Light {
    float flame_size = 0;              // world units of flame around the light; 0 none
    std::array<float, 3> position{};   // world units, negative Y up
    std::array<float, 3> color{};      // linear RGB with the strength folded in
    float radius = 0;                  // surfaces at or beyond this distance get nothing
    bool flame = false;                // flickers and raises heat shimmer
    bool operator==(const Light&) const = default;
};

// A candidate light of the frame; the label is what the markers and the
// light tools show ("Fire", "Movable light").
struct Source {
    std::string label;
    Light light;
    bool operator==(const Source&) const = default;
};

}  // namespace morvek_pc::lighting
