#include "core/ai/escalation.h"

#include <algorithm>

namespace morvek_core::ai::escalation {

void Settings::validate() {
    increment = std::min<uint16_t>(increment, 100);
    maximum = std::min<uint16_t>(maximum, 400);
}

}  // namespace morvek_core::ai::escalation
