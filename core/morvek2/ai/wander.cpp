#include "core/morvek2/ai/wander.h"

#include "assets/wrap.h"

namespace morvek_core::morvek2::ai::wander {

morvek_assets::Result<steering::ForcedInput> random_turn(int16_t turn_speed, random::Random& random) {
    constexpr int32_t kTurnAngle = 700;
    if (turn_speed == 0) return morvek_assets::fail(steering::kZeroSpeed);
    random.next();
    const uint16_t side = (random.seed & 0x10000) ? steering::kRight : steering::kLeft;
    return steering::ForcedInput::from_count(side, morvek_assets::wrap::to_i16(kTurnAngle / turn_speed));
}

}  // namespace morvek_core::morvek2::ai::wander
