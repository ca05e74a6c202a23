// The Scenery page: a campaign map's own props, the disc models of a browsed
// source area placed as scenery, and the placed entries; and the keys and
// buttons that move the selected entry, or the selected campaign prop before
// it: a nudge of one step along an axis, and grounding on the highest
// terrain below. Each key press is its own undo step.
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <cctype>
#include <cstdint>
#include <limits>
#include <string>

#include "assets/format.h"
#include "assets/game/game_assets.h"
#include "pc/level_editor/campaign/cache.h"
#include "pc/level_editor/campaign/ui.h"
#include "pc/level_editor/custom/ui.h"
#include "pc/level_editor/editor.h"
#include "pc/level_editor/gui_context.h"
#include "pc/level_editor/ui.h"
#include "pc/level_editor/ui/controls.h"

namespace morvek_pc::level_editor {

namespace scenery_moves {

// Kept as a 64-bit value so that nudge_scenery() can add and clamp without overflowing. At 1000
// units per metre it allows 320 metres either way.
constexpr int64_t kBound = 320000;        // world units either way
constexpr int32_t kSmallestNudge = 100;  // "Free" and "0.1 m" nudge this far
// Y grows downwards in this world, so being above the terrain means subtracting this from a Y
// value.
constexpr float kAboveTerrain = 1000;

// The selected campaign prop's position, else the selected entry's; none
// without a selection in range.
std::array<int32_t, 3>* target(Editor& editor) {
    // A prop is looked at first, and only when the project has a campaign. The pointer leads into
    // a vector, so it must not be kept across anything that adds or erases entries or replaces the
    // project; callers fetch it again after snapshot().
    project::Project& p = editor.project;
    if (p.campaign && editor.selected_prop && *editor.selected_prop < p.campaign->props.size())
        return &p.campaign->props[*editor.selected_prop].position;
    if (editor.selected_scenery && *editor.selected_scenery < p.scenery.size())
        return &p.scenery[*editor.selected_scenery].position;
    return nullptr;
}

using morvek_assets::format;

// The highest source area number that can be browsed, looked up with the game's index, 0 or 1.
constexpr uint64_t kLastArea[] = {18, 23};  // by game
constexpr int16_t kLastYaw = 4095;
constexpr int32_t kLastFacing = 4095;
// Step lengths in world units, 1000 to the metre. Zero means no snapping, and move_scenery() tests
// for it before dividing.
constexpr std::array<std::pair<const char*, int32_t>, 5> kSnaps = {
    {{"Free", 0}, {"0.1 m", 100}, {"0.5 m", 500}, {"1 m", 1000}, {"2 m", 2000}}};

// A stored yaw outside a turn is left for R to bring round.
using ui::controls::drag_within;

void pick_row(uint8_t& game) {
    // The mask brings any stored value down to one of the two games, and scenery() applies the
    // same mask before indexing by game.
    project::Game which = project::Game(game & 1);
    // A selectable without a size fills the whole row. Giving it the width of its text leaves
    // space for the second one on the same line.
    if (ImGui::Selectable("Morvek", which == project::Game::Morvek, 0, ImGui::CalcTextSize("Morvek"))) game = 0;
    ImGui::SameLine();
    if (ImGui::Selectable("Morvek 2", which == project::Game::Morvek2, 0, ImGui::CalcTextSize("Morvek 2"))) game = 1;
}

}  // namespace scenery_moves

void Editor::campaign_scenery(ImGuiContext& context) {
    using namespace scenery_moves;
    const CurrentContext current(context);
    if (!project.campaign) return;
    auto& props = project.campaign->props;
    // The part after ### alone forms the widget's ID, so the header stays open when the number of
    // props in its label changes.
    if (!ImGui::CollapsingHeader(format("Original map props \xC2\xB7 {}###original-props", props.size()).c_str()))
        return;
    // a.
    ImGui::TextWrapped(
        "These placements use the campaign's own object library. Solid walls and floors are edited separately under "
        "Terrain.");
    // b.
    const std::vector<std::string>* names = campaign_cache ? &*campaign_cache->assets.object_names : nullptr;
    ImGui::BeginChild("##props", ImVec2(0, std::min(180.0f, ImGui::GetFrameHeightWithSpacing() * float(props.size()) + 8)),
                      false);
    for (size_t i = 0; i < props.size(); ++i) {
        const uint64_t object = props[i].part;
        const bool known = names && object < names->size();
        ImGui::PushID(int(i));
        if (ImGui::Selectable(format("{} \xC2\xB7 {}", i, known ? (*names)[object] : std::string("Object")).c_str(),
                              selected_prop == i)) {
            // Selecting a prop clears the scenery selection, and scenery rows do the reverse, so
            // the keys and buttons have one clear target.
            selected_prop = i;
            selected_scenery.reset();
            tool = 0;
        }
        ImGui::PopID();
    }
    ImGui::EndChild();
    // c.
    if (!selected_prop || *selected_prop >= props.size()) return;
    const size_t index = *selected_prop;
    campaign::ui::coordinates(context, "source-prop", props[index].position);
    drag_within<int32_t>("##prop-yaw", props[index].facing, 0, kLastFacing, 0.25f, "Yaw %d");
    // The button can still be pressed at the limit, where the second condition makes it do
    // nothing. The copy goes to the end, so existing indices stay valid, and it becomes the
    // selection.
    if (ImGui::Button("Duplicate") && props.size() < project.limits.props) {
        props.push_back(props[index]);
        selected_prop = props.size() - 1;
    }
    ImGui::SameLine();
    bool grounding = false;
    if (ImGui::Button("Delete")) {
        // From here on props[index] may be another prop or lie past the end, so nothing below uses
        // the index again.
        props.erase(props.begin() + std::ptrdiff_t(index));
        selected_prop.reset();
    }
    if (ImGui::Button("Ground on terrain \xC2\xB7 End")) grounding = true;
    ImGui::TextWrapped(
        "Click terrain to move \xC2\xB7 F: frame \xC2\xB7 R: rotate \xC2\xB7 arrows: nudge \xC2\xB7 Ctrl+D: "
        "duplicate \xC2\xB7 Delete: remove");
    // ground_scenery() finds its object through target(), which prefers the selected campaign
    // prop, so no index is passed.
    if (grounding) ground_scenery();
}

void Editor::scenery(ImGuiContext& context, const morvek_assets::game::GameAssets& disc) {
    using namespace scenery_moves;
    const CurrentContext current(context);
    ImGui::TextUnformatted("Scenery from your discs");
    if (ImGui::CollapsingHeader("Browse disc assets")) {
        pick_row(browse_game);
        const size_t game = browse_game & 1;
        ui::controls::drag<uint64_t>("##area", browse_area, 0, kLastArea[game], 0.25f, "Source area %llu");
        // Loading happens on the button press alone. The list below asks scenery_sources for the
        // area on each frame and is drawn when that finds one.
        if (ImGui::Button("Browse area assets"))
            if (const auto loaded = scenery_sources.load(disc, project::Game(game), browse_area); !loaded.ok())
                status = loaded.error();
        ImGui::TextWrapped(
            "Decorative scenery casts shadows and receives lighting. Build solid ground, walls and traps with the "
            "Terrain palette.");
        ImGui::InputTextWithHint("##scenery-search", "Search scenery\xE2\x80\xA6", &palette_filter);
        if (const assets::Source* source = scenery_sources.find(project::Game(game), browse_area)) {
            // Both the search text and the names go through the same folding before they are
            // compared. An empty search is found at position 0 of any name and so filters nothing
            // out.
            const std::string wanted = ui::controls::search_folded(palette_filter);
            const auto& parts = source->part_list();
            ImGui::BeginChild("##scenery-models", ImVec2(0, 200), false);
            // At the limit the models stay visible but cannot be added.
            ImGui::BeginDisabled(project.scenery.size() >= project.limits.scenery);
            for (size_t i = 0; i < parts.size(); ++i) {
                // Parts without geometry are skipped, not removed, so i remains the part's true
                // index in the source. That index is what the placed entry stores.
                if (parts[i].geometry.empty()) continue;
                // The name list may be shorter than the part list. A nameless part 7 is shown, and
                // placed, as "Object 7".
                const std::string name = i < source->names.size() ? source->names[i] : format("Object {}", i);
                if (ui::controls::search_folded(name).find(wanted) == std::string::npos) continue;
                ImGui::PushID(int(i));
                if (ImGui::Button(("+ " + name).c_str())) {
                    // The values are in the order of the fields: no custom model, name, game,
                    // area, part, position and yaw. A field added in the middle of the struct
                    // would shift them.
                    project.scenery.push_back({std::nullopt, name, project::Game(game), browse_area, i,
                                               ui::controls::placement_point(*this), 0});
                    selected_scenery = project.scenery.size() - 1;
                    selected_prop.reset();
                    tool = 0;
                }
                ImGui::PopID();
            }
            ImGui::EndDisabled();
            ImGui::EndChild();
        }
    }
    ImGui::Separator();
    ImGui::TextUnformatted("Placed scenery");
    for (size_t i = 0; i < project.scenery.size(); ++i) {
        ImGui::PushID(int(i));
        if (ImGui::Selectable(project.scenery[i].name.c_str(), selected_scenery == i)) {
            selected_scenery = i;
            selected_prop.reset();
            tool = 0;
        }
        ImGui::PopID();
    }
    if (!selected_scenery || *selected_scenery >= project.scenery.size()) return;
    const size_t index = *selected_scenery;
    // This reference is good until the vector changes. Duplicate and Delete are therefore carried
    // out at the end, after the last use of entry.
    project::Scenery& entry = project.scenery[index];
    // a.
    ImGui::TextUnformatted("Snap");
    for (const auto& [label, step] : kSnaps) {
        ImGui::SameLine();
        if (ImGui::Selectable(label, grid_step == step, 0, ImGui::CalcTextSize(label))) grid_step = step;
    }
    // b, c.
    ImGui::TextWrapped("Arrows: nudge X/Z \xC2\xB7 Page Up/Down: height \xC2\xB7 End: ground on terrain");
    // The press is only noted here. The move waits until the position fields below have been
    // handled, so it works from their latest values.
    const bool grounding = ImGui::Button("Ground on terrain  End");
    // d.
    ImGui::Separator();
    ImGui::InputText("##scenery-name", &entry.name);
    // e.
    if (entry.custom) {
        custom::ui::model(context, *entry.custom, project.assets);
    } else {
        ImGui::TextDisabled("%s", format("{} \xC2\xB7 source area {} \xC2\xB7 object {}",
                                         entry.game == project::Game::Morvek ? "Morvek" : "Morvek 2", entry.stage,
                                         entry.part)
                                      .c_str());
    }
    // f.
    ImGui::TextWrapped(
        "Click or drag in 3D to place precisely; map view uses cell centres. Coordinates use 1000 units per metre.");
    // g.
    constexpr std::array<const char*, 3> kAxes = {"X %d", "Y %d", "Z %d"};
    for (size_t axis = 0; axis < 3; ++axis) {
        ImGui::PushID(int(axis));
        // The three fields share one label and are told apart by the axis pushed as an ID. The
        // bounds are the same ones that nudging and dragging keep to.
        drag_within<int32_t>("##position", entry.position[axis], -int32_t(kBound), int32_t(kBound), 100, kAxes[axis]);
        ImGui::PopID();
    }
    drag_within<int16_t>("##yaw", entry.yaw, 0, kLastYaw, 0.25f, "Yaw %d");
    // h.
    if (ImGui::Button("Rotate 90\xC2\xB0")) entry.yaw = int16_t(ui::turned(entry.yaw));
    ImGui::SameLine();
    ImGui::BeginDisabled(project.scenery.size() >= project.limits.scenery);
    bool duplicate = ImGui::Button("Duplicate");
    ImGui::EndDisabled();
    ImGui::SameLine();
    const bool remove = ImGui::Button("Delete");
    if (duplicate) {
        project.scenery.push_back(project.scenery[index]);
        selected_scenery = project.scenery.size() - 1;
    } else if (remove) {
        project.scenery.erase(project.scenery.begin() + std::ptrdiff_t(index));
        selected_scenery.reset();
    }
    if (grounding) ground_scenery();
}

// Moves the target one step along an axis, where 0, 1 and 2 are X, Y and Z and the sign of
// direction gives the way. The snapshot and commit around the change make one undo step.
void Editor::nudge_scenery(uint8_t axis, int32_t direction) {
    using namespace scenery_moves;
    // Snapping to nothing or to 0.1 m both give a nudge of 100 units, so a key press always asks
    // for some movement; a 2 m snap gives 2000.
    const int64_t step = grid_step > kSmallestNudge ? grid_step : kSmallestNudge;
    snapshot();
    std::array<int32_t, 3>* position = target(*this);
    if (position && axis < 3) {
        int32_t& value = (*position)[axis];
        // The sum is made in 64 bits and then clamped, so it cannot wrap. From 319950, one step of
        // 100 upwards gives 320050, which is stored as 320000.
        value = int32_t(std::clamp(int64_t(value) + int64_t(direction) * step, -kBound, kBound));
    }
    commit();
}

// Moves the selected scenery entry, not a campaign prop, to a point from the 3-D view. It may be
// called repeatedly during a drag.
void Editor::move_scenery(const std::array<float, 3>& point) {
    using namespace scenery_moves;
    if (!unlocked || !selected_scenery || *selected_scenery >= project.scenery.size()) return;
    // X and Z land on the snap step; Y is only rounded.
    const double s = double(grid_step);
    // With a 500 step, 1260 is 2.52 steps, rounds to 3 and lands on 1500, while 1240 lands on
    // 1000. With a step of 0 the value is rounded to a whole unit.
    const auto snapped = [&](float v) { return s > 0 ? std::round(std::round(double(v) / s) * s) : std::round(double(v)); };
    const auto whole = [](double v) {
        // Clamping does not remove a NaN, and converting one to an integer is undefined, so it is
        // turned into 0 first. Infinities are handled by the clamp.
        return std::isnan(v) ? int32_t(0) : int32_t(std::clamp(v, double(-kBound), double(kBound)));
    };
    const std::array<int32_t, 3> to{whole(snapped(point[0])), whole(std::round(double(point[1]))),
                                    whole(snapped(point[2]))};
    std::array<int32_t, 3>& position = project.scenery[*selected_scenery].position;
    // While the pointer stays within one snap step the target does not change, and no snapshot is
    // taken for it.
    if (to == position) return;
    // Committed when the drag ends.
    snapshot();
    position = to;
}

// Drops a vertical ray from above the whole terrain and puts the target where it hits. The
// target's own height is not used, so an object sunk below the ground is brought up as well.
void Editor::ground_scenery() {
    using namespace scenery_moves;
    std::array<int32_t, 3>* position = target(*this);
    if (!position) return;
    // Up is negative Y, so the highest corner is the one with the smallest Y.
    float highest = std::numeric_limits<float>::infinity();
    for (const debug::terrain::Surface& surface : terrain_surfaces)
        for (const debug::terrain::Point& corner : surface.corners) highest = std::min(highest, corner[1]);
    // If the highest corner is at -3000 the ray starts at -4000 and runs towards positive Y, which
    // is down.
    const float start = terrain_surfaces.empty() ? -kAboveTerrain : highest - kAboveTerrain;
    const auto hit = debug::terrain::pick(terrain_surfaces, {float((*position)[0]), start, float((*position)[2])},
                                          {0, 1, 0});
    if (!hit) {
        // Returning before the snapshot means a miss leaves no undo step behind.
        status = "No solid terrain below this scenery";
        return;
    }
    // The snapshot is taken once a hit is certain, and the target is looked up again after it
    // instead of reusing the earlier pointer.
    snapshot();
    (*target(*this))[1] = (*hit)[1];
    commit();
}

}  // namespace morvek_pc::level_editor
