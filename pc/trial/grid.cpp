/*
 * Draws a mission as a flat map seen from above, into an ImGui draw list. `draw` goes from back to
 * front: cells with their ornaments, grid lines, characters, the selected route and the cursor.
 * That order decides what covers what. Positions are worked out in cells and turned into pixels by
 * one helper, and nothing is kept between calls.
 */
#include "pc/trial/grid.h"

#include <imgui.h>

#include <algorithm>
#include <string>

#include "assets/trial/theme.h"

namespace morvek_pc::trial::grid {

namespace {

constexpr ImU32 kEmpty = IM_COL32(0, 0, 0, 255);
constexpr ImU32 kWall = IM_COL32(70, 70, 85, 255);
constexpr ImU32 kPit = IM_COL32(12, 12, 18, 255);
constexpr ImU32 kWater = IM_COL32(40, 85, 145, 255);
constexpr ImU32 kFloor = IM_COL32(90, 110, 80, 255);
// Multiplied into each tile picture, which brings it to 180/255, about 71 percent of its
// brightness.
constexpr ImU32 kTint = IM_COL32(180, 180, 180, 255);
constexpr ImU32 kTrap = IM_COL32(255, 165, 0, 255);
constexpr ImU32 kOrnament = IM_COL32(144, 238, 144, 255);
constexpr ImU32 kGrid = IM_COL32(0, 0, 0, 90);
constexpr ImU32 kDisc = IM_COL32(0, 0, 0, 230);
constexpr ImU32 kPlayer = IM_COL32(173, 216, 230, 255);
constexpr ImU32 kGold = IM_COL32(255, 215, 0, 255);
constexpr ImU32 kOther = IM_COL32(255, 128, 128, 255);
constexpr ImU32 kYellow = IM_COL32(255, 255, 0, 255);
constexpr ImU32 kWhite = IM_COL32(255, 255, 255, 255);

// Compared with `Tile::kind()`; a ground tile of another kind is filled with the floor colour.
constexpr uint16_t kWallKind = 8, kPitKind = 9, kWaterKind = 10;

// Measures the text at the size it is drawn in, without wrapping, and moves it back by half: a 12
// by 14 text centred on (100, 100) starts at (94, 93). A null font means the GUI's current one.
void centred(ImDrawList& list, ImFont* font, float size, ImVec2 centre, ImU32 colour, const char* text) {
    if (!font) font = ImGui::GetFont();
    const ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0, text);
    list.AddText(font, size, ImVec2(centre.x - extent.x / 2, centre.y - extent.y / 2), colour, text);
}

// A quarter turn clockwise per step, from pointing up.
ImVec2 direction(uint8_t turns) {
    // The mask keeps any input within the four cases. Screen y grows downwards, so up is -1.
    switch (turns & 3) {
        case 0: return ImVec2(0, -1);
        case 1: return ImVec2(1, 0);
        case 2: return ImVec2(0, 1);
        default: return ImVec2(-1, 0);
    }
}

}  // namespace

// Keeps 40 pixels of the height free: 600 wide and 500 high gives 460. The minimum of 160 wins
// over the space given, so a height of 150 still gives 160.
float side(float column_width, float available_height) {
    return std::max(160.0f, std::min(column_width, available_height - 40.0f));
}

// Either of the two bits is enough.
bool trap(const morvek_assets::trial::Tile& tile) { return (tile.flags & 0x3000) != 0; }

// Kinds past the table get the empty string and never null, so `draw` can test the first character
// directly.
const char* height_label(uint16_t kind) {
    static const char* const kLabels[] = {"", "", "1", "2", "3", "4", "1", "2", "W"};
    return kind < std::size(kLabels) ? kLabels[kind] : "";
}

