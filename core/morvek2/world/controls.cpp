/*
 * Bounds-checks the stealth kill held in the control state and turns gameplay events and item
 * steps into HUD changes. `check_stealth` runs `validate` first because it uses the hero and style
 * as table indices; the other two methods need no prior call.
 */
#include "core/morvek2/world/controls.h"

#include "core/morvek2/actor.h"

namespace morvek_core::morvek2::world::controls {

namespace stealth_table = morvek_assets::morvek2::registry::stealth;

morvek_assets::Status Controls::validate() const {
    if (stealth && (stealth->playback.hero >= stealth_table::kHeroes || stealth->playback.style >= stealth_table::kStyles))
        return morvek_assets::fail("Invalid Morvek 2 controls");
    return {};
}

morvek_assets::Status Controls::check_stealth(const stealth_table::Table& table) const {
    MORVEK_TRY(validate());
    // A `next` equal to the list's size passes: with 4 events, 4 is accepted and 5 fails.
    if (stealth && stealth->playback.next > table[stealth->playback.hero][stealth->playback.style].size())
        return morvek_assets::fail("Invalid Morvek 2 controls");
    return {};
}

void Controls::observe(size_t index, const actor::Actor& actor, const Event& event) {
    if (std::holds_alternative<event::ShowHealth>(event))
        hud.show_health(index, actor.kind);
    else if (const auto* pickup = std::get_if<event::Pickup>(&event))
        hud.pickup(pickup->item);
}

void Controls::select_item(inventory::Inventory& inventory, bool backward, bool through_hud) {
    if (through_hud)
        hud.select(inventory, backward);
    else
        inventory.select(backward);
}

}  // namespace morvek_core::morvek2::world::controls
