// A showcase clip's camera: an authored straight path, or the framing
// search of an orbit, a yaw and pitch from which the focus is in clear view
// of the stage's triangles.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <string_view>

#include "assets/fields.h"
#include "assets/result.h"
#include "pc/debug/camera.h"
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
    // A catalog names the clip in front of a failed check, so reading leaves it to the catalog.
    static constexpr std::string_view json_name = "Path";
    static constexpr size_t json_required = 4;
    static constexpr bool json_deny_unknown = true;
    static constexpr bool json_validate = false;
    bool operator==(const Path&) const = default;

    // The pose at a fraction of the clip (0 the start, 1 the end), eased in
    // and out; eye and target move with the same eased fraction.
    debug::camera::Camera sample(float fraction) const;

    // A path every pose of which can be drawn: finite, within the world,
    // and never through its own target.
    morvek_assets::Status validate() const {
        using Point = std::array<float, 3>;
        const Point last_eye = end_eye.value_or(eye);
        const Point last_target = end_target.value_or(target);
        const auto inside = [](const Point& p) {
            for (const float c : p)
                if (!std::isfinite(c) || std::fabs(c) > 320000.0f) return false;
            return true;
        };
        if (!std::isfinite(fov) || fov < 10.0f || fov > 120.0f || !inside(eye) || !inside(target) ||
            !inside(last_eye) || !inside(last_target))
            return morvek_assets::fail("Invalid camera position or field of view");
        // target − eye moves along the segment from d0 to d1.
        Point d0{}, m{};
        float dm = 0, mm = 0;
        for (size_t i = 0; i < 3; ++i) {
            d0[i] = target[i] - eye[i];
            m[i] = (last_target[i] - last_eye[i]) - d0[i];
            dm += d0[i] * m[i];
            mm += m[i] * m[i];
        }
        float denominator = std::max(mm, 0.0001f);
        if (std::isnan(denominator)) denominator = 0.0001f;
        float u = -dm / denominator;
        u = std::isnan(u) ? u : std::clamp(u, 0.0f, 1.0f);
        float closest = 0;
        for (size_t i = 0; i < 3; ++i) closest += (d0[i] + u * m[i]) * (d0[i] + u * m[i]);
        if (std::sqrt(closest) < 50.0f) return morvek_assets::fail("Camera path crosses its target");
        return {};
    }
};

// Turns the scene's orbit until the focus area of `radius` (the focus and
// the four points `radius` away along ±x and ±z) is in clear view of the
// triangles, writes that yaw and pitch into the scene and answers true;
// false leaves the scene as it was. Brute force, once per staged scene.
bool unobstructed_area(presentation::Scene& scene, std::span<const render_mesh::Vertex> triangles, float radius);
// The same for the focus point alone.
bool unobstructed(presentation::Scene& scene, std::span<const render_mesh::Vertex> triangles);

}  // namespace morvek_pc::demo::framing
