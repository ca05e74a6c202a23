#include "pc/frontend/preparation.h"

namespace morvek_pc::frontend::preparation {

Result<Artwork> Artwork::load(const morvek_assets::AssetReader&, const morvek_assets::texture::Vram&,
                              std::span<const morvek_assets::texture::Image>, uint8_t) {
    return Artwork{};
}

Status Artwork::localized(const morvek_assets::AssetReader&, uint8_t) { return {}; }

}  // namespace morvek_pc::frontend::preparation
