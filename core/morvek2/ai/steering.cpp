#include "core/morvek2/ai/steering.h"

#include "assets/wrap.h"

namespace morvek_core::morvek2::ai::steering {

morvek_assets::Result<int16_t> direction(const math::Math& math, int32_t dx, int32_t dz, uint16_t facing) {
    namespace w = morvek_assets::wrap;
    const int16_t bearing = MORVEK_TRY(math.atan2(dx, dz));
    const int16_t turn = w::to_i16(int32_t(bearing) - int32_t(facing) + 2048);
    if (turn > 2048) return w::sub16(turn, 4096);
    if (turn < -2047) return w::add16(turn, 4096);
    return turn;
}

}  // namespace morvek_core::morvek2::ai::steering
