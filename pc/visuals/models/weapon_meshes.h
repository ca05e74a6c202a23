// The meshes of a weapon model imported from the second game, built against
// its own texture memory and let go of it.
#pragma once

#include <span>

#include "assets/result.h"
#include "pc/visuals/models/meshes.h"

namespace morvek_assets::weapon {
struct ImportedModel;
}

namespace morvek_pc::visuals::models {

// One mesh for the weapon's geometry whatever the rules say, its materials
// detached from the weapon's texture memory; the pack's images over them
// when artwork packs are on. The pack's or the build's message on failure.
Result<Meshes> weapon_meshes(const morvek_assets::weapon::ImportedModel& weapon,
                             std::span<const morvek_assets::model::Geometry> geometry,
                             const settings::Graphics& graphics);

}  // namespace morvek_pc::visuals::models
