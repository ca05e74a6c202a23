// The "Project limits" window: how much of each limit the open map uses,
// each limit set between its use (or floor) and its maximum, the default and
// the extended limits, and the bounds no project changes. A frame that
// changes a limit is one undo step.
#include <imgui.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "assets/format.h"
#include "pc/level_editor/custom.h"
#include "pc/level_editor/editor.h"
#include "pc/level_editor/gui_context.h"
#include "pc/level_editor/limits.h"
#include "pc/level_editor/ui/campaign_view.h"

namespace morvek_pc::level_editor {

namespace limits_page {

// Each side of a cell gets half of this as padding, so 24 puts 12 on either side and the contents
// of two neighbouring cells stand 24 apart.
constexpr float kColumnSpace = 24, kRowSpace = 8;
constexpr double kMiB = 1048576.0;

// `limit` points straight into the project, so an edit in the table lands there at once. A row
// must not outlive the project it was made from; the window builds fresh ones for each frame it
// draws.
struct Row {
    const char* label;
    uint64_t used;
    uint64_t* limit;
    uint64_t floor;
    uint64_t maximum;
};

// The rows of the map's kind, in the window's order.
std::vector<Row> rows(project::Project& p) {
    // Usage is counted again on this call, so the floor that the drag editors apply follows edits
    // made since the last frame.
    const limits::Usage u = limits::usage(p);
    auto& own = p.mission.limits;
    std::vector<Row> out;
    if (p.campaign)
        out = {{"Characters (plus player)", u.characters, &p.limits.characters, 0, limits::kMaxCharacters},
               {"Source props", u.props, &p.limits.props, 0, limits::kMaxProps},
               {"Pickups", u.pickups, &p.limits.pickups, 0, limits::kMaxPickups},
               {"Edited surfaces", u.terrain, &p.limits.terrain, 0, limits::kMaxTerrain}};
    else
        out = {{"Characters incl. player", u.placements, &own.characters, limits::kFewestPlacements,
                limits::kMaxCharacters},
               {"Terrain ornaments", u.ornaments, &own.ornaments, 0, limits::kMaxOrnaments}};
    // The patrol limit lives in the mission's own limits for both kinds of map, whereas scenery,
    // events and cues come from the project's limits.
    out.push_back({"Longest patrol", u.patrol, &own.patrol, limits::kFewestPatrol, limits::kMaxPatrol});
    out.push_back({"Added scenery", u.scenery, &p.limits.scenery, 0, limits::kMaxScenery});
    out.push_back({"Events", u.events, &p.limits.events, 0, limits::kMaxEvents});
    out.push_back({"Largest cue queue", u.cues, &p.limits.cues, 0, limits::kMaxCues});
    return out;
}

}  // namespace limits_page

void Editor::limits_window(ImGuiContext& context) {
    const CurrentContext current(context);
    using morvek_assets::format;
    ImGui::TextWrapped(
        "Limits belong to this map and travel with its .morvek file. Raise them as needed; larger scenes take more "
        "memory and rendering time.");
    // The buttons and the rows write directly into the project, so both must stay between this
    // call and commit() for their changes to become an undo step.
    snapshot();
    ImGui::BeginDisabled(!unlocked);
    if (ImGui::Button("Default limits")) {
        // The defaults can be refused: a campaign map with 300 pickups does not fit the default of
        // 256. The limits then stay as they were and the reason goes to the status.
        if (const morvek_assets::Status restored = limits::restore_defaults(project); !restored.ok())
            status = restored.error();
    }
    ImGui::SameLine();
    if (ImGui::Button("Extended limits")) limits::extend(project);
    ImGui::Separator();
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(limits_page::kColumnSpace / 2, limits_page::kRowSpace / 2));
    if (ImGui::BeginTable("##project-limits", 3)) {
        ImGui::TableNextRow();
        for (const char* header : {"Category", "Used", "Limit"}) {
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(header);
        }
        // The rows are made after the buttons have run, so a press of either button already shows
        // in this frame's table.
        for (const limits_page::Row& row : limits_page::rows(project))
            limits::row(context, row.label, row.used, *row.limit, row.floor, row.maximum);
        // ImGui wants EndTable() only after a BeginTable() that returned true, while the style
        // variable and the disabled block are closed in either case.
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
    ImGui::EndDisabled();
    commit();
    ImGui::Separator();
    uint64_t bytes = 0;
    for (const auto& [id, asset] : project.assets) bytes += asset.data.bytes()->size();
    // Shifting right by 20 turns a byte bound into whole MiB, rounding down; the bundled total is
    // divided as a double to keep one decimal, so 1572864 bytes read as 1.5.
    campaign_view::note(format(
        "Bundled assets: {}/{} \xC2\xB7 {:.1}/{} MiB. Individual files: {} MiB; decoded data: {} MiB; textures: "
        "2048\xC2\xB2; models: {} triangles each, {} across distinct placed variants.",
        project.assets.size(), custom::kMaxAssets, double(bytes) / limits_page::kMiB, custom::kMaxFiles >> 20,
        custom::kMaxFile >> 20, custom::kMaxDecoded >> 20, morvek_assets::grouped(custom::kMaxTriangles),
        morvek_assets::grouped(project::kMaxTriangles)));
    campaign_view::note(format(
        "Saved views: {}/{} \xC2\xB7 Stamps: {}/{} \xC2\xB7 Terrain grid: 32 \xC3\x97 32. These storage and format "
        "bounds are fixed.",
        project.views.size(), project::kMaxViews, project.stamps.size(), project::kMaxStamps));
    campaign_view::note(
        "Audio: 8 distinct disc music tracks and 16 simultaneous custom effects. Project library: 128 maps. Undo "
        "history: 128 edits.");
    campaign_view::note(
        "Retail .msn export stays within 10 characters, 64 ornaments and 64 patrol points. Extended maps use .morvek "
        "export. Original gameplay activation rules still apply during playtests.");
}

}  // namespace morvek_pc::level_editor
