#include "core/morvek2/items/sleep_bomb.h"

#include "core/morvek2/items/pending_steps.h"

namespace morvek_core::morvek2::items::sleep_bomb {

morvek_assets::Result<bool> SleepBomb::advance(size_t, ItemContext&, world::items::ItemEffects&, random::Random&) {
    return step_not_built(variant_name);
}

}  // namespace morvek_core::morvek2::items::sleep_bomb
