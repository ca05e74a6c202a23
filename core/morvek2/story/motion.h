// The key-framed motion of one story actor or of the story camera: where the
// actor stands, the rotation of each joint, and a cached position in every
// key track so that playing forward costs one comparison per track.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "assets/fields.h"
#include "assets/model/model.h"
#include "assets/morvek2/story/script.h"
#include "assets/result.h"
#include "core/math/math.h"
#include "core/math/vector.h"
#include "core/motion/pose.h"

namespace morvek_core::morvek2::story {

using morvek_assets::Result;
using morvek_assets::Status;
using morvek_assets::morvek2::story::Animation;
using morvek_assets::morvek2::story::Key;
using math::Vector3;

// The spline basis of the executable: one row per s = i / 32 of an interval,
// the 4.12 weights of its start value, end value, start and end tangents.
using Basis = std::array<std::array<int16_t, 4>, 33>;

// The keys around a frame and the tangents of the cubic through them.
struct Interval {
    Key start{};
    Key end{};
    Vector3<int16_t> start_tangent{};
    Vector3<int16_t> end_tangent{};
    bool operator==(const Interval&) const = default;
};

// Whether the cached `cursor` still brackets `frame`: keys cursor and
// cursor + 1 exist and lie at or before and at or after it.
bool brackets(std::span<const Key> keys, size_t cursor, int32_t frame);

// The interval of `keys` holding `frame`, the cursor searched again only
// when it no longer brackets it. Root keys (`displacements`) hold movements,
// joint keys absolute angles.
Result<Interval> interval(std::span<const Key> keys, size_t& cursor, int16_t end, int16_t frame,
                          bool displacements);

struct Motion {
    Vector3<int32_t> position{};
    std::vector<Vector3<int16_t>> rotation{};  // per joint
    Vector3<int32_t> previous{};               // of the current root interval, already added
    size_t root = 0;
    std::vector<size_t> joints{};

    MORVEK_FIELDS(position, rotation, previous, root, joints)
    bool operator==(const Motion&) const = default;

    static Motion create(const Animation& animation);

    // The root while `frame` is not past the animation's end, then every
    // joint at the frame, held at the end. A failure keeps what was updated.
    Status update(const Animation& animation, int16_t frame, const Basis& basis);

    // The pose of the model's parts; a model without parts poses to an empty
    // pose.
    Result<motion::Pose> pose(std::span<const morvek_assets::model::Part> parts) const;

    // The view from `position` along the first joint's forward axis.
    Result<math::Matrix> camera_view(int16_t roll, const math::Math& math) const;
    Result<Vector3<int32_t>> camera_direction(const math::Math& math) const;

    // A restored motion fits the loaded animation.
    Status validate(const Animation& animation) const;
};

}  // namespace morvek_core::morvek2::story
