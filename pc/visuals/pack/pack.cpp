#include "pc/visuals/pack/pack.h"

namespace morvek_pc::visuals::pack {

// Selections are not built from missions and models yet: each asks for
// nothing but what the disc has.
Selection Selection::mission(const morvek_assets::stage::MissionAssets&) {
    Selection selection;
    selection.players = true;
    return selection;
}

Selection Selection::from_models(const morvek_assets::texture::Vram&, std::span<const catalog::ModelSource>) {
    return Selection{};
}

Result<Pack> Pack::model_selection(const Selection&, std::span<const catalog::ModelSource>) { return Pack{}; }

morvek_assets::Status Pack::extend_models(Pack&, const morvek_assets::texture::Vram&,
                                          std::span<const catalog::ModelSource>) {
    return {};
}

Result<Pack> Pack::from_env(const morvek_assets::stage::MissionAssets& assets) {
    return configured(Selection::mission(assets));
}

Result<std::shared_ptr<const Pack>> Pack::bodies(const std::filesystem::path& folder) {
    if (folder.empty()) return std::make_shared<const Pack>();
    return morvek_assets::fail("This folder contains no player_models; export assets to create a template");
}

}  // namespace morvek_pc::visuals::pack
