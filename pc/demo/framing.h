// A showcase clip's camera: an authored straight path, or the framing
// search of an orbit, a yaw and pitch from which the focus is in clear view
// of the stage's triangles.
#pragma once

#include <array>
#include <optional>
#include <span>

#include "assets/fields.h"
#include "pc/demo/presentation.h"
#include "pc/render_mesh/vertex.h"

namespace morvek_pc::demo::framing {

// A camera flown in a straight line over the clip, in world units. Its
// check and its sampling come with the clip presentation.
struct Path {
    std::array<float, 3> eye{};     // at the start
    std::array<float, 3> target{};  // looked at, at the start
    std::optional<std::array<float, 3>> end_eye;     // none: `eye` throughout
    std::optional<std::array<float, 3>> end_target;  // none: `target` throughout
    bool follow_player = false;  // the whole path is carried along with the player
    float fov = 55.0f;           // vertical, degrees

    MORVEK_FIELDS(eye, target, end_eye, end_target, follow_player, fov)
    bool operator==(const Path&) const = default;
};

// Writes the yaw and pitch from which the focus area of `radius` is
// unobstructed into the scene and answers true; false leaves the scene as
// it was. Until the search lands it finds nothing.
inline bool unobstructed_area(presentation::Scene& scene, std::span<const render_mesh::Vertex> triangles,
                              float radius) {
    (void)scene, (void)triangles, (void)radius;
    return false;
}

}  // namespace morvek_pc::demo::framing
