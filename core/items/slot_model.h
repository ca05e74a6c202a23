// The scene model of an item slot, checked against the scene.
#pragma once

#include <cstddef>

#include "assets/result.h"
#include "core/scene.h"

namespace morvek_core::items {

// The failure for a slot number past the table, built out of line: the
// check sits on the path of every routine.
[[gnu::cold]] morvek_assets::Error slot_outside(size_t slot);

inline morvek_assets::Result<scene::Model*> slot_model(scene::Scene& scene, size_t index) {
    if (index >= scene.models.size()) return morvek_assets::fail("Missing coordinate");
    return &scene.models[index];
}

// The same to read: through the list's const view, so that the model keeps
// its change stamp.
inline morvek_assets::Result<const scene::Model*> slot_model_read(const scene::Scene& scene, size_t index) {
    if (index >= scene.models.size()) return morvek_assets::fail("Missing coordinate");
    return &scene.models[index];
}

}  // namespace morvek_core::items
