#include "core/ai/escalation.h"

#include <algorithm>

namespace morvek_core::ai::escalation {

void Settings::validate() {
    increment = std::min<uint16_t>(increment, 100);
    maximum = std::min<uint16_t>(maximum, 400);
}

}  // namespace morvek_core::ai::escalation

namespace morvek_core::ai::escalation {

// Encounters do not raise damage yet.
int16_t Encounters::damage(uint16_t, int16_t amount, uint16_t, uint16_t) { return amount; }

}  // namespace morvek_core::ai::escalation
