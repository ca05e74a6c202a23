#include "core/morvek2/items/arrow.h"
#include "core/morvek2/items/pending_steps.h"

namespace morvek_core::morvek2::items::arrow {

morvek_assets::Result<bool> Arrow::advance(size_t, uint32_t, ItemContext&, world::items::ItemEffects&,
                                           random::Random&) {
    return step_not_built(variant_name);
}

}  // namespace morvek_core::morvek2::items::arrow
