/*
 * Ages a status cloud: the first update emits a smoke effect picked from its collider's flags,
 * later ones widen that collider, and the update after age 80 reports the end.
 */
#include "core/morvek2/items/cloud.h"

#include "assets/wrap.h"
#include "core/morvek2/world/item_effects.h"

namespace morvek_core::morvek2::items::cloud {

namespace w = morvek_assets::wrap;
using morvek_assets::Result;

namespace {
constexpr int32_t kCloudLife = 80;
constexpr int32_t kGrowthFrom = 33;
constexpr int32_t kGrowthTo = 64;
constexpr int32_t kGrowth = 64;
constexpr int16_t kCloudHeight = 4000;
constexpr uint16_t kKindBits = 0x003F;

// The dispersing smoke of a collider's kind code.
uint8_t smoke_kind(uint16_t flags) {
    // Only the low six bits count, so flags of 0x4A mask to 0x0A and give smoke 2.
    switch (flags & kKindBits) {
        case 0x0A: return 2;
        case 0x1C: return 1;
        default: return 0;
    }
}
}  // namespace

Result<bool> Cloud::advance(size_t model, collision::Collision& collision, world::items::ItemEffects& effects,
                            random::Random& random) {
    age = w::add32(age, 1);
    const int32_t n = age;
    // Comes before the collider lookup, so the closing update needs no collider.
    if (n > kCloudLife) return false;
    collision::Slot* own = collision.get_mut(model);
    if (own == nullptr) return morvek_assets::fail("Missing Morvek 2 status-cloud collider");
    if (n == 1)
        MORVEK_TRY(effects.emit(world::items::effect::DispersingSmoke{smoke_kind(own->flags), position, direction},
                                random));
    if (n >= kGrowthFrom && n <= kGrowthTo) {
        // Width runs from 64 * 33 = 2112 to 64 * 64 = 4096, then stays there.
        const int16_t width = w::to_i16(w::mul32(kGrowth, n));
        own->size = {width, kCloudHeight, width};
    }
    return true;
}

}  // namespace morvek_core::morvek2::items::cloud
