// The Mission page of a tile map: title, author, editing password, failure
// on being spotted, the objective with its reset of the characters, the
// hero and the best times; and the objective menu the Projects page shares.
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <string>
#include <variant>

#include "assets/format.h"
#include "assets/result.h"
#include "pc/level_editor/editor.h"
#include "pc/level_editor/gui_context.h"
#include "pc/level_editor/ui.h"
#include "pc/level_editor/ui/campaign_view.h"
#include "pc/level_editor/ui/controls.h"
#include "pc/trial/library.h"

namespace morvek_pc::level_editor {

namespace mission_page {

namespace mission = morvek_assets::trial::mission;

// An entry's position is the number of its Objective: the menu casts the index straight to the
// enum and back, so reordering or inserting a label would change which objective a pick stores.
constexpr std::array<const char*, 5> kObjectives = {"Reach Lord Pelmo", "Assassinate the target",
                                                    "Eliminate all enemies", "Escort Princess Lunn",
                                                    "Find the medicinal herb"};
constexpr uint8_t kNoOrnament = 0xFF;
// Both ends count: a tile of kind 5 passes as floor, one of kind 6 or 0 does not.
constexpr uint16_t kFirstFloor = 1, kLastFloor = 5;
constexpr float kSeparatorSpace = 6;

// The ground byte stays only on a flat floor the theme has.
bool floor_tile(const morvek_assets::trial::Theme& theme, uint8_t ground) {
    // A ground byte the theme has no tile for comes back as null and counts as no floor.
    const morvek_assets::trial::Tile* tile = theme.tile(ground);
    return tile && tile->kind() >= kFirstFloor && tile->kind() <= kLastFloor;
}

// "Change objective and reset characters"; a refusal changes nothing.
morvek_assets::Status change_objective(Editor& e) {
    // Each check runs before the first write to the project, which is what lets a refusal leave
    // the mission as it was.
    mission::Mission& m = e.project.mission;
    // The third kind the theme allows is the objective's target.
    if (!e.tables || m.theme >= e.tables->theme_characters.size() || e.tables->theme_characters[m.theme].size() < 3)
        return morvek_assets::fail("This theme lists too few character kinds");
    // The loop below dereferences the theme to judge each cell's ground, so a missing one has to
    // be refused here.
    if (!e.theme) return morvek_assets::fail("Open Level Studio first");
    m.objective = mission::Objective(e.new_objective);
    m.reset_placements(e.tables->theme_characters[m.theme][2]);
    // A theme number past the table falls back to tile 0 instead of reading beyond its end.
    const uint8_t fallback = m.theme < kDefaultTiles.size() ? kDefaultTiles[m.theme] : 0;
    // This runs after the reset, so it visits the new placements. Each character's cell loses its
    // ornament and, unless its ground is already a flat floor, gets the fallback tile. A placement
    // without a cell in the map is skipped.
    for (const mission::Placement& p : m.placements) {
        mission::Cell* cell = m.cell(p.point.x, p.point.z);
        if (!cell) continue;
        cell->ornament = kNoOrnament;
        if (!floor_tile(*e.theme, cell->ground)) cell->ground = fallback;
    }
    // Actors and "Character defeated" events belong to the characters just replaced, so they go
    // together. Events with other triggers stay.
    e.project.actors.clear();
    std::erase_if(e.project.events, [](const project::Event& event) {
        return std::holds_alternative<project::triggers::Defeated>(event.trigger);
    });
    // The old selection could point past the end of the new list of characters.
    e.selected_actor = 0;
    return {};
}

// The label gets a line of its own and the input below it fills the remaining width. The id should
// start with "##", or ImGui would draw it as a second label beside the box.
void text_field(const char* label, const char* id, std::string& text, ImGuiInputTextFlags flags = 0) {
    ImGui::TextUnformatted(label);
    ImGui::SetNextItemWidth(-FLT_MIN);
    ImGui::InputText(id, &text, flags);
}

}  // namespace mission_page

void Editor::mission(ImGuiContext& context) {
    const CurrentContext current(context);
    auto& m = project.mission;
    ImGui::TextUnformatted("Mission settings");
    mission_page::text_field("Title", "##mission-title", m.title);
    mission_page::text_field("Author", "##mission-author", m.author);
    mission_page::text_field("Editing password (optional)", "##mission-password", m.password,
                             ImGuiInputTextFlags_Password);
    ImGui::Checkbox("Fail if spotted", &m.stealth);
    // The menu edits new_objective, a pending choice, and leaves the mission's own objective
    // alone, because applying it resets the characters. The button shows only while the two
    // differ: a successful change makes them equal and hides it, while a refusal keeps the choice
    // and puts the reason in the status line.
    auto objective = morvek_assets::trial::mission::Objective(new_objective);
    ui::objective(context, objective);
    new_objective = uint8_t(objective);
    if (new_objective != uint8_t(m.objective) && ImGui::Button("Change objective and reset characters")) {
        if (const morvek_assets::Status changed = mission_page::change_objective(*this); !changed.ok())
            status = changed.error();
    }
    ui::controls::hero_row(project.character);
    ImGui::Dummy(ImVec2(0, mission_page::kSeparatorSpace));
    ImGui::Separator();
    ImGui::TextUnformatted("Best times");
    for (size_t i = 0; i < m.records.size(); ++i) {
        const auto& record = m.records[i];
        ImGui::TextUnformatted(
            morvek_assets::format("{}. {} \xC2\xB7 {}", i + 1, trial::library::time(record.ticks), record.name)
                .c_str());
    }
    // A name past the library's bound would make the library unreadable.
    ImGui::TextUnformatted("Record name");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(-FLT_MIN);
    // InputText writes into the string directly, so the old name is copied first. An edit that
    // goes over the limit is undone whole, not cut short: a long paste leaves the previous name.
    // The size is in bytes, so an accented letter uses up more than one.
    const std::string kept = library.record_name;
    if (ImGui::InputText("##record-name", &library.record_name) && library.record_name.size() > store::kMaxRecordName)
        library.record_name = kept;
    campaign_view::note(
        "Original rules and characters can set records. Events, imported characters or gameplay modifiers make a "
        "practice run. Campaign progress stays separate.");
}

namespace ui {

void objective(ImGuiContext& context, morvek_assets::trial::mission::Objective& objective) {
    const CurrentContext current(context);
    // Read once before the list is drawn, so the highlight stays on the same entry for the whole
    // frame even when a pick changes the objective. A value past the labels shows an empty box and
    // highlights nothing.
    const size_t shown = size_t(objective);
    const auto& labels = mission_page::kObjectives;
    ImGui::SetNextItemWidth(-FLT_MIN);
    // EndCombo may be called only when BeginCombo returned true, hence the early return while the
    // menu is closed.
    if (!ImGui::BeginCombo("##studio-objective", shown < labels.size() ? labels[shown] : "")) return;
    for (size_t i = 0; i < labels.size(); ++i) {
        ImGui::PushID(int(i));
        if (ImGui::Selectable(labels[i], i == shown)) objective = morvek_assets::trial::mission::Objective(i);
        ImGui::PopID();
    }
    ImGui::EndCombo();
}

}  // namespace ui

}  // namespace morvek_pc::level_editor
