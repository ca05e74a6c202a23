#include "core/morvek2/world/environment_events.h"

#include "assets/wrap.h"

namespace morvek_core::morvek2::world {

morvek_assets::Result<int16_t> alert_counter(const std::array<int16_t, 3>& alert_raise, uint8_t difficulty,
                                             uint8_t kind) {
    if (difficulty < 1 || difficulty > 3) return morvek_assets::fail("Invalid Morvek 2 alert difficulty");
    const uint32_t v = uint16_t(alert_raise[difficulty - 1]);
    if (kind == 1) return morvek_assets::wrap::to_i16(v >> 1);
    if (kind == 2) return morvek_assets::wrap::to_i16(v * 3 >> 2);
    return alert_raise[difficulty - 1];
}

}  // namespace morvek_core::morvek2::world
