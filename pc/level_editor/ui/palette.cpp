// The Terrain tab of a tile map: the palette of the theme's tiles with the
// layer, brush and rotation, and the area panel with its stamps.
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include "assets/format.h"
#include "assets/utf8.h"
#include "pc/level_editor/editor.h"
#include "pc/level_editor/ui/controls.h"
#include "pc/renderer/overlay.h"
#include "pc/trial/status.h"

namespace morvek_pc::level_editor {

using morvek_assets::format;

namespace {

// Limits the stamps kept in the project; the current stamp is separate and can still be placed
// when the list is full.
constexpr size_t kMaxStamps = 32;
constexpr float kTileRow = 44, kTilePicture = 38;

}  // namespace

void Editor::palette(ImGuiContext& context) {
    ImGuiContext* const before = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(&context);
    ImGui::TextUnformatted("Terrain palette");
    // Applies only when the panel appears, so the user can open or close the section afterwards
    // without it being forced back.
    ImGui::SetNextItemOpen(showcase, ImGuiCond_Appearing);
    if (ImGui::CollapsingHeader("Areas & reusable stamps")) area_controls(context);
    ImGui::TextWrapped("I samples the tile under the cursor, including its rotation.");
    for (const bool ground : {true, false}) {
        const char* label = ground ? "Ground" : "Ornaments / traps";
        if (!ground) ImGui::SameLine();
        // The width is measured from the text because a Selectable of width 0 would take the whole
        // row and leave no room for its neighbour.
        if (ImGui::Selectable(label, ground_layer == ground, 0, ImVec2(ImGui::CalcTextSize(label).x, 0))) {
            ground_layer = ground;
            // Both layers index the same tile list, so the old tile may belong to the other layer.
            // The first tile of the chosen layer replaces it, or 0 if there is none or no theme.
            // Clicking the layer already in use resets the tile too.
            tile = 0;
            if (theme)
                for (size_t i = 0; i < theme->tiles.size(); ++i)
                    if (theme->tiles[i].ornament() != ground) {
                        tile = uint8_t(i);
                        break;
                    }
        }
    }
    int size = brush;
    // The slider's limits don't bind a number typed after Ctrl+click, so the value is clamped
    // again: typing 20 gives 8. The local int is there because SliderInt can't write to an
    // int16_t.
    if (ImGui::SliderInt("Brush size", &size, 1, 8)) brush = int16_t(std::clamp(size, 1, 8));
    ImGui::TextUnformatted("Rotation");
    // Rotation is stored in quarter turns, so 3 is shown as 270°.
    for (uint8_t r = 0; r < 4; ++r) {
        ImGui::SameLine();
        const std::string label = format("{}°", r * 90);
        if (ImGui::Selectable(label.c_str(), rotation == r, 0, ImVec2(ImGui::CalcTextSize(label.c_str()).x, 0)))
            rotation = r;
    }
    ImGui::SetNextItemWidth(-1);
    ImGui::InputTextWithHint("##studio-palette-filter", "Search assets…", &palette_filter);
    if (theme) {
        // UserData is an untyped pointer, so whoever sets it must store a Gallery or null. Null is
        // allowed: the rows then show text without pictures.
        const auto* gallery = static_cast<const renderer::overlay::Gallery*>(ImGui::GetIO().UserData);
        // The filter and the names go through the same folding, so they compare alike. The filter
        // is folded once, ahead of the loop.
        const std::string filter = ui::controls::search_folded(palette_filter);
        for (size_t i = 0; i < theme->tiles.size() && i < 64; ++i) {
            const auto& t = theme->tiles[i];
            // Equal flags mean the wrong layer: with the ground layer on, a tile for which
            // ornament() is true is skipped.
            if (t.ornament() == ground_layer) continue;
            if (ui::controls::search_folded(t.name).find(filter) == std::string::npos) continue;
            ImGui::PushID(int(i));
            void* picture = nullptr;
            // The texture list may be shorter than the tile list or have gaps. Such a tile keeps a
            // null picture and falls through to the plain text row.
            if (i < tile_textures.size() && tile_textures[i] && gallery && gallery->painter)
                picture = gallery->painter->texture(*tile_textures[i]);
            // Taken before the Selectable, which moves the cursor on; the picture and label are
            // then drawn over the row at this spot.
            const ImVec2 at = ImGui::GetCursorScreenPos();
            const std::string label = format("{} · {}", i, t.name);
            if (picture) {
                // The row has no visible text of its own, so the click area and highlight span its
                // full width under the picture. The pushed index makes the shared id unique.
                if (ImGui::Selectable("##tile", tile == i, 0, ImVec2(0, kTileRow))) {
                    tile = uint8_t(i);
                    // Picking a tile also changes the tool, so a selection or stamp tool does not
                    // stay active.
                    tool = 1;
                }
                ImDrawList& list = *ImGui::GetWindowDrawList();
                // Centres the picture in its row: (44 - 38) / 2 leaves 3 pixels above and below.
                const float top = at.y + (kTileRow - kTilePicture) / 2;
                list.AddImage(picture, ImVec2(at.x + 2, top), ImVec2(at.x + 2 + kTilePicture, top + kTilePicture));
                list.AddText(ImVec2(at.x + kTilePicture + 10, at.y + (kTileRow - ImGui::GetFontSize()) / 2),
                             ImGui::GetColorU32(ImGuiCol_Text), label.c_str());
            } else if (ImGui::Selectable(label.c_str(), tile == i, 0, ImVec2(0, kTileRow))) {
                tile = uint8_t(i);
                tool = 1;
            }
            ImGui::PopID();
        }
    }
    ImGui::SetCurrentContext(before);
}

void Editor::area_controls(ImGuiContext& context) {
    ImGuiContext* const before = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(&context);
    if (ImGui::Selectable("Select rectangular area", tool == 4)) tool = 4;
    if (area) {
        const auto [x0, y0, x1, y1] =
            building::bounds({area->first.first, area->first.second}, {area->second.first, area->second.second});
        // Both corners belong to the area, hence the + 1: from 2, 3 to 5, 4 is 4 × 2 = 8 cells.
        const int cells = (x1 - x0 + 1) * (y1 - y0 + 1);
        ImGui::TextUnformatted(format("{}, {} → {}, {} · {} cells", x0, y0, x1, y1, cells).c_str());
        if (ImGui::Button("Copy  Ctrl+C")) copy_area(context);
        ImGui::SameLine();
        if (ImGui::Button("Fill with brush"))
            if (const auto filled = fill_area(); !filled.ok()) status = filled.error();
        if (ImGui::Button("Create region event"))
            if (const auto made = region_from_area(); !made.ok()) status = made.error();
    }
    if (stamp) {
        // This edits the current stamp only. The cut below runs every frame, not just after
        // typing, so it also covers a name that was already too long.
        ImGui::InputText("##studio-stamp-name", &stamp->name);
        // A longer name would make the project unreadable.
        morvek_assets::utf8::shorten(stamp->name, building::kMaxName);
        ImGui::TextUnformatted(
            format("{} × {} · {}", stamp->width, stamp->height, trial::theme_name(stamp->theme)).c_str());
        if (ImGui::Button("Place  Ctrl+V")) tool = 5;
        ImGui::SameLine();
        if (ImGui::Button("Rotate  R")) turn_stamp();
        ImGui::SameLine();
        ImGui::BeginDisabled(project.stamps.size() >= kMaxStamps);
        // Keeps a copy, so renaming or turning the current stamp later does not alter the kept
        // one.
        if (ImGui::Button("Keep stamp")) project.stamps.push_back(*stamp);
        ImGui::EndDisabled();
    }
    std::optional<size_t> removed;
    for (size_t i = 0; i < project.stamps.size(); ++i) {
        const auto& kept = project.stamps[i];
        // Two kept stamps may share a name and size, and their buttons would then clash without
        // the index.
        ImGui::PushID(int(i));
        if (ImGui::Button(format("{} · {}×{}", kept.name, kept.width, kept.height).c_str())) {
            // The kept stamp is copied back as the current one and tool 5 is chosen, the same tool
            // as the Place button, so it is ready to put down at once.
            stamp = kept;
            tool = 5;
        }
        ImGui::SameLine();
        if (ImGui::SmallButton("×")) removed = i;
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("Remove saved stamp");
        ImGui::PopID();
    }
    // Deferred until the rows are drawn, because erasing within the loop would invalidate the
    // reference to the row's stamp.
    if (removed) project.stamps.erase(project.stamps.begin() + std::ptrdiff_t(*removed));
    ImGui::TextWrapped(
        "Stamps include both terrain layers, keep source placement rules, and are saved with the project. A "
        "blocked paste leaves the map unchanged.");
    ImGui::SetCurrentContext(before);
}

}  // namespace morvek_pc::level_editor
