// The Characters tab. On a tile map: the mission's placed characters, added,
// retyped and deleted through the retail editing rules, a replacement
// appearance per character and the selected character's patrol route. On a
// campaign map: the player start and the campaign's characters, their
// spawn, behaviour program, patrol route and appearance, characters added at
// the cursor and deleted.
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "assets/format.h"
#include "assets/trial/editing.h"
#include "core/actor/kinds.h"
#include "pc/level_editor/campaign/cache.h"
#include "pc/level_editor/campaign/ui.h"
#include "pc/level_editor/editor.h"
#include "pc/level_editor/gui_context.h"
#include "pc/level_editor/ui.h"
#include "pc/level_editor/ui/campaign_view.h"
#include "pc/level_editor/ui/controls.h"

namespace morvek_pc::level_editor {

namespace {

using morvek_assets::format;

using campaign_view::kPatrolTool;
using campaign_view::kSelectTool;
using campaign_view::note;
// Both are narrowed to int16_t, the type of the behaviour word they are compared with and stored
// into.
constexpr int16_t kPatrol = campaign_view::kPatrolProgram, kStandGuard = campaign_view::kStandGuardProgram;

constexpr float kCharacterListHeight = 180.0f;
// campaign_kinds offers kinds from the first value up and skips the second one.
constexpr int16_t kFirstKind = 7, kLeftOutKind = 169;
// The top of the range a campaign waypoint's wait is clamped to.
constexpr int32_t kLongestWait = 32767;

// The word as its 16-bit pattern: 0x9000 never prints with a sign.
std::string program_label(int16_t think) {
    if (think == kPatrol) return "Patrol";
    if (think == kStandGuard) return "Stand guard";
    return format("Source behavior 0x{:04x}", uint16_t(think));
}

namespace mission = morvek_assets::trial::mission;

constexpr float kAppearanceWidth = 250.0f;
// Both limits are inclusive, and the facing one must stay one less than the size of
// kRetailFacings, which is indexed by facing.
constexpr int16_t kLongestRetailWait = 9, kLastRetailFacing = 3;
constexpr int16_t kHighestUnofferedKind = 6;
constexpr std::array<const char*, 4> kRetailFacings = {"N", "E", "S", "W"};


// The tables' name of a kind; none when they have no entry for it.
std::optional<std::string> table_name(const std::optional<morvek_assets::trial::Tables>& tables, int16_t kind) {
    // Without tables, or when no entry matches, the caller falls back to the bare kind number, so
    // a missing table never empties a list row.
    if (!tables) return std::nullopt;
    for (const auto& character : tables->character_table)
        if (character.kind == kind) return character.name;
    return std::nullopt;
}

// The first index "Delete selected" accepts: the player and the objective
// characters stay.
size_t first_free_character(mission::Objective objective) {
    // Under ProtectPrincess indexes 0, 1 and 2 stay, so 3 is the first that can go; under every
    // other objective only 0 and 1 stay.
    return objective == mission::Objective::ProtectPrincess ? 3 : 2;
}

// An assassination or elimination target may take another kind.
bool retypable_character(mission::Objective objective, size_t index) {
    // Whatever may be deleted may also be retyped. Index 1 is the one exception the other way:
    // under the two objectives below it takes another kind but still cannot be deleted. Index 0,
    // the player, passes neither test.
    if (index >= first_free_character(objective)) return true;
    return index == 1 &&
           (objective == mission::Objective::Assassinate || objective == mission::Objective::EliminateEnemies);
}

}  // namespace

// Draws the tab anew on each call and writes edits straight into the project, with no separate
// apply step. Selection, tool, new kind and cursor are Editor members, so a choice made here
// carries over to later calls and to the campaign version of the tab.
void Editor::characters(ImGuiContext& context) {
    if (project.campaign) {
        campaign_characters(context);
        return;
    }
    const CurrentContext current(context);
    mission::Mission& m = project.mission;
    ImGui::TextUnformatted("Scene characters");
    // selected_actor is an index into placements on a tile map. Index 0 is labelled as the player
    // whatever its kind.
    for (size_t i = 0; i < m.placements.size(); ++i) {
        const mission::Placement& p = m.placements[i];
        const std::string name =
            i == 0 ? std::string("Player") : table_name(tables, p.kind).value_or(format("Character {}", p.kind));
        // The bytes C2 B7 are the UTF-8 middle dot. Index 2 of an unnamed kind 12 at 5, 9 reads "2
        // · Character 12  5, 9".
        const std::string row = format("{} \xC2\xB7 {}  {}, {}", i, name, p.point.x, p.point.z);
        ImGui::PushID(int(i));
        if (ImGui::Selectable(row.c_str(), selected_actor == i)) {
            selected_actor = i;
            // The add button below places at hover_cell, so picking a row also moves the cursor to
            // that character's cell.
            hover_cell = {p.point.x, p.point.z};
            // Leaves the patrol tool, so that a route being drawn for the previous character does
            // not go on with the new one.
            tool = campaign_view::kSelectTool;
        }
        ImGui::PopID();
    }
    ImGui::Separator();
    if (ImGui::BeginCombo("##studio-kind", format("Character {}", new_kind).c_str())) {
        // The theme number indexes theme_characters, so it is checked first; with no tables or an
        // unknown theme the list opens empty.
        if (tables && m.theme < tables->theme_characters.size())
            for (const int16_t kind : tables->theme_characters[m.theme]) {
                if (kind <= kHighestUnofferedKind || kind == morvek_core::actor::kHerbKind) continue;
                // Two kinds may have the same table name, and ImGui derives an entry's identity
                // from its label, so the kind is pushed to keep them apart.
                ImGui::PushID(kind);
                if (ImGui::Selectable(table_name(tables, kind).value_or(format("{}", kind)).c_str(), kind == new_kind))
                    new_kind = kind;
                ImGui::PopID();
            }
        ImGui::EndCombo();
    }
    if (ImGui::Button("Add character at cursor")) {
        // add_actor is handed the dereferenced theme, so this test has to come first.
        if (!theme) {
            status = "Theme is not loaded";
        } else if (const auto added = morvek_assets::trial::editing::add_actor(m, *theme, hover_cell.first,
                                                                                hover_cell.second, new_kind);
                   added.ok()) {
            // The result holds the new placement's index, which selects it at once. On failure the
            // selection stays and the error goes to the status line.
            selected_actor = size_t(added.value());
            tool = campaign_view::kSelectTool;
        } else {
            status = added.error();
        }
    }
    // Taken only after the add button has run, because adding can move the placements and leave an
    // earlier pointer dangling. It is null when the selection lies past the end, and the code
    // below tests for that.
    mission::Placement* chosen = selected_actor < m.placements.size() ? &m.placements[selected_actor] : nullptr;
    ImGui::BeginDisabled(!chosen || !retypable_character(m.objective, selected_actor));
    if (ImGui::Button("Replace character type") && chosen) chosen->kind = new_kind;
    ImGui::EndDisabled();
    ImGui::BeginDisabled(!chosen || selected_actor < first_free_character(m.objective));
    if (ImGui::Button("Delete selected")) {
        if (const auto removed = project.remove_actor(selected_actor); removed.ok()) {
            selected_actor = 0;
            // The removal makes the old pointer stale, and the appearance and patrol parts below
            // still use it in this same pass, so it is taken again for the new selection, index 0.
            chosen = m.placements.empty() ? nullptr : &m.placements[0];
        } else {
            status = removed.error();
        }
    }
    ImGui::EndDisabled();
    ImGui::TextWrapped("Select a character, then click a clear cell to move it.");
    // 9 and the write-back: a key the list lacks is kept as it is.
    const bool fixed_body = chosen && morvek_core::actor::objective_kind(chosen->kind);
    // Replacement appearances are keyed by the same index as the selection. The lookup follows the
    // delete button, so it sees the selection as that button left it.
    const auto stored = project.actors.find(selected_actor);
    std::string key = stored != project.actors.end() ? stored->second : std::string();
    // This text also stands for a stored key that is not among the choices; the key itself is left
    // alone unless the user picks something.
    std::string shown = "Original appearance";
    for (const auto& [choice, label] : appearance_choices)
        if (!key.empty() && choice == key) shown = label;
    ImGui::BeginDisabled(fixed_body);
    ImGui::SetNextItemWidth(kAppearanceWidth);
    if (ImGui::BeginCombo("##studio-body", shown.c_str())) {
        if (ImGui::Selectable("Original appearance", key.empty())) key.clear();
        // Keyed by the body: two bodies may share a label.
        for (const auto& [choice, label] : appearance_choices)
            if (ImGui::Selectable((label + "##" + choice).c_str(), choice == key)) key = choice;
        ImGui::EndCombo();
    }
    ImGui::EndDisabled();
    // An empty key removes the entry, which does nothing if there was none. A new or different key
    // is stored, and an unchanged one causes no write. The iterator is still valid here, as
    // nothing since the lookup has altered the map.
    if (key.empty())
        project.actors.erase(selected_actor);
    else if (stored == project.actors.end() || stored->second != key)
        project.actors[selected_actor] = key;
    if (fixed_body) campaign_view::note("Objective characters keep their original appearance and behavior.");
    ImGui::Separator();
    ImGui::TextUnformatted("Patrol");
    // The player has no patrol to edit. This covers everything down to the last EndDisabled,
    // including the waypoint rows, and takes effect at once after a deletion has put the selection
    // back to 0.
    ImGui::BeginDisabled(selected_actor == 0 || !chosen);
    if (ImGui::Selectable("Draw patrol on map", tool == campaign_view::kPatrolTool)) tool = campaign_view::kPatrolTool;
    // This and the facing row set only new_wait and new_facing; waypoints already in the route are
    // edited in the list further down.
    ui::controls::slider("Wait (retail units)", new_wait, int16_t(0), kLongestRetailWait);
    for (int16_t f = 0; f <= kLastRetailFacing; ++f) {
        if (f > 0) ImGui::SameLine();
        const char* label = kRetailFacings[size_t(f)];
        // A width of zero would let the first letter take the rest of the line, so each gets its
        // text width and all four fit side by side.
        if (ImGui::Selectable(label, new_facing == f, 0, ImVec2(ImGui::CalcTextSize(label).x, 0))) new_facing = f;
    }
    // By this rule a wait of 1 lasts 2 seconds and a wait of 9 lasts 10.
    ImGui::TextWrapped(
        "Click adjacent cells. Open routes return along their path. Wait 0 passes through; other waits last value "
        "+ 1 seconds.");
    // An empty route to bind the reference to when nothing is selected, so the code below needs no
    // null checks.
    std::vector<mission::Waypoint> none;
    std::vector<mission::Waypoint>& route = chosen ? chosen->route : none;
    // Three waypoints become two, but two become none.
    if (ImGui::Button("Remove last") && !route.empty()) {
        // The rules refuse a route of one waypoint.
        if (route.size() <= 2)
            route.clear();
        else
            route.pop_back();
    }
    ImGui::SameLine();
    if (ImGui::Button("Clear route")) route.clear();
    ImGui::TextUnformatted(format("{} / {} waypoints", route.size(), m.limits.patrol).c_str());
    for (size_t k = 0; k < route.size(); ++k) {
        // A reference, so the two drags below write into the stored route directly.
        mission::Waypoint& step = route[k];
        // Each row reuses the labels "##wait" and "##face"; the index keeps their identities
        // apart.
        ImGui::PushID(int(k));
        ImGui::TextUnformatted(format("{}: {}, {}", k, step.point.x, step.point.z).c_str());
        ImGui::SameLine();
        ImGui::SetNextItemWidth(90);
        ui::controls::drag("##wait", step.wait, int16_t(0), kLongestRetailWait, 0.25f, "Wait %d");
        ImGui::SameLine();
        ImGui::SetNextItemWidth(90);
        ui::controls::drag("##face", step.facing, int16_t(0), kLastRetailFacing, 0.25f, "Face %d");
        ImGui::PopID();
    }
    ImGui::EndDisabled();
}

// Lists the kinds the add list may offer: those the loaded assets have a model for, within the
// bounds set above, in the order of the model table. Without a cache the result is empty.
std::vector<int16_t> campaign_kinds(const campaign::Cache* cache) {
    std::vector<int16_t> out;
    if (!cache) return out;
    for (const auto& [kind, parts] : cache->assets.character_models())
        if (kind >= kFirstKind && kind != kLeftOutKind) out.push_back(kind);
    return out;
}

// Requires project.campaign to be set, which characters() checks before calling. Here selection 0
// is the player start, kept in the map itself, and selection n is map.actors[n - 1], so the two
// numberings differ by one throughout.
void Editor::campaign_characters(ImGuiContext& context) {
    const CurrentContext current(context);
    campaign::Campaign& map = *project.campaign;
    ImGui::TextUnformatted("Campaign characters");
    if (ImGui::BeginChild("##campaign-characters", ImVec2(0, kCharacterListHeight), false)) {
        if (ImGui::Selectable("0 \xC2\xB7 Player start", selected_actor == 0)) {
            selected_actor = 0;
            tool = kSelectTool;
        }
        for (size_t i = 0; i < map.actors.size(); ++i) {
            const campaign::Actor& actor = map.actors[i];
            // Text after "##" is not displayed but counts towards the identity, so characters with
            // equal names stay distinct. The first actor, if disabled and named Guard, shows as "1
            // · Guard (disabled)".
            const std::string row =
                format("{} \xC2\xB7 {}{}##actor-{}", i + 1, actor.name, actor.enabled ? "" : " (disabled)", i);
            if (ImGui::Selectable(row.c_str(), selected_actor == i + 1)) {
                selected_actor = i + 1;
                tool = kSelectTool;
            }
        }
    }
    // EndChild must be called whatever BeginChild returned, unlike EndCombo, which belongs inside
    // the if.
    ImGui::EndChild();
    ImGui::Separator();
    if (selected_actor == 0) {
        campaign::ui::coordinates(context, "start", map.start);
        campaign::ui::facing(context, map.facing);
    } else if (selected_actor <= map.actors.size()) {
        // This reference lives only within the branch, before the add button below can grow the
        // vector and move its elements.
        campaign::Actor& actor = map.actors[selected_actor - 1];
        auto& spawn = actor.spawn;
        ImGui::SetNextItemWidth(-FLT_MIN);
        ImGui::InputText("##actor-name", &actor.name);
        ImGui::Checkbox("Spawn in playtest", &actor.enabled);
        ImGui::Checkbox("Protected story character", &actor.story);
        if (!actor.enabled)
            note("Off-map source characters are retained but disabled. Move onto the map before enabling.");
        campaign::ui::coordinates(context, "actor", spawn.position);
        campaign::ui::facing(context, spawn.facing);
        note(format("Source character kind: {}", actor.source_kind));
        if (ImGui::CollapsingHeader("Dravel behavior")) {
            note("The source M2 appearance uses the Studio behavior adapter. Original M2 AI and campaign scripts are "
                 "not simulated here.");
            // Read again on each pass, so "Keep current" means the program the character has now,
            // including one that is neither of the two offered.
            const int16_t kept = spawn.think;
            if (ImGui::BeginCombo("##campaign-think", program_label(spawn.think).c_str())) {
                if (ImGui::Selectable("Keep current", false)) spawn.think = kept;
                if (ImGui::Selectable("Stand guard", spawn.think == kStandGuard)) spawn.think = kStandGuard;
                if (ImGui::Selectable("Patrol", spawn.think == kPatrol)) spawn.think = kPatrol;
                ImGui::EndCombo();
            }
        }
        ImGui::Separator();
        ImGui::TextUnformatted("Patrol route");
        if (ImGui::Selectable("Click terrain to add waypoints", tool == kPatrolTool)) tool = kPatrolTool;
        // Takes off one point at a time, so a single waypoint can remain here, unlike on a tile
        // map.
        if (ImGui::Button("Remove last waypoint") && !spawn.patrol.empty()) spawn.patrol.pop_back();
        ImGui::SameLine();
        if (ImGui::Button("Clear route")) spawn.patrol.clear();
        for (size_t n = 0; n < spawn.patrol.size(); ++n) {
            auto& [point, wait] = spawn.patrol[n];
            ImGui::PushID(int(n));
            // With "###" only the part after it makes the identity, so a header stays open while
            // its X and Z change under editing. The pushed index tells the rows apart.
            const std::string title = format("{} \xC2\xB7 X {} / Z {}###waypoint", n + 1, point[0], point[2]);
            if (ImGui::CollapsingHeader(title.c_str())) {
                campaign::ui::coordinates(context, "waypoint", point);
                // DragScalar takes its bounds by pointer and reads them as the stated data type,
                // so they must be 32-bit variables. The clamp flag holds typed values to the range
                // too.
                const int32_t lowest = 0, highest = kLongestWait;
                ImGui::DragScalar("##wait", ImGuiDataType_S32, &wait, 0.25f, &lowest, &highest,
                                  "Wait (source units) %d", ImGuiSliderFlags_AlwaysClamp);
            }
            ImGui::PopID();
        }
    }
    ImGui::TextWrapped("Click a marker to select; click terrain to move. F frames the selection.");
    {
        // One lookup serves both the shown label and the list. Changes wait until the list has
        // been drawn, so the iterator stays valid throughout.
        const auto key = project.actors.find(selected_actor);
        std::string shown = "Source appearance";
        if (key != project.actors.end())
            for (const auto& [choice, label] : appearance_choices)
                if (choice == key->second) shown = label;
        ImGui::SetNextItemWidth(-FLT_MIN);
        if (ImGui::BeginCombo("##campaign-appearance", shown.c_str())) {
            std::optional<std::string> chosen;
            if (ImGui::Selectable("Dravel source appearance", key == project.actors.end())) chosen = "";
            // Keyed by the body: two bodies may share a label.
            for (const auto& [choice, label] : appearance_choices)
                if (ImGui::Selectable((label + "##" + choice).c_str(),
                                      key != project.actors.end() && key->second == choice))
                    chosen = choice;
            ImGui::EndCombo();
            // Nothing is written unless an entry was clicked, so a stored key missing from the
            // choices survives. An empty choice erases the entry; any other replaces it.
            if (chosen && chosen->empty())
                project.actors.erase(selected_actor);
            else if (chosen)
                project.actors[selected_actor] = *chosen;
        }
    }
    ImGui::Separator();
    const std::vector<int16_t> kinds = campaign_kinds(campaign_cache.get());
    // new_kind is shared with the tile map tab and may hold a kind not offered here. With 7 and 9
    // on offer, a 4 becomes 7; with no kinds at all it is left alone.
    if (!kinds.empty() && std::find(kinds.begin(), kinds.end(), new_kind) == kinds.end()) new_kind = kinds.front();
    if (ImGui::BeginCombo("##campaign-add-kind", format("Kind {}", new_kind).c_str())) {
        for (const int16_t kind : kinds)
            if (ImGui::Selectable(format("Dravel character {}", kind).c_str(), kind == new_kind)) new_kind = kind;
        ImGui::EndCombo();
    }
    // The player start is not in map.actors and so does not count towards the limit.
    ImGui::BeginDisabled(map.actors.size() >= project.limits.characters);
    if (ImGui::Button("Add character at cursor")) {
        campaign::Actor added;
        added.name = format("Character {}", new_kind);
        added.enabled = true;
        added.story = false;
        added.source_kind = new_kind;
        // The size before the push is the new actor's index, while the selection below uses the
        // size after it. With four actors present, the slot is 4 and the selection 5.
        added.spawn.slot = uint32_t(map.actors.size());
        added.spawn.kind = new_kind;
        added.spawn.think = kStandGuard;
        added.spawn.position = hover_point;
        added.spawn.facing = 0;
        map.actors.push_back(std::move(added));
        selected_actor = map.actors.size();
        tool = kSelectTool;
    }
    ImGui::EndDisabled();
    // The player start can be moved but not deleted.
    ImGui::BeginDisabled(selected_actor == 0);
    if (ImGui::Button("Delete selected character")) {
        // remove_actor is given the selection number itself, with 0 as the player, not the index
        // into map.actors. A refusal keeps the selection and reports the error.
        if (const auto removed = project.remove_actor(selected_actor); removed.ok())
            selected_actor = 0;
        else
            status = removed.error();
    }
    ImGui::EndDisabled();
}

}  // namespace morvek_pc::level_editor
