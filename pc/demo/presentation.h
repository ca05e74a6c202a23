// The staged scene of the current showcase clip: what the clip's camera
// frames and where the player stood when the clip was staged.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assets/fields.h"
#include "core/math/vector.h"

namespace morvek_pc::demo::presentation {

struct Scene {
    std::optional<size_t> partner;  // the opponent framed with the player
    // Player bodies offered by the player-models clips: (model identifier, label).
    std::vector<std::pair<std::string, std::string>> models = {{"", "Original"}};
    std::vector<uint32_t> samples = {1};  // anti-aliasing sample counts; never empty
    std::array<float, 3> focus{};         // the point the orbit looks at
    float yaw = 0;                        // radians
    float distance = 6000;                // world units
    float pitch = -0.3f;                  // radians; negative lifts the eye
    morvek_core::math::Vector3<int32_t> origin{};  // the player's position when staged
    std::array<float, 3> previous{};  // the player's position at the previous update
    std::array<float, 3> current{};   // and at the latest

    MORVEK_FIELDS(partner, models, samples, focus, yaw, distance, pitch, origin, previous, current)
    bool operator==(const Scene&) const = default;
};

// The shaping of the clip scripts, over a clip's progress 0 to 1.
// 0 until 0.12, rising to 1 at 0.5 and back to 0 at 0.88.
float pulse(float x);
// The stage of `count` equal stages the progress is in; the last for a
// progress that is not a number.
size_t stage(float progress, size_t count);
// Off, on, off, on over the clip's quarters.
bool alternating(float progress);

// One of `count` equal parts of a clip and the progress within it.
struct Part {
    size_t index = 0;
    float local = 0;
    bool operator==(const Part&) const = default;
};
Part part(float fraction, size_t count);

}  // namespace morvek_pc::demo::presentation
