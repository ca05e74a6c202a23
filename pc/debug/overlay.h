// Debug labels painted over the scene.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>

#include "pc/lighting/light.h"
#include "pc/render_effects/geometry.h"

struct ImGuiContext;

namespace morvek_pc::debug::overlay {

enum Anchor : uint32_t {
    kNormalized = 0,  // `position` in fractions of the screen
    kTopLeft = 1,     // pixels from the top-left corner
    kBottomLeft = 2,  // x pixels from the left, y pixels up from the bottom
};

struct Label {
    std::string text;
    uint32_t anchor = kNormalized;
    std::array<float, 2> position{};
    std::array<float, 3> colour{1, 1, 1};  // each 0 to 1
    bool operator==(const Label&) const = default;
};

// Paints the labels beneath every window, in the GUI's monospace font on a
// dark box, each kept on screen horizontally.
void paint_labels(ImGuiContext& context, std::span<const Label> labels);

// Geometry and labels an overlay adds to the frame.
struct Drawn {
    render_effects::Geometry geometry;
    std::vector<Label> labels;
};

// A marker and a label for each light source, the first `shadows` marked as
// casting shadows. Not in this build: no markers.
inline Drawn light_markers(const glm::mat4& /*camera*/, float /*aspect*/, std::span<const lighting::Source> /*sources*/,
                           uint32_t /*shadows*/) {
    return {};
}

}  // namespace morvek_pc::debug::overlay
