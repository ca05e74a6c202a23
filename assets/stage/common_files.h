// What every mission loads from the game's common files, a disc stage and a
// tile mission alike.
#pragma once

#include <vector>

#include "assets/asset_reader.h"
#include "assets/result.h"
#include "assets/stage/mission_assets.h"
#include "assets/texture/vram.h"

namespace morvek_assets::stage {

// The 62 pictures of IMAGE/IMAGES.ARC uploaded one by one.
Result<std::vector<texture::Image>> upload_common_images(const AssetReader& game, texture::Vram& vram);
// The item models of IMAGE/MODELS.ARC (entries 22 to 24 are no models).
Result<NumberedModels> read_item_models(const AssetReader& game);

}  // namespace morvek_assets::stage
