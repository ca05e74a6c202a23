/*
 * Counts what a project uses and holds it to two bounds: the allowance stored in the project and a
 * fixed maximum. The counts from usage feed validate, which reports the first breach, while
 * restore_defaults and extend replace the allowances as a whole. The row function draws one
 * allowance as an editable table row and keeps its value from dropping below the current use.
 */
#include "pc/level_editor/limits.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "assets/format.h"
#include "pc/level_editor/project.h"

namespace morvek_pc::level_editor::limits {

using morvek_assets::Status;

namespace {

// Valid when used <= allowed <= maximum.
struct Use {
    const char* label;
    uint64_t used;
    uint64_t allowed;
    uint64_t maximum;
};

}  // namespace

// A project with a campaign is counted by its campaign lists, any other by its mission map;
// scenery and events count in both cases.
Usage usage(const project::Project& project) {
    Usage u;
    if (const auto& c = project.campaign) {
        u.characters = c->actors.size();
        u.props = c->props.size();
        u.pickups = c->pickups.size();
        u.terrain = c->terrain.size();
        // Patrol is the longest single route, not a sum: routes of 3, 7 and 2 points give 7. Cues
        // are counted the same way per event.
        for (const auto& actor : c->actors) u.patrol = std::max<uint64_t>(u.patrol, actor.spawn.patrol.size());
    } else {
        u.placements = project.mission.placements.size();
        // 0xFF marks a cell without an ornament; the comparison adds 0 or 1.
        for (const auto& cell : project.mission.map) u.ornaments += cell.ornament != 0xFF;
        for (const auto& placement : project.mission.placements)
            u.patrol = std::max<uint64_t>(u.patrol, placement.route.size());
    }
    u.scenery = project.scenery.size();
    u.events = project.events.size();
    for (const auto& event : project.events) u.cues = std::max<uint64_t>(u.cues, event.cues.size());
    return u;
}

Status Limits::validate(const project::Project& project) const {
    const Usage u = usage(project);
    const auto& own = project.mission.limits;
    const std::array<Use, 9> uses = {{
        {"Campaign characters", u.characters, characters, kMaxCharacters},
        {"Source props", u.props, props, kMaxProps},
        {"Pickups", u.pickups, pickups, kMaxPickups},
        {"Terrain edits", u.terrain, terrain, kMaxTerrain},
        {"Scenery", u.scenery, scenery, kMaxScenery},
        {"Events", u.events, events, kMaxEvents},
        {"Cues per event", u.cues, cues, kMaxCues},
        {"Ornaments", u.ornaments, own.ornaments, kMaxOrnaments},
        {"Patrol points", u.patrol, own.patrol, kMaxPatrol},
    }};
    // The allowance itself is checked too: 5 used of 9 allowed still fails when the maximum is 8.
    for (const Use& use : uses)
        if (use.used > use.allowed || use.allowed > use.maximum)
            return morvek_assets::fail(morvek_assets::format("{}: {} used / {} allowed (maximum {}). Adjust project Limits.",
                                                             use.label, use.used, use.allowed, use.maximum));
    return {};
}

Status restore_defaults(project::Project& project) {
    // Works on a copy so that a project that does not fit the defaults stays untouched.
    project::Project copy = project;
    copy.limits = Limits{};
    copy.mission.limits = morvek_assets::trial::mission::Limits{};
    if (!copy.validate().ok())
        return morvek_assets::fail("Remove excess objects before restoring default limits; nothing was deleted.");
    project = std::move(copy);
    return {};
}

void extend(project::Project& project) {
    // The values are matched by position, so their order must follow the order of the fields in
    // Limits.
    project.limits = Limits{kMaxCharacters, kMaxProps, kMaxPickups, kMaxTerrain, kMaxScenery, kMaxEvents, kMaxCues};
    project.mission.limits = {kMaxCharacters, kMaxOrnaments, kMaxPatrol};
}

void row(ImGuiContext& context, std::string_view label, uint64_t use, uint64_t& value, uint64_t minimum,
         uint64_t maximum) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(&context);
    // A use past the maximum (an invalid file) leaves an empty range at it.
    const uint64_t lowest = std::min(std::max(use, minimum), maximum);
    // Runs on every draw, even without input: with a use of 12 and a maximum of 64, a value of 5
    // becomes 12. The min above keeps lowest from passing maximum, which std::clamp requires.
    value = std::clamp(value, lowest, maximum);
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    // A string_view need not end in a null byte, so the end is passed as well.
    ImGui::TextUnformatted(label.data(), label.data() + label.size());
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(std::to_string(use).c_str());
    ImGui::TableNextColumn();
    // ImGui hides text after ## but still builds the ID from it, so labels must differ within a
    // table.
    const std::string id = "##" + std::string(label);
    ImGui::DragScalar(id.c_str(), ImGuiDataType_U64, &value, 1.0f, &lowest, &maximum, "%llu",
                      ImGuiSliderFlags_AlwaysClamp);
    ImGui::SetCurrentContext(previous);
}

}  // namespace morvek_pc::level_editor::limits
