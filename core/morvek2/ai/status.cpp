#include "core/morvek2/ai/status.h"

namespace morvek_core::morvek2::ai::status {

morvek_assets::Status Alert::raise(uint8_t level, uint8_t difficulty, const std::array<int16_t, 3>& durations) {
    if (difficulty < 1 || difficulty > 3) return morvek_assets::fail("Invalid Morvek 2 alert difficulty");
    const int32_t duration = durations[difficulty - 1];
    if (level == 0)
        remaining = int16_t(duration >> 1);
    else if (level == 1)
        remaining = int16_t(duration * 3 >> 2);
    else
        remaining = int16_t(duration);
    return {};
}

}  // namespace morvek_core::morvek2::ai::status
