/*
 * Builds the overlay text of a running mission and draws it. status_lines gathers the lines
 * without touching ImGui, and status prints them in the given context and then restores the
 * previous one.
 */
#include "pc/trial/status.h"

#include <imgui.h>

#include <variant>

namespace morvek_pc::trial {

namespace {

namespace game_trial = morvek_core::game::trial;

// Scales 0 to 255 onto ImGui's 0 to 1, so 128 becomes about 0.5.
ImVec4 colour_of(const std::array<uint8_t, 4>& c) {
    return ImVec4(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f);
}

}  // namespace

// The view points into a constant table, so it stays valid for the whole run.
std::string_view objective_label(morvek_assets::trial::mission::Objective objective) {
    const size_t i = size_t(objective);
    return kObjectiveLabels[i < kObjectiveLabels.size() ? i : kObjectiveLabels.size() - 1];
}

std::string_view theme_name(uint64_t theme) {
    return kThemeNames[theme < kThemeNames.size() ? size_t(theme) : kThemeNames.size() - 1];
}

std::vector<StatusLine> status_lines(const morvek_assets::trial::mission::Mission& mission, bool preview,
                                     const game_trial::State& state, bool allow_note) {
    std::vector<StatusLine> lines;
    std::string first(objective_label(mission.objective));
    if (mission.stealth) first += " · Never be spotted";
    first += " · Esc: editor · F5: retry";
    lines.push_back({std::move(first), std::nullopt});
    if (preview)
        lines.push_back({"Preview · WASD / QE fly · hold right mouse to look · F2 returns to player", std::nullopt});
    // A mission still in progress is in neither phase and gets no result line.
    if (std::holds_alternative<game_trial::phase::Cleared>(state.phase)) {
        lines.push_back({"Mission complete", kCompleteColour});
    } else if (const auto* failed = std::get_if<game_trial::phase::Failed>(&state.phase)) {
        const size_t reason = size_t(failed->reason);
        // An unknown reason falls back to the first entry, the general "Mission failed", unlike
        // the labels above, which fall back to the last.
        lines.push_back({std::string(kFailureReasons[reason < kFailureReasons.size() ? reason : 0]), kFailureColour});
    }
    // The notice comes last, below any result, and an empty one adds no blank line.
    if (allow_note && state.notice && !state.notice->text.empty()) lines.push_back({state.notice->text, std::nullopt});
    return lines;
}

void status(ImGuiContext& context, const morvek_assets::trial::mission::Mission& mission, bool preview,
            const game_trial::State& state, bool allow_note) {
    ImGuiContext* const before = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(&context);
    for (const StatusLine& line : status_lines(mission, preview, state, allow_note)) {
        // The "%s" and TextUnformatted both print the text literally, so a percent sign in a
        // notice is not read as a format.
        if (line.colour)
            ImGui::TextColored(colour_of(*line.colour), "%s", line.text.c_str());
        else
            ImGui::TextUnformatted(line.text.c_str());
    }
    ImGui::SetCurrentContext(before);
}

}  // namespace morvek_pc::trial