void draw(ImDrawList& list, ImFont* font, float x0, float y0, float side, const View& view) {
    if (!view.mission || !view.theme) return;
    const auto& mission = *view.mission;
    const auto& theme = *view.theme;
    const float c = side / kCells;
    auto corner = [&](float cx, float cz) { return ImVec2(x0 + cx * c, y0 + cz * c); };
    // Cells.
    for (int z = 0; z < kCells; ++z)
        for (int x = 0; x < kCells; ++x) {
            const size_t index = size_t(z * kCells + x);
            // Cells are stored row by row. A map shorter than the grid leaves its missing cells
            // unpainted.
            if (index >= mission.map.size()) continue;
            const auto& cell = mission.map[index];
            const ImVec2 a = corner(float(x), float(z)), b = corner(float(x + 1), float(z + 1));
            const ImVec2 centre((a.x + b.x) / 2, (a.y + b.y) / 2);
            // A byte the theme has no tile for gives null: the cell stays black, without picture
            // or label.
            const morvek_assets::trial::Tile* ground = theme.tile(cell.ground);
            ImU32 fill = kEmpty;
            if (ground) {
                const uint16_t kind = ground->kind();
                fill = kind == kWallKind ? kWall : kind == kPitKind ? kPit : kind == kWaterKind ? kWater : kFloor;
            }
            list.AddRectFilled(a, b, fill);
            if (ground) {
                // The picture turned with the cell.
                const size_t tile = cell.ground & 0x3F;
                if (tile < view.textures.size() && view.textures[tile]) {
                    const ImVec2 uv[4] = {ImVec2(0, 0), ImVec2(1, 0), ImVec2(1, 1), ImVec2(0, 1)};
                    const int q = cell.ground >> 6;
                    // The low six bits choose the tile and the top two its quarter turns: 0x45 is
                    // tile 5 turned once. With q = 1 the cell's top-left corner takes uv[3] and
                    // its top-right uv[0], so the picture's top-left moves to the right, a
                    // clockwise turn.
                    list.AddImageQuad(view.textures[tile], a, ImVec2(b.x, a.y), b, ImVec2(a.x, b.y), uv[(4 - q) % 4],
                                      uv[(5 - q) % 4], uv[(6 - q) % 4], uv[(7 - q) % 4], kTint);
                }
                const char* label = height_label(ground->kind());
                // Small cells get no label. Above that the text grows with the cell up to 14: a
                // cell of 20 gives 13.
                if (c >= kLabelCell && *label) centred(list, font, std::min(14.0f, 0.65f * c), centre, kWhite, label);
            }
            // 0xFF means no ornament and is tested first, since by its bits it would be tile 63
            // with three turns.
            if (cell.ornament != 0xFF)
                if (const morvek_assets::trial::Tile* ornament = theme.tile(cell.ornament)) {
                    const ImU32 colour = trap(*ornament) ? kTrap : kOrnament;
                    list.AddCircleFilled(centre, 0.28f * c, colour);
                    const ImVec2 d = direction(uint8_t(cell.ornament >> 6));
                    // The line ends at 0.45 of a cell, past the disc's 0.28, so the facing shows
                    // outside it without leaving the cell.
                    list.AddLine(centre, ImVec2(centre.x + d.x * 0.45f * c, centre.y + d.y * 0.45f * c), colour, 1.5f);
                }
        }
    // Grid.
    for (int i = 0; i <= kCells; ++i) {
        const float width = i % 4 == 0 ? 1.0f : 0.5f;
        list.AddLine(corner(float(i), 0), corner(float(i), float(kCells)), kGrid, width);
        list.AddLine(corner(0, float(i)), corner(float(kCells), float(i)), kGrid, width);
    }
    // Characters.
    for (size_t i = 0; i < mission.placements.size(); ++i) {
        const auto& p = mission.placements[i];
        // Skipped characters still use up their index, so the numbers match the rows of the
        // editor's character list.
        if (!p.point.valid()) continue;
        const ImVec2 centre = corner(p.point.x + 0.5f, p.point.z + 0.5f);
        list.AddCircleFilled(centre, 0.48f * c, kDisc);
        const std::string label = i == 0 ? "P" : std::to_string(i);
        const ImU32 colour = i == 0 ? kPlayer : i < view.objectives ? kGold : kOther;
        centred(list, font, std::min(17.0f, c), centre, colour, label.c_str());
    }
    // The selected route.
    if (view.route && *view.route < mission.placements.size()) {
        const auto& route = mission.placements[*view.route].route;
        // Written as `j + 1 < size` because `size - 1` would wrap to a huge number for an empty
        // route. The last point is not joined to the first.
        for (size_t j = 0; j + 1 < route.size(); ++j)
            list.AddLine(corner(route[j].point.x + 0.5f, route[j].point.z + 0.5f),
                         corner(route[j + 1].point.x + 0.5f, route[j + 1].point.z + 0.5f), kGold, 2.0f);
        for (size_t j = 0; j < route.size(); ++j) {
            const ImVec2 centre = corner(route[j].point.x + 0.5f, route[j].point.z + 0.5f);
            list.AddCircle(centre, 0.4f * c, kYellow, 0, 1.0f);
            if (route[j].wait != 0) {
                // The number is the waypoint's index, not its wait: a third waypoint that waits is
                // marked "w2".
                const std::string label = "w" + std::to_string(j);
                centred(list, font, 10.0f, centre, kYellow, label.c_str());
            }
        }
    }
    // Cursor.
    list.AddRect(corner(view.cursor.x, view.cursor.z), corner(view.cursor.x + 1.0f, view.cursor.z + 1.0f), kWhite, 0,
                 0, 2.0f);
}

}  // namespace morvek_pc::trial::grid
