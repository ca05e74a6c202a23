/*
 * Runs a bomb whose age picks its behaviour: at 0 it is handed to bomb::fly(), and any other age
 * is the gas cloud. The update that bursts sets age to 1, so the cloud starts on the next one.
 * While it lasts, the cloud emits gas and resizes the collider slot of its own model. A submerged
 * bomb does neither, yet ages and expires alike.
 */
#include "core/morvek2/items/sleep_bomb.h"

#include <string>
#include <string_view>

#include "assets/wrap.h"
#include "core/morvek2/items/bomb.h"
#include "core/morvek2/items/placement.h"
#include "core/morvek2/world/item_effects.h"

namespace morvek_core::morvek2::items::sleep_bomb {

namespace w = morvek_assets::wrap;
using morvek_assets::fail;
using morvek_assets::Result;

namespace {
constexpr int32_t kGasLife = 95;  // gone when older at the start of an update
// Used as a mask, not a period: age & 15 equals 1 at ages 1, 17, 33, 49, 65 and 81, so gas comes
// every 16 updates.
constexpr int32_t kGasEvery = 15;
constexpr int32_t kGasAt = 1;
constexpr int32_t kWideFrom = 33;
constexpr int16_t kGasGrowth = 128;
constexpr int16_t kGasWidth = 4000;
constexpr uint16_t kRestingFlags = 0x5012;
constexpr uint16_t kPassThrough = 0x0200;
constexpr std::string_view kMissing = "Missing Morvek 2 sleep-bomb collider";
}  // namespace

Result<bool> SleepBomb::advance(size_t model, ItemContext& context, world::items::ItemEffects& effects,
                                random::Random& random) {
    if (age != 0) {
        // Burst.
        if (age > kGasLife) return false;
        if (!flight.submerged) {
            if ((age & kGasEvery) == kGasAt)
                MORVEK_TRY(effects.emit(world::items::effect::SleepGas{uint16_t(age), flight.position}, random));
            collision::Slot* own = context.collision.get_mut(model);
            if (own == nullptr) return fail(std::string(kMissing));
            // The cloud widens by 128 an update, reaching 2048 at age 16, and holds one width from
            // age 33.
            const int16_t width = age < kWideFrom ? w::mul16(kGasGrowth, w::to_i16(age)) : kGasWidth;
            own->size = {width, kGasWidth, width};
        }
        age = w::add32(age, 1);
        transform.translation = flight.position;
        MORVEK_TRY(show(context.models, model, transform));
        return true;
    }
    // Thrown.
    const bomb::Throw thrown =
        MORVEK_TRY(bomb::fly(flight, model, kRestingFlags, kMissing, context, effects, random));
    if (!thrown.alive) return false;
    if (thrown.burst) age = 1;
    // Touching anything solid, it drops straight down.
    if (const collision::Slot* own = context.collision.get(model)) {
        for (const size_t other : own->contacts) {
            if (other >= context.collision.slots.size()) continue;
            if ((context.collision.slots[other].flags & kPassThrough) == 0) {
                // velocity.y is left alone so that the fall goes on; one solid contact is enough.
                flight.velocity.x = flight.velocity.z = 0;
                flight.speed = 0;
                break;
            }
        }
    }
    transform.translation = flight.position;
    MORVEK_TRY(show(context.models, model, transform));
    return true;
}

}  // namespace morvek_core::morvek2::items::sleep_bomb
