// The sky behind a second-game stage: its layers and backdrop described to
// the artwork pack and the lamp emitters, and drawn every frame around the
// camera, the layers following it so the sky never comes nearer.
#pragma once

#include <cstdint>
#include <vector>

#include "assets/morvek2/level/background.h"
#include "assets/morvek2/level/shading.h"
#include "core/math/math.h"
#include "pc/render_effects/geometry.h"
#include "pc/visuals/catalog.h"
#include "pc/visuals/models/meshes.h"

namespace morvek_assets::morvek2::level {
struct Level;
}

namespace morvek_pc::morvek2::native::render::background {

// The backdrop is drawn this many times its size.
inline constexpr int32_t kBackdropScale = 1024;

// "map{}/sky{}" for each layer, then "map{}/background" for the backdrop.
std::vector<visuals::catalog::ModelSource> sources(const morvek_assets::morvek2::level::Level& level);

// One geometry per layer, then one for the backdrop when there is one.
std::vector<render_effects::Geometry> geometry(const morvek_assets::morvek2::level::background::Background& background,
                                               const morvek_assets::morvek2::level::shading::Shading& shading,
                                               const visuals::models::Meshes& meshes,
                                               const morvek_core::math::Matrix& camera,
                                               const morvek_core::math::Math& math, uint64_t tick);

}  // namespace morvek_pc::morvek2::native::render::background
