// The scene model of an item slot, checked against the scene.
#pragma once

#include <cstddef>

#include "assets/result.h"
#include "core/scene.h"

namespace morvek_core::items {

inline morvek_assets::Result<scene::Model*> slot_model(scene::Scene& scene, size_t index) {
    if (index >= scene.models.size()) return morvek_assets::fail("Missing coordinate");
    return &scene.models[index];
}

}  // namespace morvek_core::items
