/*
 * Maps a clip's progress to a smooth rise and fall, a stage index, or a part with its local
 * progress, keeping no state.
 */
#include "pc/demo/presentation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace morvek_pc::demo::presentation {

float pulse(float x) {
    const float t = std::clamp((x - 0.12f) / 0.76f, 0.0f, 1.0f);
    return (1.0f - std::cos(2.0f * std::numbers::pi_v<float> * t)) / 2.0f;
}

size_t stage(float progress, size_t count) {
    if (count == 0) return 0;
    if (std::isnan(progress)) return count - 1;
    const float at = std::floor(float(count) * progress);
    // Stops negative progress before the cast, since converting a negative float to size_t is
    // undefined.
    if (at <= 0) return 0;
    return std::min(size_t(at), count - 1);
}

bool alternating(float progress) { return stage(progress, 4) % 2 == 1; }

Part part(float fraction, size_t count) {
    if (count == 0) return {};
    const float x = std::isnan(fraction) ? 1.0f : fraction;
    // With four parts, 0.625 gives index 2 and local 0.5.
    const size_t index = std::min(size_t(std::floor(std::clamp(x, 0.0f, 1.0f) * float(count))), count - 1);
    return {index, std::clamp(x * float(count) - float(index), 0.0f, 1.0f)};
}

}  // namespace morvek_pc::demo::presentation
