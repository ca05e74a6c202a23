// The scene program's per-frame camera record (group 0, binding 0): the
// view-projection and everything the shader reads once per frame, derived
// from the renderer's settings copy, its frame inputs and the matrix.
#pragma once

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "pc/renderer/renderer.h"
#include "pc/settings/graphics.h"
#include "pc/visuals/sky.h"

namespace morvek_pc::renderer {

// What the record reads of the renderer besides the matrix.
struct CameraSources {
    const settings::Graphics& graphics;
    Size size;
    bool post = false;  // post-processing exists
    std::optional<std::pair<float, float>> fog_range;  // linear fog start and end depth
    const visuals::sky::Daylight* daylight = nullptr;
    float clock = 0.0f;  // scene time, seconds
    bool wet_lighting = false;  // the deferred wet-surface component exists
    bool gl = false;
};

// Rain haze: not on the OpenGL back end, a raining mode, and both the
// weather amount and haze nonzero.
bool rain_haze(const settings::Graphics& graphics, bool gl);

struct Camera {
    glm::mat4 matrix{1.0f};
    glm::vec4 viewport{0.0f};
    glm::vec4 fog{0.0f};
    glm::vec4 options{0.0f};
    glm::vec4 fog_color{0.0f};
    glm::vec4 detail{0.0f};
    glm::vec4 eye{0.0f};
    glm::vec4 water{0.0f};
    glm::vec4 motion{0.0f};
    // Rows: the central view ray, its steps per unit of x and y in
    // normalised device coordinates, the origin; a world position is
    // origin + (r0 + r1·x + r2·y)·depth. All zero when not needed or not
    // computable.
    std::array<glm::vec4, 4> rays{};

    static Camera make(const glm::mat4& view_projection, const CameraSources& sources);

    bool rays_valid() const;
    // The 64 floats in record order, as written to the uniform buffer.
    std::vector<float> values() const;
};

static_assert(sizeof(Camera) == kCameraBytes);

}  // namespace morvek_pc::renderer
