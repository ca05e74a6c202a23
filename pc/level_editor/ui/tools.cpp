// The tile map's tools applied to a cell, the sampler, and the rectangular
// area's copy, fill and region event. Every change goes through the
// tile-mission editing rules, and a refusal is left in the status line.
#include <imgui.h>

#include <string>

#include "assets/format.h"
#include "assets/trial/editing.h"
#include "pc/level_editor/editor.h"

namespace morvek_pc::level_editor {

namespace editing = morvek_assets::trial::editing;
using morvek_assets::fail;
using morvek_assets::format;

namespace {

// Shared by copying, filling and making a region, which all need an area marked with tool 4.
constexpr const char* kNoArea = "Drag an area first";

}  // namespace

// Applies the active tool to one map cell: 0 selects or moves, 1 paints, 2 erases, 3 adds a patrol
// step, 4 marks an area and 5 pastes the stamp. Other numbers do nothing.
void Editor::use_cell(int16_t x, int16_t y) {
    // Set even when editing is locked or no theme is loaded, because sample_cell() reads it.
    hover_cell = {x, y};
    if (!unlocked || !theme) return;
    // Taken before the tool changes anything. This method makes no commit, unlike fill_area(),
    // which encloses its own change.
    snapshot();
    auto& mission = project.mission;
    switch (tool) {
        case 0:
            if (tab == 2) {
                if (selected_scenery && *selected_scenery < project.scenery.size()) {
                    const int32_t h = theme->height(mission, x, y, false);
                    // A cell is 2000 units wide and rows run towards negative Z, so the entry goes
                    // to the cell's centre. Cell (3, 2) gives X 7000 and Z -5000.
                    project.scenery[*selected_scenery].position = {int32_t(x) * 2000 + 1000, h * 1000,
                                                                   -int32_t(y) * 2000 - 1000};
                }
                return;
            }
            // A character already standing on the cell is selected, the first in the list if there
            // are several. Only a cell without one moves the selected character there.
            for (size_t i = 0; i < mission.placements.size(); ++i)
                if (mission.placements[i].point == morvek_assets::trial::mission::Point{x, y}) {
                    selected_actor = i;
                    tab = 1;
                    return;
                }
            if (const auto moved = editing::move_actor(mission, *theme, selected_actor, x, y); !moved.ok())
                status = moved.error();
            return;
        case 1:
        case 2: {
            // Erasing is painting with the empty-cell byte, so both tools obey the same rules. A
            // tile that lacks the chosen facing yields no byte, and the whole stroke is refused.
            const std::optional<uint8_t> painted_byte =
                tool == 1 ? editing::tile_byte(tile, rotation) : std::optional<uint8_t>(editing::kEmptyCell);
            if (!painted_byte) {
                status = editing::kNoFourthFacing;
                return;
            }
            const uint8_t value = *painted_byte;
            // A brush of 3 gives an offset of 1 and covers one cell on each side. A brush of 2
            // gives 0, so even sizes reach further right and down than left and up.
            const int16_t o = int16_t((brush - 1) / 2);
            std::string refused;
            for (int16_t row = int16_t(y - o); row < y - o + brush; ++row)
                for (int16_t column = int16_t(x - o); column < x - o + brush; ++column) {
                    // The part of a brush that hangs over the map's edge is skipped without a
                    // message.
                    if (column < 0 || column >= building::kMapSide || row < 0 || row >= building::kMapSide) continue;
                    if (const auto painted = editing::paint(mission, *theme, column, row, !ground_layer, value);
                        !painted.ok())
                        refused = painted.error();
                }
            // Refused cells do not stop the others from being painted. If several were refused,
            // the last reason is the one shown.
            if (!refused.empty()) status = std::move(refused);
            return;
        }
        case 3: {
            const morvek_assets::trial::mission::Waypoint step{{x, y}, new_facing, new_wait};
            if (const auto added = editing::patrol(mission, *theme, selected_actor, step); !added.ok())
                status = added.error();
            return;
        }
        case 4:
            // The first cell sets both corners and later ones move the second corner, so the area
            // stretches with the drag. Frame::actions() starts a new area at each press.
            if (area)
                area->second = {x, y};
            else
                area = std::pair{Cell{x, y}, Cell{x, y}};
            return;
        case 5:
            if (!stamp) {
                status = "Copy a terrain area first";
                return;
            }
            if (const auto pasted = stamp->paste(mission, *theme, x, y); !pasted.ok()) status = pasted.error();
            return;
        default: return;
    }
}

void Editor::sample_cell() {
    const auto* cell = project.mission.cell(hover_cell.first, hover_cell.second);
    if (!cell) return;
    const uint8_t byte = ground_layer ? cell->ground : cell->ornament;
    // Sampling an empty cell picks up the eraser, so the next stroke repeats what was sampled.
    if (byte == editing::kEmptyCell) {
        tool = 2;
    } else {
        // The low six bits are the tile and the top two its rotation. A byte of 0x85 gives tile 5
        // with rotation 2; map_view() splits it the same way.
        tile = uint8_t(byte & 0x3F);
        rotation = uint8_t(byte >> 6);
        tool = 1;
    }
    tab = 0;
}

void Editor::copy_area(ImGuiContext& context) {
    if (!area) {
        status = kNoArea;
        return;
    }
    auto copied = building::Stamp::copy(project.mission, {area->first.first, area->first.second},
                                        {area->second.first, area->second.second});
    if (!copied.ok()) {
        status = copied.error();
        return;
    }
    building::Stamp made = std::move(copied).value();
    // Written before the stamp is moved from at the end, while its width and height can still be
    // read.
    status = format("Copied {} × {} cells · Ctrl+V to place · R rotates", made.width, made.height);
    // Nothing is copied when the text cannot be made.
    if (const auto text = made.clipboard_text(); text.ok()) {
        // The clipboard belongs to ImGui's current context, so the caller's context is made
        // current for the call and the former one put back.
        ImGuiContext* const before = ImGui::GetCurrentContext();
        ImGui::SetCurrentContext(&context);
        ImGui::SetClipboardText(text.value().c_str());
        ImGui::SetCurrentContext(before);
    }
    // The stamp is kept even when its clipboard text could not be made, so pasting with tool 5
    // still works.
    stamp = std::move(made);
}

void Editor::turn_stamp() {
    if (!stamp) return;
    if (const auto turned = stamp->rotate(); !turned.ok())
        status = turned.error();
    else if (turned.value())
        status = building::kUnturnedTile;
}

// Paints the marked rectangle completely or not at all. The caller gets the reason for a refusal
// as the returned status.
morvek_assets::Status Editor::fill_area() {
    if (!area) return fail(kNoArea);
    if (!theme) return fail("Load a terrain theme first");
    const auto [x0, y0, x1, y1] =
        building::bounds({area->first.first, area->first.second}, {area->second.first, area->second.second});
    // Painting goes into a copy, so a refusal in the middle leaves the real mission untouched. The
    // brush in use_cell() differs: it keeps the cells that succeeded.
    auto filled = project.mission;
    const std::optional<uint8_t> byte = editing::tile_byte(tile, rotation);
    if (!byte) return fail(std::string(editing::kNoFourthFacing));
    const uint8_t value = *byte;
    for (int16_t y = y0; y <= y1; ++y)
        for (int16_t x = x0; x <= x1; ++x)
            if (auto painted = editing::paint(filled, *theme, x, y, !ground_layer, value); !painted.ok())
                return painted;
    // Reached when every cell was accepted, so a refused fill adds no undo step.
    snapshot();
    project.mission = std::move(filled);
    commit();
    return {};
}

morvek_assets::Status Editor::region_from_area() {
    if (!area) return fail(kNoArea);
    if (project.events.size() >= project.limits.events)
        return fail(format("Event limit reached ({})", project.limits.events));
    const auto [x0, y0, x1, y1] =
        building::bounds({area->first.first, area->first.second}, {area->second.first, area->second.second});
    // The height of the rectangle's first corner cell stands for the whole region, however uneven
    // the ground is. Without a theme it is 0.
    const int32_t h = theme ? theme->height(project.mission, x0, y0, false) : 0;
    project::Event event = project::Event::defaults();
    event.name = "Selected region";
    // The far edges take one cell more because the bounds are inclusive, and Z swaps its ends
    // because rows run negative. Columns 2 to 4 and rows 1 to 3 give X 4000 to 10000 and Z -8000
    // to -2000. With Y pointing down, the box reaches 8000 units above the ground and 2000 below.
    event.trigger = project::triggers::Enter{{int32_t(x0) * 2000, h * 1000 - 8000, -(int32_t(y1) + 1) * 2000},
                                            {(int32_t(x1) + 1) * 2000, h * 1000 + 2000, -int32_t(y0) * 2000}};
    snapshot();
    project.events.push_back(std::move(event));
    selected_event = project.events.size() - 1;
    commit();
    tab = 3;
    return {};
}

}  // namespace morvek_pc::level_editor
