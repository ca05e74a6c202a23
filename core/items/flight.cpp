#include "core/items/flight.h"

namespace morvek_core::items::flight {

morvek_assets::Status Arc::validate() const {
    if (total == 0) return morvek_assets::fail("Item flight arc has no steps");
    return {};
}

}  // namespace morvek_core::items::flight
