#include "core/morvek2/ai/steering.h"

#include <limits>

#include "assets/wrap.h"
#include "core/math/angle.h"
#include "core/morvek2/ai/decision.h"

namespace morvek_core::morvek2::ai::steering {

morvek_assets::Result<int16_t> direction(const math::Math& math, int32_t dx, int32_t dz, uint16_t facing) {
    namespace w = morvek_assets::wrap;
    namespace angle = ::morvek_core::math::angle;
    // The angle as a plain number; atan2() only for its message.
    const int32_t bearing = angle::arctangent(math.tables(), dx, dz);
    if (bearing == angle::kNone) return math.atan2(dx, dz);
    const int16_t turn = w::to_i16(int32_t(bearing) - int32_t(facing) + 2048);
    if (turn > 2048) return w::sub16(turn, 4096);
    if (turn < -2047) return w::add16(turn, 4096);
    return turn;
}

ForcedInput ForcedInput::from_count(uint16_t buttons, int32_t r) {
    return ForcedInput{.held = uint16_t(buttons | (uint32_t(r) >> 16)), .remaining = morvek_assets::wrap::to_i16(r)};
}

morvek_assets::Result<ForcedInput> ForcedInput::turn(uint16_t buttons, int32_t angle, int16_t speed, int32_t extra) {
    if (speed == 0 || (angle == std::numeric_limits<int32_t>::min() && speed == -1)) return morvek_assets::fail(kZeroSpeed);
    return from_count(buttons, morvek_assets::wrap::add32(angle / speed, extra));
}

// A quick turn lasts long enough to come round by 600.
inline constexpr int16_t kQuickTurn = 600;

morvek_assets::Result<behavior::Decision> steer(int32_t dx, int32_t dz, const Parameters& params,
                                                const math::Math& math) {
    // The turn toward the goal, or the preset one on the spot.
    const int32_t c = dx == 0 && dz == 0 ? params.preset : MORVEK_TRY(direction(math, dx, dz, params.yaw));
    // Turn outside twice the speed, walk within three times it.
    const int32_t s = params.turn_speed;
    uint16_t buttons = c > 2 * s ? kRight : c < -2 * s ? kLeft : 0;
    if ((c < 0 ? -c : c) < 3 * s) buttons |= kUp;
    // An idle guard blocked before a drop turns on the spot toward floor.
    if (!params.aware && params.blocked && !params.ahead_height && !params.forced) {
        const uint16_t t = (buttons & kRight) && params.right_floor ? kRight
                           : (buttons & kLeft) && params.left_floor ? kLeft
                                                                    : 0;
        if (t == 0) return behavior::Decision{};
        if (params.turn_speed == 0) return morvek_assets::fail(kZeroSpeed);
        const int16_t count = morvek_assets::wrap::to_i16(kQuickTurn / params.turn_speed + 1);
        behavior::Decision turn;
        turn.forced = ForcedInput::from_count(t, count);
        turn.buttons = buttons;
        return turn;
    }
    behavior::Decision decision;
    decision.buttons = buttons;
    return decision;
}

}  // namespace morvek_core::morvek2::ai::steering
