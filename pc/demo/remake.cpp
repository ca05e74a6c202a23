/*
 * Maps a feature and an update count to the held pad mask through fixed windows, keeping no state.
 * Grapple and water contact repeat each period, while the other scripted features play once.
 */
#include "pc/demo/remake.h"

namespace morvek_pc::demo::remake {

uint16_t buttons(Feature feature, uint64_t x, uint16_t seconds) {
    // A benchmark may give a clip no length; its period is then one pass.
    const uint64_t period = uint64_t{15} * seconds;
    // With 4 seconds the period is 60, so update 70 wraps to 10 and grapple presses again.
    const uint64_t at = period ? x % period : x;
    switch (feature) {
        case Feature::SnowTracks: return x < 45 ? 0x1000 : 0;
        case Feature::SeasonalFall:
            if (x >= 30 && x <= 39) return 0x1008;
            if (x >= 80 && x <= 89) return 0x1000;
            return x == 130 ? 0x0040 : 0;
        case Feature::Grapple: return at < 15 ? 0x0010 : 0;
        case Feature::WaterContact:
            if (at >= 20 && at <= 59) return 0x1000;
            return at == 85 ? 0x0040 : 0;
        case Feature::SnowScatter:
        case Feature::PuddleScatter:
            if (x >= 30 && x <= 59) return 0x1008;
            if (x >= 80 && x <= 104) return 0x1000;
            return x == 130 ? 0x0040 : 0;
        default: return 0;
    }
}

}  // namespace morvek_pc::demo::remake
