// The second game's lanterns and lamps as dynamic lights: its stage models
// carry no light of their own, so the shared lamp rules pick the models that
// give light (by name or by a texture they show), and every placement of
// such a model on the stage becomes one light source.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "assets/result.h"
#include "core/math/math.h"
#include "pc/lighting/light.h"
#include "pc/visuals/catalog.h"
#include "pc/visuals/lights.h"
#include "pc/visuals/models/meshes.h"
#include "pc/visuals/pack/pack.h"

namespace morvek_assets::morvek2::level {
struct Level;
}
namespace morvek_core::morvek2::environment {
struct Environment;
}
namespace morvek_pc::settings {
struct Graphics;
}

namespace morvek_pc::morvek2::native::render::lamps {

using morvek_assets::Result;
using visuals::lights::Emitters;

// The model identity of a stage prop, the level's object model `index` on
// map `map`: the key the lamp emitters know it by.
std::string prop_key(uint32_t map, size_t index);
// The model identity of map piece `index`.
std::string terrain_key(uint32_t map, size_t index);

// The artwork pack's selection for these models while packs are on; the
// empty pack otherwise.
Result<visuals::pack::Pack> pack(const morvek_assets::texture::Vram& vram,
                                 std::span<const visuals::catalog::ModelSource> sources,
                                 const settings::Graphics& graphics);

struct Prepared {
    visuals::models::Meshes meshes;  // prepared with the pack
    Emitters emitters;
};

// The pack, its lamp rules (or the built-in ones) and the emitters over the
// sources, then the meshes prepared with that pack; the sources are used up.
Result<Prepared> prepare(const morvek_assets::texture::Vram& vram,
                         std::vector<visuals::catalog::ModelSource> sources, const settings::Graphics& graphics);

// What the running world adds to the level's own placements: its scenery
// objects and the statics' rotation table.
struct Live {
    const morvek_core::morvek2::environment::Environment& environment;
};

// One light per placement of a model that gives light: the map pieces, the
// statics, then the live scenery objects (without a world, the level's
// kind-1 objects). An object whose model lies past the level's models is
// skipped; the statics' messages pass unchanged.
Result<std::vector<lighting::Source>> sources(const Emitters& emitters,
                                              const morvek_assets::morvek2::level::Level& level,
                                              const morvek_core::math::Math& math, const Live* live);

// The stage's lights under the built-in rules alone, without packs or a
// world.
Result<std::vector<lighting::Source>> defaults(const morvek_assets::morvek2::level::Level& level,
                                               const morvek_core::math::Math& math);

}  // namespace morvek_pc::morvek2::native::render::lamps
