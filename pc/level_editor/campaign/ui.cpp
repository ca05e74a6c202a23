/*
 * Lists the campaign sources on offer as pairs of source and title, and draws the ImGui controls
 * that edit a position and a facing. The list walks the first game's stages, then the known
 * second-game discs whose files are present, and a step that fails ends it with that error. Both
 * controls work under the ImGui context they are given and write straight into the caller's value,
 * so nothing is kept here between frames.
 */
#include "pc/level_editor/campaign/ui.h"

#include <imgui.h>

#include <algorithm>

#include <filesystem>
#include <string>

#include "assets/format.h"
#include "assets/game/game_assets.h"
#include "assets/morvek2/disc_input.h"
#include "assets/morvek2/layout.h"
#include "pc/level_editor/gui_context.h"
#include "pc/morvek2_disc/discs.h"
#include "pc/source/disc_source.h"
#include "pc/startup/supported_build.h"

namespace morvek_pc::level_editor::campaign::ui {

namespace {

using morvek_assets::format;
using morvek_assets::Result;

// The map no campaign source offers.
constexpr size_t kUnlistedMap = 7;
constexpr uint64_t kFirstLayout = 1, kLastLayout = 3;
// Ten points of drag move a coordinate 1000 units, one metre by the note under the table.
constexpr float kDragPerPoint = 100.0f;
constexpr float kFacingPerPoint = 0.25f;
constexpr int kLastFacing = 4095;
constexpr float kNoteScale = 0.85f;

}  // namespace

Result<std::vector<Entry>> campaign_sources(const morvek_assets::game::GameAssets& game) {
    // The profile goes in as a callable, so it is asked for only once a disc file is found; with
    // none present its failure cannot fail the list.
    return campaign_sources(game, [] { return startup::morvek2_supported_build(); });
}

Result<std::vector<Entry>> campaign_sources(const morvek_assets::game::GameAssets& game,
                                            const Morvek2Profile& profile) {
    std::vector<Entry> out;
    const auto stages = MORVEK_TRY(game.stages());
    for (size_t s = 0; s < stages.size(); ++s)
        for (uint64_t n = kFirstLayout; n <= kLastLayout; ++n)
            out.push_back({sources::Morvek{s, n}, format("M1 · {} · layout {}", stages[s].title, n)});
    for (const auto& [edition, path] : morvek2::discs::known_discs()) {
        std::error_code ec;
        // With `ec` given, a path that cannot be looked up counts as absent rather than throwing.
        // An absent disc is skipped, but one that is present and does not open fails the whole
        // list.
        if (!std::filesystem::exists(path, ec)) continue;
        morvek_assets::morvek2::DiscInput input{MORVEK_TRY(source::platform::open_disc_recording(path, nullptr)),
                                                MORVEK_TRY(profile())};
        const auto layouts = MORVEK_TRY(morvek_assets::morvek2::layout::Layout::available(input));
        for (const auto& layout : layouts) {
            if (layout.map == kUnlistedMap) continue;
            out.push_back({sources::Morvek2{layout.map, layout.sequence, edition},
                           format("M2 {} · map {} · sequence {}", morvek_assets::morvek2::edition::label(edition),
                                  layout.map, layout.sequence)});
        }
    }
    return out;
}

void coordinates(ImGuiContext& context, std::string_view id, Point& position) {
    const CurrentContext current(context);
    const std::string table(id);
    // Half the 12 points between columns and 8 between rows on each side.
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(6, 4));
    if (ImGui::BeginTable(table.c_str(), 2)) {
        ImGui::TableSetupColumn("axis", ImGuiTableColumnFlags_WidthFixed);
        ImGui::TableSetupColumn("value", ImGuiTableColumnFlags_WidthStretch);
        static constexpr const char* kAxes[] = {"X", "Y", "Z"};
        for (size_t axis = 0; axis < 3; ++axis) {
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(kAxes[axis]);
            ImGui::TableNextColumn();
            ImGui::SetNextItemWidth(-FLT_MIN);
            const std::string label = std::string("##") + kAxes[axis];
            // A stored coordinate from a file shows and stores in range.
            position[axis] = std::clamp(position[axis], -kCoordinateBound, kCoordinateBound);
            ImGui::DragInt(label.c_str(), &position[axis], kDragPerPoint, -kCoordinateBound, kCoordinateBound, "%d",
                           ImGuiSliderFlags_AlwaysClamp);
        }
        ImGui::EndTable();
    }
    // Popped outside the if: the push happened whether or not the table opened, whereas EndTable
    // is allowed only after BeginTable returned true.
    ImGui::PopStyleVar();
    ImGui::SetWindowFontScale(kNoteScale);
    ImGui::TextUnformatted("1000 units = 1 metre \xC2\xB7 Y increases downward");
    // The font scale belongs to the window, so it is set back for whatever is drawn next.
    ImGui::SetWindowFontScale(1.0f);
}

bool facing(ImGuiContext& context, int16_t& value) {
    const CurrentContext current(context);
    // DragScalar reads the bounds through untyped pointers, so they must be 16-bit like the value.
    const int16_t lowest = 0, highest = kLastFacing;
    return ImGui::DragScalar("##facing", ImGuiDataType_S16, &value, kFacingPerPoint, &lowest, &highest, "Facing %d",
                             ImGuiSliderFlags_AlwaysClamp);
}

}  // namespace morvek_pc::level_editor::campaign::ui
