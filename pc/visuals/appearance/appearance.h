// A built body: its rig parts, their parents and the meshes drawn for them.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "assets/model/model.h"
#include "assets/result.h"
#include "pc/visuals/appearance/body.h"
#include "pc/visuals/models/meshes.h"

namespace morvek_core::game {
struct Game;
}
namespace morvek_pc::visuals::appearance::library {
class Library;
}

namespace morvek_pc::visuals::appearance {

// The bodies of the loaded mission's characters that an asset export offers
// as player models, by name. Not in this build: none.
std::map<std::string, Body> exported(const morvek_core::game::Game& game);

struct Appearance {
    std::vector<morvek_assets::model::Part> parts;  // rig order
    std::vector<std::optional<size_t>> parents;     // positions in parts
    models::Meshes meshes;

    // The body a selection text names. Bodies are not built in this build:
    // no appearance, so the player's own model is drawn.
    static morvek_assets::Result<std::optional<Appearance>> build(
        const morvek_core::game::Game& game, const std::string& selection, const pack::Pack& pack,
        const pack::Pack& model_pack, const settings::Graphics& graphics, const library::Library* library);
};

}  // namespace morvek_pc::visuals::appearance
