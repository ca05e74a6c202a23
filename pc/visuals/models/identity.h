// The geometry identity of a model part: the address of the first element
// of its geometry list, which the mission's shared assets keep in place for
// as long as they are loaded. The model set, the builders that offer it a
// part and the secondary-motion poses all key a part's meshes and side
// tables by it. An empty list has no address, and no empty list is ever
// given a mesh, so the null identity keys nothing.
#pragma once

#include <cstdint>
#include <span>

#include "assets/model/model.h"

namespace morvek_pc::visuals::models {

using Identity = std::uintptr_t;

inline Identity identity(std::span<const morvek_assets::model::Geometry> geometries) {
    return reinterpret_cast<Identity>(geometries.data());
}

}  // namespace morvek_pc::visuals::models
