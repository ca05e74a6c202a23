// The Projects tab's campaign maps: the connected discs' retail maps listed,
// searched and opened as new Studio projects built on the disc's own terrain.
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include "assets/game/game_assets.h"
#include "pc/level_editor/campaign/cache.h"
#include "pc/level_editor/campaign/ui.h"
#include "pc/level_editor/editor.h"
#include "pc/level_editor/gui_context.h"
#include "pc/level_editor/ui/campaign_view.h"
#include "pc/level_editor/ui/controls.h"

namespace morvek_pc::level_editor {

namespace {

using morvek_assets::Status;

// Lists the connected discs' campaign maps, filters them by the search text and turns the chosen
// one into a new project. Drawing only records the click; opening happens after the list is
// finished, because it replaces the project and resets tool and tab. Opening runs in a fixed
// order: commit, save the old project if needed, load the map's cache, build the new project from
// it, select it, then keep a copy for the next untouched check. A failing step returns its error,
// which the page shows in the status line.
constexpr float kMapListHeight = 240.0f;
constexpr float kNoteScale = 0.85f;
constexpr uint64_t kPlaceholderTheme = 0;
constexpr int16_t kPlaceholderKind = 16;

}  // namespace

// The length is passed because a string_view need not end in a null, and the fixed format keeps a
// percent sign in the text literal. The scale goes back to 1, not to an earlier value, so a caller
// using another scale must set it again.
void campaign_view::note(std::string_view text) {
    ImGui::SetWindowFontScale(kNoteScale);
    ImGui::TextWrapped("%.*s", int(text.size()), text.data());
    ImGui::SetWindowFontScale(1.0f);
}

// Returns indices into sources in their listed order, valid only until that list is replaced. Both
// sides are folded alike, and an empty folded search is found in every label.
std::vector<size_t> campaign_matches(const std::vector<std::pair<campaign::Source, std::string>>& sources,
                                     std::string_view search) {
    const std::string wanted = ui::controls::search_folded(std::string(search));
    std::vector<size_t> out;
    for (size_t i = 0; i < sources.size(); ++i)
        if (ui::controls::search_folded(sources[i].second).find(wanted) != std::string::npos) out.push_back(i);
    return out;
}

void Editor::list_campaign_sources(const morvek_assets::game::GameAssets& disc) {
    auto listed = campaign::ui::campaign_sources(disc);
    // A failed listing changes only the status; the earlier entries stay on the page.
    if (listed.ok())
        campaign_sources = std::move(listed).value();
    else
        status = listed.error();
}

void Editor::campaign_projects(ImGuiContext& context, const morvek_assets::game::GameAssets& disc) {
    const CurrentContext current(context);
    campaign_view::note("Open a disc map as an editable Studio project, including its terrain. The original disc stays unchanged.");
    if (campaign_sources.empty()) list_campaign_sources(disc);
    if (ImGui::Button("Browse / refresh connected discs")) list_campaign_sources(disc);
    ImGui::SetNextItemWidth(-FLT_MIN);
    ImGui::InputTextWithHint("##campaign-search", "Find campaign area or sequence\xE2\x80\xA6", &palette_filter);
    // The last click of the frame wins.
    std::optional<size_t> chosen;
    if (ImGui::BeginChild("##campaign-maps", ImVec2(0, kMapListHeight), false)) {
        for (const size_t i : campaign_matches(campaign_sources, palette_filter)) {
            // The index scopes the button's ID, so maps with equal labels remain separate buttons.
            ImGui::PushID(int(i));
            if (ImGui::Button(campaign_sources[i].second.c_str())) chosen = i;
            ImGui::PopID();
        }
    }
    // ImGui requires EndChild even when BeginChild returned false.
    ImGui::EndChild();
    campaign_view::note("M2 maps need the matching connected disc edition. Campaign projects use Dravel playtests and Studio events; "
         "retail scripts, cutscenes and M2 dynamic scenery are not imported.");
    if (!chosen) return;
    // Copies the pair, so source and label do not depend on the list while the map is opened.
    const auto [source, label] = campaign_sources[*chosen];
    if (const Status opened = open_campaign(disc, source, label); !opened.ok())
        status = "Could not open campaign map: " + opened.error();
}

Status Editor::open_campaign(const morvek_assets::game::GameAssets& disc, const campaign::Source& source,
                             std::string_view name) {
    commit();
    // An untouched campaign project without a slot is not saved again.
    const bool untouched = !slot && stashed_project && *stashed_project == project;
    if (!untouched) MORVEK_TRY(save(false));
    // Read before the switch, so the hero carries over into the new project.
    const int16_t character = project.character;
    MORVEK_TRY(load_campaign_cache(disc, source, character));
    auto mission = MORVEK_TRY(morvek_assets::trial::mission::Mission::create(
        kPlaceholderTheme, morvek_assets::trial::mission::Objective::EliminateEnemies, kPlaceholderKind));
    project::Project next = new_project(std::move(mission));
    next.mission.title = std::string(name) + " \xC2\xB7 Studio";
    next.campaign = campaign_cache->campaign;
    next.actors = project::Actors(campaign_cache->models.begin(), campaign_cache->models.end());
    next.character = character;
    // Copied before the move below empties next, and stashed only once select has succeeded.
    project::Project opened = next;
    MORVEK_TRY(select(std::move(next), disc));
    stashed_project = std::move(opened);
    tool = 0;
    tab = 0;
    status = "Campaign map opened. Edit terrain, characters and scenery; build objectives under Events. Playtests use "
             "Dravel rules; source cutscenes, scripts and M2 dynamic scenery are not imported.";
    request(Command{Command::Refresh{}});
    return {};
}

}  // namespace morvek_pc::level_editor
