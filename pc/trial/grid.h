// The tile-mission editor's map: 32 × 32 cells drawn by terrain kind with
// their textures, heights and ornament markers, the grid, the characters,
// the selected patrol route and the cursor.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "assets/trial/mission.h"
#include "pc/renderer/overlay.h"

struct ImDrawList;
struct ImFont;

namespace morvek_assets::trial {
struct Theme;
struct Tile;
}  // namespace morvek_assets::trial

namespace morvek_pc::trial::grid {

inline constexpr int kCells = 32;
// The side of the map in points for a column and the height left below it.
float side(float column_width, float available_height);
// Height labels need cells at least this large.
inline constexpr float kLabelCell = 13.0f;

// A tile the running mission acts on: a plate or its launchers, a floor
// that gives way, a disguised cover (bits 12 and 13 of its word).
bool trap(const morvek_assets::trial::Tile& tile);
// "W" for a wall, the height in metres of a ledge or ramp; empty for the
// other kinds.
const char* height_label(uint16_t kind);

struct View {
    const morvek_assets::trial::mission::Mission* mission = nullptr;
    const morvek_assets::trial::Theme* theme = nullptr;
    // Per tile: the GUI texture of its picture, when registered and shown.
    std::vector<void*> textures;
    std::optional<size_t> route;  // the character whose patrol is drawn
    size_t objectives = 2;        // the fixed characters
    morvek_assets::trial::mission::Point cursor;
};

// The map with its top-left corner at (x, y) and the given side.
void draw(ImDrawList& list, ImFont* font, float x, float y, float side, const View& view);

}  // namespace morvek_pc::trial::grid
