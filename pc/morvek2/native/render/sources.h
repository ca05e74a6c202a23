// The second game's model parts as the shared visual model set knows them:
// named "morvek2/{group}/{index}" so artwork packs and texture rules find
// them, prepared into render-ready meshes with or without a pack, recoloured
// through a stage's shading ramp, and the stage's static objects placed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "assets/model/model.h"
#include "assets/morvek2/level/shading.h"
#include "assets/result.h"
#include "assets/texture/vram.h"
#include "core/math/math.h"
#include "pc/render_mesh/vertex.h"
#include "pc/visuals/catalog.h"
#include "pc/visuals/models/meshes.h"

namespace morvek_assets::morvek2::level {
struct Level;
}
namespace morvek_core::morvek2::environment {
struct Environment;
}
namespace morvek_pc::settings {
struct Graphics;
}
namespace morvek_pc::visuals::pack {
struct Pack;
}

namespace morvek_pc::morvek2::native::render {

using morvek_assets::Result;
using morvek_assets::morvek2::level::shading::Shading;
using visuals::catalog::ModelSource;
using visuals::models::Meshes;

// One source per part in order; a hero's body part carries its slot in the
// second game's rig.
std::vector<ModelSource> sources(std::string_view group, std::span<const morvek_assets::model::Part> parts,
                                 uint8_t kind);

// Meshes of the sources against their texture memory, with the artwork
// pack's selection for them when the `asset_pack` setting is on.
Result<Meshes> prepare(const morvek_assets::texture::Vram& vram, std::vector<ModelSource> sources,
                       const settings::Graphics& graphics);
// The same with a pack the caller already holds.
Result<Meshes> prepare_pack(const morvek_assets::texture::Vram& vram, std::vector<ModelSource> sources,
                            const settings::Graphics& graphics, const visuals::pack::Pack& pack);
// `prepare` with every texture let go of its texture-memory region, for
// sets whose materials the renderer registers afresh.
Result<Meshes> build(const morvek_assets::texture::Vram& vram, std::vector<ModelSource> sources,
                     const settings::Graphics& graphics);

// The vertex's colour becomes the ramp entry its red channel selects, less
// `shift` steps; textured colours count 128 to full intensity, others 255.
void palette_color(render_mesh::Vertex& vertex, const Shading& shading, int32_t shift);

// A static object as drawn: its model among the level's object models, its
// position and its rotation.
struct StaticModel {
    const morvek_assets::model::Part* model = nullptr;
    morvek_core::math::Vector3<int32_t> position{};
    morvek_core::math::Rotation rotation = morvek_core::math::kIdentityRotation;
};

// Every static that shows a model, in order. With a rotation table (one
// x rotation per static) the table's entry replaces the first angle and the
// roll is 0. A model number past the level's models, or a table shorter than the
// statics, comes from a file: "Invalid Morvek 2 static model".
Result<std::vector<StaticModel>> static_models(const morvek_assets::morvek2::level::Level& level,
                                               const morvek_core::math::Math& math,
                                               std::optional<std::span<const int16_t>> rotations);

// The running world's rotation table of the statics: its environment's
// phase words, one a static in level order.
std::span<const int16_t> static_rotations(const morvek_core::morvek2::environment::Environment& environment);

}  // namespace morvek_pc::morvek2::native::render
