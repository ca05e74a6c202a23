#include "pc/level_editor/limits.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <string>

#include "assets/format.h"
#include "pc/level_editor/project.h"

namespace morvek_pc::level_editor::limits {

namespace {

struct Use {
    const char* label;
    uint64_t used;
    uint64_t allowed;
    uint64_t maximum;
};

uint64_t most_cues(const std::vector<project::Event>& events) {
    uint64_t most = 0;
    for (const auto& event : events) most = std::max<uint64_t>(most, event.cues.size());
    return most;
}

}  // namespace

morvek_assets::Status Limits::validate(const project::Project& project) const {
    uint64_t actors = 0, props_used = 0, pickups_used = 0, edits = 0, ornaments_used = 0, patrol_used = 0;
    if (const auto& c = project.campaign) {
        actors = c->actors.size();
        props_used = c->props.size();
        pickups_used = c->pickups.size();
        edits = c->terrain.size();
        for (const auto& actor : c->actors) patrol_used = std::max<uint64_t>(patrol_used, actor.spawn.patrol.size());
    } else {
        for (const auto& cell : project.mission.map) ornaments_used += cell.ornament != 0xFF;
    }
    const auto& own = project.mission.limits;
    const std::array<Use, 9> uses = {{
        {"Campaign characters", actors, characters, kMaxCharacters},
        {"Source props", props_used, props, kMaxProps},
        {"Pickups", pickups_used, pickups, kMaxPickups},
        {"Terrain edits", edits, terrain, kMaxTerrain},
        {"Scenery", project.scenery.size(), scenery, kMaxScenery},
        {"Events", project.events.size(), events, kMaxEvents},
        {"Cues per event", most_cues(project.events), cues, kMaxCues},
        {"Ornaments", ornaments_used, own.ornaments, kMaxOrnaments},
        {"Patrol points", patrol_used, own.patrol, kMaxPatrol},
    }};
    for (const Use& u : uses)
        if (u.used > u.allowed || u.allowed > u.maximum)
            return morvek_assets::fail(morvek_assets::format("{}: {} used / {} allowed (maximum {}). Adjust project Limits.",
                                                             u.label, u.used, u.allowed, u.maximum));
    return {};
}

void row(ImGuiContext& context, std::string_view label, uint64_t use, uint64_t& value, uint64_t minimum,
         uint64_t maximum) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(&context);
    const uint64_t lowest = std::max(use, minimum);
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(label.data(), label.data() + label.size());
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(std::to_string(use).c_str());
    ImGui::TableNextColumn();
    const std::string id = "##" + std::string(label);
    ImGui::DragScalar(id.c_str(), ImGuiDataType_U64, &value, 1.0f, &lowest, &maximum, "%llu",
                      ImGuiSliderFlags_AlwaysClamp);
    ImGui::SetCurrentContext(previous);
}

}  // namespace morvek_pc::level_editor::limits
