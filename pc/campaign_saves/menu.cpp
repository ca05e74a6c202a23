#include "pc/campaign_saves/menu.h"

namespace morvek_pc::campaign_saves::menu {

morvek_assets::Status Manager::open(bool) {
    // The catalog and its dialog come with the campaign saves.
    return morvek_assets::fail("Campaign saves are not available in this build");
}

}  // namespace morvek_pc::campaign_saves::menu
