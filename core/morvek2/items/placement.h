// What the placed items share: the point 512 ahead along a yaw, whether the
// surface a probe just found is water, and the scene update that ends most
// of their steps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "assets/morvek2/collision.h"
#include "assets/result.h"
#include "core/math/math.h"
#include "core/math/vector.h"
#include "core/morvek2/terrain.h"
#include "core/scene.h"

namespace morvek_core::morvek2::items {

// Adds ((-s) >> 3, 0, (-c) >> 3) of `yaw` to `point`.
void move_ahead(math::Vector3<int32_t>& point, int16_t yaw, const math::Math& math);
// The cursor names a surface with the water bit 0x200.
bool on_water(const morvek2::terrain::Cursor& cursor);
// The ground a fresh probe finds from `reach` above `at`, and whether it is
// water.
struct Footing {
    std::optional<int32_t> ground;
    bool water = false;
};
morvek_assets::Result<Footing> footing(const math::Vector3<int32_t>& at, int32_t reach,
                                       const morvek_assets::morvek2::collision::Collision& terrain,
                                       morvek2::terrain::Cursor& cursor);
// Scene model `model` takes `local`, its cached world matrix stale; "Missing
// Morvek 2 item model" for a model outside the list.
morvek_assets::Status show(scene::Models& models, size_t model, const math::Matrix& local);
// The identity rotation at `position`.
math::Matrix upright(const math::Vector3<int32_t>& position);

}  // namespace morvek_core::morvek2::items
