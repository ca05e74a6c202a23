#include "pc/visuals/pack/pack.h"

namespace morvek_pc::visuals::pack {

// Packs are not read in this build: every selection is met by the disc's
// own artwork.
Selection Selection::mission(const morvek_assets::stage::MissionAssets&) {
    Selection selection;
    selection.players = true;
    return selection;
}

Result<Pack> Pack::configured(const Selection&) { return Pack{}; }

Result<Pack> Pack::load_selected(const std::filesystem::path&, const std::optional<Selection>&) { return Pack{}; }

}  // namespace morvek_pc::visuals::pack
