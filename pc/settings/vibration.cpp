/*
 * Caps the vibration strengths and combines the overall and per-cause percentages into one scale
 * factor.
 */
#include "pc/settings/vibration.h"

#include <algorithm>

namespace morvek_pc::settings::vibration {

namespace {
constexpr uint16_t kMaxPercent = 200;
constexpr uint16_t kFullPercent = 100;
}  // namespace

void Vibration::validate() {
    overall = std::min(overall, kMaxPercent);
    for (auto& [action, percent] : actions) percent = std::min(percent, kMaxPercent);
}

uint16_t Vibration::intensity(RumbleAction action) const {
    const auto found = actions.find(action);
    return found == actions.end() ? kFullPercent : found->second;
}

float Vibration::gain(RumbleAction action) const {
    // Two percentages multiply, hence 100 times 100: overall 50 with a cause at 150 gives 0.75,
    // and validated values reach 4.0 at most.
    return static_cast<float>(overall) * static_cast<float>(intensity(action)) / 10000.0f;
}

}  // namespace morvek_pc::settings::vibration
