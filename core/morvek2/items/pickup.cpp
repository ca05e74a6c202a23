/*
 * Settles the item through its flight, feeding the last falling flag back in; success keeps the
 * item.
 */
#include "core/morvek2/items/pickup.h"

namespace morvek_core::morvek2::items::pickup {

morvek_assets::Result<bool> Pickup::advance(size_t model, ItemContext& context) {
    falling = MORVEK_TRY(flight.settle(falling, model, transform, context));
    return true;
}

}  // namespace morvek_core::morvek2::items::pickup
