/*
 * Turns the number of times a guard has found the player into a capped damage percentage, and
 * resets those counts when a settings change switches escalation on or off.
 */
#include "core/ai/escalation.h"

#include <algorithm>

#include "core/ai/intelligence.h"
#include "core/roster/roster.h"

namespace morvek_core::ai::escalation {

namespace {
constexpr uint16_t kSaturated = 0xFFFF;
constexpr int32_t kMaxDamage = 32767;
}  // namespace

void Settings::validate() {
    increment = std::min(increment, kMaxIncrement);
    maximum = std::min(maximum, kMaxBonus);
}

void Encounters::count() {
    if (detections != kSaturated) ++detections;
    ready = false;
}

uint16_t Encounters::bonus(const Settings& settings) const {
    // With an increment of 25 and a maximum of 100, four findings give 3 * 25 = 75 percent and six
    // give 125, cut to 100.
    const uint32_t after_first = detections == 0 ? 0 : uint32_t(detections) - 1;
    const uint32_t step = std::min(settings.increment, kMaxIncrement);
    const uint32_t product = std::min<uint32_t>(after_first * step, kSaturated);
    return uint16_t(std::min({product, uint32_t(settings.maximum), uint32_t(kMaxBonus)}));
}

int16_t Encounters::damage(int16_t amount, const Settings& settings) const {
    return scale_damage(amount, bonus(settings));
}

int16_t Encounters::damage(uint16_t count, int16_t amount, uint16_t step, uint16_t maximum) {
    return Encounters{count, true}.damage(amount, Settings{step, maximum});
}

int16_t scale_damage(int16_t damage, uint16_t bonus) {
    if (damage <= 0) return damage;
    const int32_t b = std::min(bonus, kMaxBonus);
    // Widened to 32 bits before multiplying: 30 at 25 percent is 3750 / 100 = 37.
    return int16_t(std::min(int32_t(damage) * (100 + b) / 100, kMaxDamage));
}

void apply(Intelligence& intelligence, roster::Roster& roster, Settings settings) {
    // Compared before the new settings overwrite the old. Clamping cannot alter the outcome, as it
    // never lowers a positive value to 0.
    if (intelligence.damage_escalation.active() != settings.active())
        for (auto& slot : roster.slots)
            if (slot) slot->encounters.reset();
    settings.validate();
    intelligence.damage_escalation = settings;
}

}  // namespace morvek_core::ai::escalation
