// Two sprites of one item drawn at once (the napalm flame's outer and inner
// blob), seen from one place.
#pragma once

#include <cstddef>

#include "assets/result.h"
#include "core/items/items.h"

namespace morvek_core::items {

// Items::draw_sprite() of one source through two sprite models in turn, the
// view position worked out once.
morvek_assets::Status draw_sprites(Items& items, size_t source, size_t first, const SpriteLook& first_look,
                                   size_t second, const SpriteLook& second_look, actor::Context& ctx);

}  // namespace morvek_core::items
