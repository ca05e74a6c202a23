// The Mission page of a campaign map: where the map comes from, title,
// author, editing password, the hero, the playtest rules and the map's item
// pickups, added at the pointer up to the project's limit.
#include <imgui.h>
#include <imgui_stdlib.h>

#include <cfloat>
#include <string>

#include "assets/format.h"
#include "pc/level_editor/campaign/ui.h"
#include "pc/level_editor/editor.h"
#include "pc/level_editor/gui_context.h"
#include "pc/level_editor/ui/campaign_view.h"
#include "pc/level_editor/ui/controls.h"

namespace morvek_pc::level_editor {

namespace campaign_mission_page {

// Draws the campaign mission page directly over the open project, so each widget edits the
// project's own fields and nothing has to be applied afterwards. The page method lays out the
// source, text rows, hero and rules, then hands the pickup section to a helper that adds, selects,
// edits and deletes entries. The selection is an optional index shared with the viewport, where a
// marker click sets it and a drag moves the chosen pickup. New pickups land on the last world
// point the viewport stored.
constexpr float kSeparatorSpace = 6;
// Kinds count from 0, so the highest one is one below the count.
constexpr uint32_t kLastItemKind = campaign::kItemKinds - 1;

// Must run between BeginTable and EndTable. The caller's string is edited in place, and the
// separate id gives the field its identity because the label is plain text in the other column.
void grid_row(const char* label, const char* id, std::string& text, ImGuiInputTextFlags flags = 0) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(label);
    ImGui::TableNextColumn();
    ImGui::SetNextItemWidth(-FLT_MIN);
    ImGui::InputText(id, &text, flags);
}

void pickups(Editor& e, ImGuiContext& context) {
    campaign::Campaign& map = *e.project.campaign;
    for (size_t i = 0; i < map.pickups.size(); ++i) {
        // The index keeps every row's ImGui ID distinct; two pickups of one kind would otherwise
        // share it.
        const std::string row = morvek_assets::format("{} \xC2\xB7 item {}", i, map.pickups[i].kind);
        if (ImGui::Selectable(row.c_str(), e.selected_pickup == i)) e.selected_pickup = i;
    }
    // At the limit the click does nothing.
    if (ImGui::Button("Add pickup at cursor") && map.pickups.size() < e.project.limits.pickups) {
        campaign::Pickup pickup;
        pickup.position = e.hover_point;
        map.pickups.push_back(pickup);
        // The new entry is last: with 3 pickups before the click, the selection becomes 3.
        e.selected_pickup = map.pickups.size() - 1;
    }
    // A selection past the list (after an undo) shows no editor.
    if (!e.selected_pickup || *e.selected_pickup >= map.pickups.size()) return;
    campaign::Pickup& pickup = map.pickups[*e.selected_pickup];
    ImGui::SetNextItemWidth(-FLT_MIN);
    ui::controls::drag<uint32_t>("##pickup-kind", pickup.kind, 0, kLastItemKind, 0.25f, "Item kind %u");
    campaign::ui::coordinates(context, "pickup", pickup.position);
    if (ImGui::Button("Delete pickup")) {
        // Later pickups move down one index, so the old selection would now name the next pickup;
        // it is cleared for that reason. The pickup reference above must not be used after this
        // erase.
        map.pickups.erase(map.pickups.begin() + std::ptrdiff_t(*e.selected_pickup));
        e.selected_pickup.reset();
    }
}

}  // namespace campaign_mission_page

void Editor::campaign_mission_ui(ImGuiContext& context) {
    const CurrentContext current(context);
    // The pickup helper dereferences the campaign without a check of its own, so this return has
    // to come first.
    if (!project.campaign) return;
    auto& m = project.mission;
    ImGui::TextUnformatted("Campaign project");
    ImGui::TextUnformatted(campaign::label(project.campaign->source).c_str());
    if (ImGui::BeginTable("##campaign-project", 2)) {
        ImGui::TableSetupColumn("label", ImGuiTableColumnFlags_WidthFixed);
        ImGui::TableSetupColumn("value", ImGuiTableColumnFlags_WidthStretch);
        campaign_mission_page::grid_row("Title", "##campaign-title", m.title);
        campaign_mission_page::grid_row("Author", "##campaign-author", m.author);
        campaign_mission_page::grid_row("Edit password", "##campaign-password", m.password,
                                        ImGuiInputTextFlags_Password);
        ImGui::EndTable();
    }
    ui::controls::hero_row(project.character);
    ImGui::Dummy(ImVec2(0, campaign_mission_page::kSeparatorSpace));
    ImGui::Separator();
    ImGui::TextUnformatted("Playtest rules: Dravel");
    campaign_view::note(
        "Create objectives, timed cues, success and failure conditions in Events & audio. Playtests never advance "
        "your campaign save. Source scripts, cutscenes and M2 dynamic scenery are not imported.");
    // The open state is kept under the whole title, count included.
    const std::string title = morvek_assets::format("Item pickups \xC2\xB7 {}", project.campaign->pickups.size());
    if (ImGui::CollapsingHeader(title.c_str())) campaign_mission_page::pickups(*this, context);
}

}  // namespace morvek_pc::level_editor
