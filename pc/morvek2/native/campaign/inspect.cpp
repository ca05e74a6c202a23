/*
 * Draws the status overlay and the developer window for whatever content is current.
 * Content::inspect makes the given ImGui context current, puts the readout at the top right when
 * there is reason to, and then fills the window with lines picked by the content's type. Nothing
 * is kept between calls, as the text is rebuilt from the session, the run and the host objects
 * each time. Only window_open and paused are written back, through the ImGui widgets.
 */
#include "pc/morvek2/native/campaign/inspect.h"

#include <imgui.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "assets/codec_json.h"
#include "assets/format.h"
#include "pc/morvek2/native/campaign/controls.h"
#include "pc/morvek2/native/campaign/panels.h"
#include "pc/morvek2/native/campaign/playback.h"

namespace morvek_pc::morvek2::native::campaign {

namespace {

using morvek_assets::format;

// The one plain text form of every value the window shows (objective,
// phase, position, water, event names, actor state, introduction phase):
// its compact JSON text.
template <class T>
std::string text(const T& value) {
    return morvek_assets::codec::to_json_text(value);
}

// The text goes in unformatted, so a percent sign within a JSON value is printed as it is.
void line(const std::string& s) { ImGui::TextUnformatted(s.c_str()); }

void gameplay_lines(const Session& session) {
    const morvek_core::morvek2::world::World& world = session.world;
    line(format("Objective: {}; {}", text(world.mission.objective), text(world.mission.phase)));
    // A world without a player is still shown, with the position reading "none".
    const morvek_core::morvek2::actor::Actor* player = world.player();
    line(format("Player position: {}; water: {}", player ? text(player->position) : std::string("none"),
                text(world.water)));
    line(format("Unconnected events observed: {}", text(session.reported_events)));
    ImGui::Dummy(ImVec2(0, inspect::kActorSpacing));
    ImGui::Separator();
    ImGui::Dummy(ImVec2(0, inspect::kActorSpacing));
    for (size_t i = 0; i < world.agents.size(); ++i) {
        const morvek_core::morvek2::actor::Actor& a = world.agents[i].actor;
        // Agents and instances are matched by index; an agent beyond the end of the instances
        // shows voice 0.
        const uint8_t voice = i < world.instances.size() ? world.instances[i].cast_slot : 0;
        // Active means only that the hidden flag is clear, so an agent with HP 0 can still read as
        // active.
        const bool active = (a.flags & morvek_core::morvek2::actor::kHidden) == 0;
        line(format("{}: kind {:02x} \u00b7 {} \u00b7 HP {} \u00b7 action {:03x} \u00b7 voice {} \u00b7 active {}", i,
                    a.kind, text(a.state), a.health, a.motion.action, voice, active));
    }
}

// The lines of the current content; true after those the skip hint
// follows.
bool content_lines(const Content& content, const Run& run) {
    if (const auto* gameplay = std::get_if<content::Gameplay>(&content.value)) {
        gameplay_lines(gameplay->session);
        return false;
    }
    if (const auto* intro = std::get_if<content::Introduction>(&content.value)) {
        line(format("Chapter introduction \u00b7 {} \u00b7 narration tick {}", text(intro->introduction.state.phase),
                    intro->introduction.state.frames));
        return true;
    }
    if (const auto* movie = std::get_if<content::Movie>(&content.value)) {
        line(format("Movie frame {} \u00b7 disc audio {}", movie->movie.shown(), movie->movie.clip ? "loaded" : "absent"));
        return true;
    }
    if (const auto* story = std::get_if<content::Story>(&content.value)) {
        const native::story::Story& host = story->host;
        line(format("{} actor tracks \u00b7 disc dialogue {}", host.resources.script.actors.size(),
                    story->dialogue ? "loaded" : "absent"));
        ImGui::TextWrapped("Scripted blood is supported. Other timed effects and distortion remain pending.");
        // Both sides are compared as signed 32-bit numbers: with a duration of 300 the line is
        // missing at frame 299 and there from frame 300 on.
        if (int32_t(host.playback.frame) >= int32_t(host.resources.script.duration)) line("Scene complete.");
        return false;
    }
    // Content of any other type, a title or a results screen for example, gets just the run's
    // place in the campaign.
    line(format("Mission {} \u00b7 sequence {}", run.mission, run.sequence));
    return false;
}

}  // namespace

void Content::inspect(ImGuiContext& context, const Run& run, bool& window_open, bool& paused, std::string_view message,
                      const std::vector<panels::Line>& readout, bool hidden) const {
    // Lives to the end of the function, so the caller's context comes back on the early return
    // below as well.
    const controls::Current current(context);
    // A message shows the overlay even when it is hidden and the window is closed. Without one the
    // overlay needs hidden off and either the window open or the simulation paused.
    if (!message.empty() || (!hidden && (window_open || paused))) {
        const ImGuiViewport& view = *ImGui::GetMainViewport();
        // The pivot (1, 0) makes this point the overlay's top right corner, so the overlay grows
        // to the left as its text gets longer. In a work area 1280 wide that starts at (0, 0), the
        // corner stands at (1268, 36).
        ImGui::SetNextWindowPos(ImVec2(view.WorkPos.x + view.WorkSize.x - controls::kOverlayRight,
                                       view.WorkPos.y + controls::kOverlayDown),
                                ImGuiCond_Always, ImVec2(1.0f, 0.0f));
        // NoInputs lets clicks through to what lies beneath, and NoBackground leaves the fill to
        // panels::framed.
        constexpr ImGuiWindowFlags kArea = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                           ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground |
                                           ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoInputs;
        if (ImGui::Begin("##jp-status-overlay", nullptr, kArea)) panels::framed(context, readout);
        ImGui::End();
    }
    if (!window_open) return;
    // The size applies only while ImGui has none stored for the window, so the user's own resizing
    // is kept.
    ImGui::SetNextWindowSize(ImVec2(inspect::kWindowWidth, inspect::kWindowHeight), ImGuiCond_FirstUseEver);
    // The window's close button clears window_open; the contents are then left out from the next
    // call on.
    if (ImGui::Begin(inspect::kWindowTitle, &window_open)) {
        ImGui::TextWrapped("Modern lighting and some effects are still being connected.");
        ImGui::Checkbox("Pause simulation", &paused);
        if (content_lines(*this, run)) line("Start / Circle: skip \u00b7 Start + Select: leave preview");
    }
    ImGui::End();
}

}  // namespace morvek_pc::morvek2::native::campaign
