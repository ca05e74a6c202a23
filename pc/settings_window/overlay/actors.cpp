/*
 * Draws a collapsible block for placing mission actors and acting on the selected one. While it is
 * open, `choices` supplies a freshly built list, `listed` narrows what the combo box shows, and
 * `placement` stores the pick as a key in `menu.spawn_key`, so it outlives the list it came from.
 * Search text, pick and facing are written straight into the menu. Button presses become `Apply`
 * edits with a step of 1 that name just the action, so the key and facing are not part of the
 * edit.
 */
#include "pc/settings_window/overlay/actors.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "assets/ascii.h"
#include "pc/settings_window/overlay/widget.h"
#include "pc/visuals/appearance/library.h"

namespace morvek_pc::settings::overlay::actors {

namespace {

using Kind = menu::Item::Kind;

constexpr float kSearchWidth = 170;
constexpr float kComboWidth = 270;

std::string lowercase(std::string_view text) { return morvek_assets::ascii::lower(std::string(text)); }

// Wrapping at position 0 breaks the text at the window's edge. The text goes through "%s" so that
// a percent sign in it is printed, not read as a format.
void note(const char* text) {
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextDisabled("%s", text);
    ImGui::PopTextWrapPos();
}

void placement(menu::Menu& menu, const visuals::appearance::library::Library* library, runtime::Runtime runtime,
               std::vector<Edit>& edits) {
    const bool native = runtime == runtime::Runtime::Native;
    const std::vector<Choice> list = choices(menu, library, runtime);
    // Native play gets here only when the catalog is empty and the library is null or has no
    // bodies; other runtimes depend on the library alone.
    if (list.empty()) {
        ImGui::TextUnformatted(native ? "Start a mission to load its native actor catalog."
                                      : "Loading the disc's model library\u2026");
        return;
    }
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Search actors");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(kSearchWidth);
    ImGui::InputText("##actor-search", &menu.actor_search);

    // Searches the whole list, not the filtered one, so typing in the search box never drops the
    // pick. A key that is no longer in the list counts as no pick. `chosen` is found before the
    // combo box runs, so a new pick changes the shown label and the button on the next pass.
    const auto chosen = std::find_if(list.begin(), list.end(), [&](const Choice& c) { return c.first == menu.spawn_key; });
    const std::string shown = chosen == list.end() ? std::string("Choose an actor") : std::string(chosen->second);
    ImGui::SetNextItemWidth(kComboWidth);
    if (ImGui::BeginCombo("##spawn-actor-model", shown.c_str())) {
        for (size_t i = 0; i < list.size(); ++i) {
            // Skipped entries still use up their index, so an entry keeps its ID while the filter
            // changes.
            if (!listed(list[i], menu.actor_search)) continue;
            ImGui::PushID(static_cast<int>(i));
            const std::string label(list[i].second);
            if (ImGui::Selectable(label.c_str(), list[i].first == menu.spawn_key)) menu.spawn_key = list[i].first;
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    // With nothing chosen the button is disabled, and the test beside the click repeats that
    // condition before an edit is appended.
    ImGui::BeginDisabled(chosen == list.end());
    if (ImGui::Button("Place new actor") && chosen != list.end()) edits.push_back(Edit{Edit::Apply{Kind::PlaceNewActor, 1}});
    ImGui::EndDisabled();
    if (native)
        note("Uses native M2 AI, weapons and animations with the selected body and voice. Missing disc resources are "
             "reported when placing.");
}

}  // namespace

std::vector<Choice> choices(const menu::Menu& menu, const visuals::appearance::library::Library* library,
                            runtime::Runtime runtime) {
    // Native play lists the mission's catalog first and the library's bodies after it. Nothing
    // removes duplicates: a key present in both appears twice, and the lookup in `placement` finds
    // the catalog's entry.
    std::vector<Choice> out;
    if (runtime == runtime::Runtime::Native)
        for (const menu::Entry& e : menu.actor_catalog) out.emplace_back(e.key, e.label);
    if (library)
        for (const visuals::appearance::library::Body& body : library->bodies) out.emplace_back(body.key, body.label);
    return out;
}

bool listed(const Choice& choice, std::string_view search) {
    // Both sides are lowercased, so "GUA" finds a label "Palace Guard". The key is searched too,
    // so an entry can match on text its label doesn't show. An empty search matches every entry.
    const std::string filter = lowercase(search);
    return lowercase(choice.second).find(filter) != std::string::npos ||
           lowercase(choice.first).find(filter) != std::string::npos;
}

void show(ImGuiContext& context, menu::Menu& menu, const visuals::appearance::library::Library* library,
          runtime::Runtime runtime, std::vector<Edit>& edits) {
    const Current current_context(context);
    const bool open = ImGui::CollapsingHeader("Place / edit mission actors");
    if (open) {
        note(runtime == runtime::Runtime::Native
                 ? "Changes last until retry or the next area. Story actors and mission targets are protected."
                 : "Changes last until retry. Ends input recording; no TRIAL records. Story actors are protected.");
        available_ui(context, runtime, Kind::PlaceNewActor, [&] { placement(menu, library, runtime, edits); });

        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted("Facing (degrees)");
        ImGui::SameLine();
        // The bounds have the type named by `ImGuiDataType_S16`, because DragScalar reads them
        // through untyped pointers. At 0.25 a pixel, a 40-pixel drag turns the actor 10 degrees.
        // The clamp flag holds typed values to 0 through 359 as well.
        const int16_t lowest = 0, highest = 359;
        ImGui::DragScalar("##spawn-facing", ImGuiDataType_S16, &menu.spawn_facing, 0.25f, &lowest, &highest, "%d",
                          ImGuiSliderFlags_AlwaysClamp);

        Flow flow;
        // Each label is paired with its own action, which serves both as the key for the
        // availability check and as the item in the edit.
        for (const auto& [label, item] : {std::pair{"Pick point on floor\u2026", Kind::PickPointOnFloor},
                                          std::pair{"Copy selected position", Kind::CopySelectedPosition},
                                          std::pair{"Move selected here", Kind::MoveSelectedHere},
                                          std::pair{"Remove selected", Kind::RemoveSelected}}) {
            flow.next(label);
            available_ui(context, runtime, item, [&, label = label, item = item] {
                if (ImGui::Button(label)) edits.push_back(Edit{Edit::Apply{item, 1}});
            });
        }
        note("Uses the X/Y/Z and floor-snap controls below. Moving a patrol resets its route to guarding the new "
             "position.");
    }
    // Drawn even when the block is collapsed.
    ImGui::Separator();
}

}  // namespace morvek_pc::settings::overlay::actors
