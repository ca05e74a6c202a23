// The Terrain tab on a campaign map: one source surface at a time raised,
// sloped, cut or given other collision flags, stored as the project's
// terrain edits; the disc's footprint never changes.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <variant>

#include "assets/format.h"
#include "pc/level_editor/campaign/cache.h"
#include "pc/level_editor/editor.h"
#include "pc/level_editor/gui_context.h"
#include "pc/level_editor/ui/campaign_view.h"

namespace morvek_pc::level_editor {

namespace {

using morvek_assets::format;

using campaign_view::note;

// Edits one selected surface of a campaign map through a working copy. Each frame the copy starts
// from the stored edit, or from the disc's shape if there is none; the widgets change only the
// copy, and at the end it is compared with its starting state and stored if it differs. Heights
// are in centimetres and negative upward, while the fields show metres with up positive. The slope
// code sits in the top two attribute bits and is read differently for the two games, so all shape
// changes go through one pair of functions.
constexpr int32_t kHighest = -30000, kLowest = 30000, kStep = 50;
constexpr uint16_t kSlopeBits = 0xC000;
constexpr float kQuarterWidth = 42, kQuarterHeight = 28;

// The sign flips and the unit changes: 12.5 m becomes -1250. Rounding removes float noise, and
// clamping comes before the cast because an out-of-range or NaN value cannot be converted to
// int16_t.
int16_t to_centimetres(float metres) {
    const double v = std::round(double(metres) * -100.0);
    if (std::isnan(v)) return 0;
    return int16_t(std::clamp<double>(v, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

// A drag in metres over a height in centimetres, negative upward.
bool metre_drag(const char* id, int16_t& value, float range) {
    // A stored -1250 shows as 12.50 m. The value is written back only when the drag reports a
    // change, so a height outside the range stays as it is until someone edits it.
    float m = float(value) / -100.0f;
    if (!ImGui::DragFloat(id, &m, 0.1f, -range, range, "%.2f m", ImGuiSliderFlags_AlwaysClamp)) return false;
    value = to_centimetres(m);
    return true;
}

}  // namespace

// The same bits mean different shapes: 0x8000 gives code 2, which is a ramp along Z in the first
// game and along X in the second. A code the game does not use here, such as 1 in the second,
// counts as flat.
uint8_t campaign_shape(uint16_t attributes, bool second_game) {
    const unsigned code = attributes >> 14;
    if (second_game) return code == 2 ? 1 : code == 3 ? 2 : 0;
    return code == 1 ? 1 : code == 2 ? 2 : 0;
}

void set_campaign_shape(morvek_assets::terrain::Node& node, uint8_t shape, bool second_game) {
    // The inverse of campaign_shape: shape 1 becomes code 1 in the first game and code 2, or
    // 0x8000, in the second. Shape must be 0 to 2, as a larger value could spill out of the two
    // bits.
    const uint16_t code = shape == 0 ? 0 : second_game ? uint16_t(shape + 1) : shape;
    node.attributes = uint16_t((node.attributes & ~kSlopeBits) | (code << 14));
    if (shape == 0) node.dy = 0;
}

void Editor::campaign_terrain(ImGuiContext& context) {
    const CurrentContext current(context);
    ImGui::TextUnformatted("Campaign terrain");
    ImGui::TextWrapped(
        "Click a floor or roof in either view. Edit its elevation, ramp or solid area. Visible terrain and collision "
        "move together; the source footprint stays fixed.");
    if (!selected_surface) {
        ImGui::TextUnformatted("Select a surface to begin.");
        return;
    }
    if (!campaign_cache || !project.campaign) return;
    const auto source = campaign_cache->nodes.find(*selected_surface);
    // A selection left over from another map may name a surface this cache does not hold.
    if (source == campaign_cache->nodes.end()) return;
    campaign::Campaign& map = *project.campaign;
    const bool second = std::holds_alternative<campaign::sources::Morvek2>(map.source);
    // The working copy.
    const auto entry = std::find_if(map.terrain.begin(), map.terrain.end(),
                                    [&](const campaign::Edit& e) { return e.key == *selected_surface; });
    const bool stored = entry != map.terrain.end();
    // A surface without an edit starts with node and original both equal to the disc's shape, so
    // an untouched one compares equal below and creates no entry.
    const campaign::Edit before = stored ? *entry : campaign::Edit{*selected_surface, source->second, source->second, true};
    campaign::Edit edit = before;
    auto& node = edit.node;
    const auto& original = edit.original;
    // a-b.
    ImGui::Separator();
    ImGui::Text("Surface %llu / %llu", static_cast<unsigned long long>(edit.key[0]),
                static_cast<unsigned long long>(edit.key[1]));
    note(format("Footprint: X {:.1}\xE2\x80\x93{:.1} m \xC2\xB7 Z {:.1}\xE2\x80\x93{:.1} m",
                original.x_min() / 100.0, original.x_max() / 100.0, original.z_min() / 100.0,
                original.z_max() / 100.0));
    // c.
    if (ImGui::BeginTable("campaign-terrain", 2)) {
        ImGui::TableSetupColumn("label", ImGuiTableColumnFlags_WidthFixed);
        ImGui::TableSetupColumn("value", ImGuiTableColumnFlags_WidthStretch);
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::TextUnformatted("Elevation");
        ImGui::TableNextColumn();
        ImGui::SetNextItemWidth(-FLT_MIN);
        metre_drag("##elevation", node.y, 300.0f);
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::TextUnformatted("Shape");
        ImGui::TableNextColumn();
        static constexpr const char* kShapes[] = {"Flat", "Ramp along X", "Ramp along Z"};
        const uint8_t shape = campaign_shape(node.attributes, second);
        ImGui::SetNextItemWidth(-FLT_MIN);
        if (ImGui::BeginCombo("##campaign-slope", kShapes[shape])) {
            for (uint8_t s = 0; s < 3; ++s)
                if (ImGui::Selectable(kShapes[s], s == shape)) set_campaign_shape(node, s, second);
            ImGui::EndCombo();
        }
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::TextUnformatted("Ramp rise");
        ImGui::TableNextColumn();
        // Reads the attributes again instead of using shape, so a ramp picked in the combo above
        // enables the rise in the same frame.
        ImGui::BeginDisabled(campaign_shape(node.attributes, second) == 0);
        ImGui::SetNextItemWidth(-FLT_MIN);
        metre_drag("##ramp-rise", node.dy, 20.0f);
        ImGui::EndDisabled();
        ImGui::EndTable();
    }
    // d. Saturating at 30 m either way; a height already past it stays.
    if (ImGui::Button("Raise 0.5 m") && node.y > kHighest) node.y = int16_t(std::max(node.y - kStep, kHighest));
    ImGui::SameLine();
    if (ImGui::Button("Lower 0.5 m") && node.y < kLowest) node.y = int16_t(std::min(node.y + kStep, kLowest));
    // e.
    ImGui::Checkbox("Move visible terrain with collision", &edit.geometry);
    ImGui::Checkbox("Keep characters / source props on surface", &keep_on_surface);
    note("Clear this for invisible collision surfaces. Raised sections gain side walls using the source material.");
    // f. Solid area the disc lacks only for collision-only edits.
    ImGui::Separator();
    ImGui::TextUnformatted("Solid area \xC2\xB7 click quarters to cut / restore");
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            // One bit per cell, row by row: row 1, column 2 is bit 6, or 0x0040.
            const uint16_t bit = uint16_t(1u << (row * 4 + column));
            if (column != 0) ImGui::SameLine();
            // The labels repeat across the grid, so each cell needs its own ID.
            ImGui::PushID(row * 4 + column);
            // While visible terrain moves along, a cell the disc has no ground for cannot be
            // switched on; clearing the geometry box unlocks it.
            ImGui::BeginDisabled(edit.geometry && !(original.division & bit));
            const bool solid = node.division & bit;
            if (ImGui::Selectable(solid ? "Solid" : "Hole", solid, 0, ImVec2(kQuarterWidth, kQuarterHeight))) node.division ^= bit;
            ImGui::EndDisabled();
            ImGui::PopID();
        }
    // g.
    if (ImGui::Button("Cut whole surface")) node.division = 0;
    ImGui::SameLine();
    if (ImGui::Button("Restore solid area")) node.division = original.division;
    // h.
    if (ImGui::CollapsingHeader("Collision attributes")) {
        ImGui::TextWrapped(
            "Source flags control walls, water, hazards and slopes. Keep them unless you are intentionally changing "
            "collision behavior.");
        const uint16_t lowest = 0, highest = 65535;
        // Covers all 16 bits, slope code included, so a drag here can also change the shape shown
        // above.
        ImGui::DragScalar("##attributes", ImGuiDataType_U16, &node.attributes, 0.25f, &lowest, &highest, "0x%04X",
                          ImGuiSliderFlags_AlwaysClamp);
    }
    // i.
    const bool restore = ImGui::Button("Restore this surface from disc");
    // The change, once per frame.
    if (restore) {
        // Restore wins over any other change to the node in this frame, and it skips the limit
        // check.
        edit.node = edit.original;
        map.edit_surface(std::move(edit), keep_on_surface);
    } else if (!(edit == before)) {
        // Only a new entry counts against the limit; surfaces already edited stay editable at it.
        // Returning here drops the working copy, so the map is unchanged.
        if (!stored && map.terrain.size() >= project.limits.terrain) {
            status = format("Terrain edit limit reached ({}). Adjust project Limits to raise it.", project.limits.terrain);
            return;
        }
        map.edit_surface(std::move(edit), keep_on_surface);
    }
    // j.
    note(format("{} edited surfaces", map.terrain.size()));
}

}  // namespace morvek_pc::level_editor
