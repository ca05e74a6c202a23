// The tile-mission editor's choice boxes and tile palette: the objective
// and theme boxes, the character kinds a theme offers, and each tile's
// palette picture taken from the theme's video memory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/trial/mission.h"
#include "pc/renderer/overlay.h"

struct ImGuiContext;

namespace morvek_assets::trial {
struct Tables;
struct Theme;
}  // namespace morvek_assets::trial

namespace morvek_pc::trial {

namespace menu {

// Combo boxes whose closed text is the value's label; choosing an entry
// stores it. Each returns whether the value changed this frame.
bool objective_box(ImGuiContext& context, morvek_assets::trial::mission::Objective& objective);
// `theme` is at most 11.
bool theme_box(ImGuiContext& context, uint64_t& theme);
// The kinds a new character of the theme may take, in the theme's list
// order: every kind above 6 but the herb.
std::vector<int16_t> character_kinds(const morvek_assets::trial::Tables& tables, uint64_t theme);

}  // namespace menu

namespace palette {

// A tile's picture from its first face texture (none for a tile without
// one, such as an ornament, or past the tiles).
std::optional<renderer::overlay::Image> pixels(const morvek_assets::trial::Theme& theme, size_t tile);
// The picture of the theme's image record `number`, nearest sampled, with
// colour word 0 transparent; none past the records.
std::optional<renderer::overlay::Image> record_pixels(const morvek_assets::trial::Theme& theme, size_t number);
// The GUI image name of a tile, and the one id it is registered under.
std::string image_name(size_t tile);
renderer::overlay::TextureId texture_id(size_t tile);
// The id of any GUI image name: stable across frames and runs.
renderer::overlay::TextureId texture_id(std::string_view name);
// Every tile's picture set in the frame's changes, in tile order; a tile
// without a picture gets none.
std::vector<std::optional<renderer::overlay::TextureId>> register_images(
    const morvek_assets::trial::Theme& theme, renderer::overlay::TextureChanges& changes);
// The tile numbers of a layer, in tile order.
std::vector<uint8_t> tiles(const morvek_assets::trial::Theme& theme, bool ornament_layer);

}  // namespace palette

}  // namespace morvek_pc::trial
