// A built body: its rig parts, their parents and the meshes drawn for them.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/model/model.h"
#include "assets/result.h"
#include "assets/texture/vram.h"
#include "core/math/math.h"
#include "pc/visuals/appearance/body.h"
#include "pc/visuals/models/meshes.h"

namespace morvek_assets::stage {
struct MissionAssets;
}
namespace morvek_core::game {
struct Game;
}
namespace morvek_pc::visuals::appearance::library {
class Library;
}

namespace morvek_pc::visuals::appearance {

// The template documents of the mission's fifteen-part models, keyed by
// the model number in four hexadecimal digits; a model without a character
// row has no name and is left out.
std::map<std::string, Body> exported(const morvek_core::game::Game& game);

struct Appearance {
    std::vector<morvek_assets::model::Part> parts;  // rig order
    std::vector<std::optional<size_t>> parents;     // positions in parts
    models::Meshes meshes;

    // The body a selection text names: none for the empty text (the
    // player's own model), a library key, "disc:" and a mission model
    // number, or "pack:" and a body of the model folder. It reads only
    // the mission's assets.
    static morvek_assets::Result<std::optional<Appearance>> build(
        const morvek_assets::stage::MissionAssets& assets, const std::string& selection, const pack::Pack& pack,
        const pack::Pack& model_pack, const settings::Graphics& graphics, const library::Library* library);

    // The model folder's body under `identity`, its parts drawn from the
    // folder's files (pack features on whatever the settings say) against
    // `vram`, the image the caller's drawing samples.
    static morvek_assets::Result<Appearance> custom(std::string_view identity, const pack::Pack& folder,
                                                    const morvek_assets::texture::Vram& vram,
                                                    const settings::Graphics& graphics);
    // Parts and the meshes a caller built for them, once their hierarchy
    // holds together.
    static morvek_assets::Result<Appearance> from_parts(models::Meshes meshes,
                                                        std::vector<morvek_assets::model::Part> parts);
};

// Each part's parent: the first part whose own number is its parent number;
// none for a negative or unknown parent number.
std::vector<std::optional<size_t>> parents(std::span<const morvek_assets::model::Part> parts);

// `matrix`, held in the frame of the `source` joint, carried into the frame
// of the `target` joint; rounded back to 4.12 and whole units.
morvek_core::math::Matrix relocate(const morvek_core::math::Matrix& matrix, const morvek_core::math::Matrix& source,
                                   const morvek_core::math::Matrix& target);

}  // namespace morvek_pc::visuals::appearance
