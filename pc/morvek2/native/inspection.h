// The developer tools' inspection view of a running second-game session:
// collision surfaces, trigger and sound regions, patrol routes, the mission
// destination, the guards' sight bounds with a prediction of their next
// sight check, actor labels, hitboxes, the player trail and the selected
// actor's state, as overlay geometry and labels drawn over the frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include <glm/mat4x4.hpp>

#include "core/math/vector.h"
#include "core/morvek2/ai/sight.h"
#include "pc/debug/overlay.h"

namespace morvek_pc::debug {
struct Debug;
}

namespace morvek_pc::morvek2::native {
struct Session;
}

namespace morvek_pc::morvek2::native::inspection {

// What the inspection view draws of `session` through `clip` at the
// surface's `aspect`; x-ray and the layers are the tools' switches. Nothing
// in the clean photo view.
debug::overlay::Drawn overlay(const Session& session, const debug::Debug& tools, const glm::mat4& clip, float aspect);

// An integer world point as floats.
debug::overlay::Vec3 point(const morvek_core::math::Vector3<int32_t>& p);

namespace sight {

// A guard's next sight check as it would go now.
struct Prediction {
    uint32_t frame = 0;  // the world tick of the check
    morvek_core::morvek2::ai::sight::Observation observation;
};

// The target stance switch: 0 the player's own, 1 standing, 2 crouched.
bool crouched(const Session& session, uint8_t stance);
// The enemy sight percentage, scaled by the player's sheathed detection
// range while the weapon is sheathed, at most 400.
uint16_t sight_percent(const Session& session);
// The check of the guard at `guard` against its current target, its stance
// replaced by the switch's; none for a kind without a sight definition or
// a slot past the actors. Errors of the test are returned.
morvek_assets::Result<std::optional<Prediction>> query(const Session& session, size_t guard, uint8_t stance);

}  // namespace sight

}  // namespace morvek_pc::morvek2::native::inspection
