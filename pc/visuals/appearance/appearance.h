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
#include "core/math/math.h"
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

    // The custom body `name` of the appearance library `library`, fitted to
    // the character's rig. Not in this build: "Character appearance library
    // is not available".
    static morvek_assets::Result<Appearance> custom(std::string_view name, const pack::Pack& library,
                                                    std::span<const morvek_assets::model::Part> rig,
                                                    const settings::Graphics& graphics);
    // A body of fifteen prepared joints and their meshes. Not in this
    // build: "Character appearance library is not available".
    static morvek_assets::Result<Appearance> from_parts(models::Meshes meshes,
                                                        std::vector<morvek_assets::model::Part> joints);
};

// Each part's parent: the first part whose own number is its parent number;
// none for a negative or unknown parent number.
std::vector<std::optional<size_t>> parents(std::span<const morvek_assets::model::Part> parts);

// `matrix`, held in the frame of the `source` joint, carried into the frame
// of the `target` joint; rounded back to 4.12 and whole units.
morvek_core::math::Matrix relocate(const morvek_core::math::Matrix& matrix, const morvek_core::math::Matrix& source,
                                   const morvek_core::math::Matrix& target);

}  // namespace morvek_pc::visuals::appearance
