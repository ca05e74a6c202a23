#include "core/morvek2/items/inventory.h"

#include "assets/codec_json.h"
#include "assets/format.h"

namespace morvek_core::morvek2::inventory {

using morvek_assets::fail;
using morvek_assets::format;

morvek_assets::Status Item::validate() const {
    if (number > kResurrection) return fail(format("Invalid Morvek 2 item byte {}", number));
    return {};
}

nlohmann::ordered_json Item::json_write() const { return morvek_assets::codec::Json(number); }

std::string Item::text() const { return format("Item({})", number); }

// The cycling itself comes with the inventory's operations; until then the
// selection stays.
void Inventory::select(bool) {}

// Not built yet: an empty stock, drawing nothing.
Inventory Inventory::for_actor(uint16_t, const morvek_assets::morvek2::loot::Loot&, random::Random&) { return {}; }

}  // namespace morvek_core::morvek2::inventory
