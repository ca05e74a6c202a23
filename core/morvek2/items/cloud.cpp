#include "core/morvek2/items/cloud.h"

#include "core/morvek2/items/pending_steps.h"

namespace morvek_core::morvek2::items::cloud {

morvek_assets::Result<bool> Cloud::advance(size_t, collision::Collision&, world::items::ItemEffects&,
                                           random::Random&) {
    return step_not_built(variant_name);
}

}  // namespace morvek_core::morvek2::items::cloud
