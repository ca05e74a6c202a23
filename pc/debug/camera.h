// The debug tools' free-flying inspection camera: a position, a yaw, a pitch
// and a vertical field of view in floating point, detached from the game's
// own camera. The free camera, the orbit view of a followed actor and the
// bookmark are all this record, and rewind recordings store them in the
// field order below (24 bytes: six little-endian floats).
#pragma once

#include <array>
#include <cstdint>

#include <glm/mat4x4.hpp>

#include "assets/fields.h"
#include "core/math/math.h"

namespace morvek_core::game {
struct Game;
}
namespace morvek_pc::controls {
class Controls;
}

namespace morvek_pc::debug::camera {

using Point = std::array<float, 3>;

// The game camera's vertical field of view in degrees (projection distance
// 300), where a camera taken from the game's view starts.
inline constexpr float kGameFieldOfView = 43.602821f;

// Pitch stays short of straight up or down so the right axis stays defined.
inline constexpr float kPitchLimit = 1.56f;
// The farthest the camera flies from the origin along any axis.
inline constexpr float kBound = 320000.0f;

// World units, negative y up. Yaw 0 looks along +z and grows towards +x;
// pitch is positive looking up and stays within ±kPitchLimit.
struct Camera {
    Point position{};
    float yaw = 0;    // radians
    float pitch = 0;  // radians
    float fov = kGameFieldOfView;  // vertical, degrees

    MORVEK_FIELDS(position, yaw, pitch, fov)
    bool operator==(const Camera&) const = default;

    // Turns by a mouse movement: 0.003 radians a unit, moving down looks
    // down.
    void look(double dx, double dy);
    // One frame of flight from the held controls at `speed` world units a
    // second (Shift or the touch "Boost" four times that).
    void advance(const controls::Controls& controls, float seconds, float speed);
    // Moves by forward, right and up amounts; a vector longer than 1 is cut
    // to length 1, so diagonals fly no faster.
    void fly(float forward, float right, float up, float seconds, float speed);
    // The view-projection matrix at a width / height aspect: column
    // vectors, depth 0 at the near plane (50 units) to 1 at 250,000.
    glm::mat4 matrix(float aspect) const;
    // The camera as the game's fixed-point view (4.12 rotation, whole world
    // units), for effects that face it: the renderer's view matrix of it is
    // this camera's view up to that rounding.
    morvek_core::math::Matrix source_view() const;
    // A camera at the game view's place looking its way, with the field of
    // view of a projection at `distance` over the 240-line screen:
    // 2·atan(120 ÷ distance).
    static Camera from_view(const morvek_core::math::Matrix& view, float distance);
    // A camera at the game's current view, with its field of view.
    static Camera from_game(const morvek_core::game::Game& game);
};

// A picking ray: an origin on the near plane and a unit direction.
struct Ray {
    Point origin{};
    Point direction{};
};
// The ray through a point in normalised device coordinates (x -1 at the
// left edge, y -1 at the bottom) of a view-projection.
Ray ray(const glm::mat4& view_projection, float x, float y);

// The actor the orbit view follows; it counts only while the roster slot
// `index` still holds an actor spawned with `serial`.
struct Subject {
    size_t index = 0;
    uint64_t serial = 0;

    MORVEK_FIELDS(index, serial)
    bool operator==(const Subject&) const = default;
};

}  // namespace morvek_pc::debug::camera
