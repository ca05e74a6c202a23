// The render-ready model set of a mission: the refined or replaced meshes
// the stage and character builders draw in place of the disc's faces, with
// the player's chosen appearance on top. The set built here holds no
// meshes of its own, so every visit answers that it drew nothing and the
// builders convert the disc faces themselves.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assets/result.h"
#include "pc/render_mesh/model_set.h"
#include "pc/visuals/models/material.h"

namespace morvek_assets::stage {
struct MissionAssets;
}
namespace morvek_core::game {
struct Game;
}
namespace morvek_pc::settings {
struct Graphics;
}
namespace morvek_pc::visuals::pack {
struct Pack;
}
namespace morvek_pc::visuals::appearance::library {
class Library;
}

namespace morvek_pc::visuals::models {

using morvek_assets::Result;

// Registers one material with a renderer and gives its slot.
using Bind = std::function<uint32_t(const Material& material)>;

class Models final : public render_mesh::ModelSet {
public:
    // The mission's set from its assets, the artwork pack applied to it and
    // the graphics settings.
    static Result<Models> build(const morvek_assets::stage::MissionAssets& assets, const pack::Pack& pack,
                                const settings::Graphics& graphics);
    // The set with the player's chosen body (`player_model`, empty for the
    // hero's own) in place of the player's model.
    static Result<Models> with_player(Models models, const morvek_core::game::Game& game,
                                      const std::string& player_model, const pack::Pack& pack,
                                      const pack::Pack& model_pack, const settings::Graphics& graphics,
                                      const appearance::library::Library* library);

    // Hands every material of the set to `bind` once, in the set's order,
    // and keeps the slots for drawing.
    void bind(const Bind& bind);

    bool visit_deformed(render_mesh::Geometries geometries, const morvek_core::math::Matrix& matrix, bool fog,
                        uint32_t required, bool caster, std::vector<render_mesh::Vertex>& out) const override;
    bool visit_part(const interpolation::Part& key, render_mesh::Geometries geometries,
                    const morvek_core::math::Matrix& matrix, bool fog, uint32_t required, bool caster,
                    std::vector<render_mesh::Vertex>& out) const override;
    bool append_indexed(const interpolation::Part& key, render_mesh::Geometries geometries,
                        const morvek_core::math::Matrix& matrix, render_mesh::Indexed& out) const override;
    std::shared_ptr<const posing::Token> skinning_source() const override;
};

}  // namespace morvek_pc::visuals::models
