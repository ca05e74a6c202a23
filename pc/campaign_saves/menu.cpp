#include "pc/campaign_saves/menu.h"

namespace morvek_pc::campaign_saves::menu {

morvek_assets::Status Manager::open(bool) {
    // The catalog and its dialog come with the campaign saves.
    return morvek_assets::fail("Campaign saves are not available in this build");
}

// Storing the index comes with the dialog; the choice is kept meanwhile.
morvek_assets::Status Manager::activate(uint64_t slot) {
    if (!catalog) return morvek_assets::fail("Campaign catalog unavailable");
    catalog->index.active = slot;
    return {};
}

}  // namespace morvek_pc::campaign_saves::menu
