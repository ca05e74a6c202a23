// The answer and the measurement of a guard's sight search, and the search:
// ranges by the target's posture, the field of view, the height rules, one
// full test every 32 updates per guard, and a line of sight stepped over the
// terrain.
#pragma once

#include <cstdint>

#include "assets/fields.h"
#include "assets/result.h"
#include "core/actor/state.h"
#include "core/math/vector.h"

namespace morvek_assets::stage {
struct MissionAssets;
}
namespace morvek_core::math {
class Math;
}
namespace morvek_core::scene {
class Scene;
}
namespace morvek_core::terrain {
struct Cursor;
}
namespace morvek_core::actor {
struct Actor;
}

namespace morvek_core::actor::sight {

using morvek_assets::Result;
using math::Vector3;

enum class Detection : uint8_t {
    Gone,     // too far, beyond the height limits, or the line of sight is blocked
    Unseen,   // within reach but outside the field or range of view
    None,     // not tested in this update
    Seen,     // in view within the near range
    Glimpse,  // in view beyond the near range
};
MORVEK_ENUM_NAMES(Detection, "Gone", "Unseen", "None", "Seen", "Glimpse")

// Percentages above this count as this.
inline constexpr uint16_t kMaxPercent = 400;

// The ranges of one posture, in world units.
struct Profile {
    uint32_t view = 0;
    uint32_t near = 0;
    uint32_t far = 0;
    uint16_t half_angle = 0;  // 4096ths of a turn, never scaled
    bool operator==(const Profile&) const = default;
};

// The row for a crouching or wall-hugging target (`low`) or any other, the
// three ranges scaled by the percent.
Profile profile(bool low, uint16_t percent);

// What the controller asks of one search.
struct Query {
    bool active = false;  // the observer has a target; otherwise nothing is tested
    Vector3<int32_t> target{};
    int16_t target_height = 0;  // where above the target point the line of sight ends
    state::State target_status;  // Hang, Crouch and Wall change the test
    const Actor& observer;
    uint32_t tick = 0;           // the controller's update counter
    int32_t alert = 0;           // the mission's alert
    uint16_t range_percent = 100;
    bool wide = false;  // the wide length instead of the console's wrapping one
};

// The parts of the mission a search reads. The terrain cursor is the world's,
// as for every terrain walk.
struct World {
    const morvek_assets::stage::MissionAssets& assets;  // character heights and the terrain
    const math::Math& math;
    const scene::Scene& scene;
    terrain::Cursor& cursor;
};

// The line of sight's step and step count: the vector halved until every
// component is within the limit, the count doubled with each halving.
struct Ray {
    Vector3<int16_t> step{};
    uint32_t count = 1;
    bool operator==(const Ray&) const = default;
};
Ray ray(const Vector3<int32_t>& vector, int32_t limit);

// What the last search measured.
struct Sight {
    int32_t distance = 0;  // observer to target point
    int16_t angle = 0;     // relative to the observer's facing, 4096ths of a turn

    MORVEK_FIELDS(distance, angle)
    bool operator==(const Sight&) const = default;

    // How well the observer sees the target this update. Distance and angle
    // are measured on every update of an active query; the test itself runs
    // on one update in 32. An observer without a body or with a definition
    // outside the mission's table is refused with a message.
    Result<Detection> search(const Query& query, World& world);
};

}  // namespace morvek_core::actor::sight
