/*
 * Draws the on-screen buttons for the current campaign content and hands the user's choice back as
 * an Action, without applying it. Content::controls picks by content: title, mission selection and
 * equipment go to their own presentation code, while the prologue, results and two end panels are
 * drawn here. Content with no buttons gives an empty result. The death hold's button is separate,
 * because the hold belongs to the Playback, which the button receives directly. Calls belong
 * inside an ImGui frame of the given context.
 */
#include "pc/morvek2/native/campaign/controls.h"

#include <imgui.h>

#include <string>
#include <vector>

#include "pc/morvek2/native/campaign/panels.h"
#include "pc/morvek2/native/campaign/playback.h"
#include "pc/morvek2/native/presentation/equipment/controls.h"
#include "pc/morvek2/native/presentation/selection/controls.h"
#include "pc/morvek2/native/presentation/title/controls.h"

namespace morvek_pc::morvek2::native::campaign {

namespace controls {

// Makes the context current for the object's lifetime and puts the earlier one back afterwards, on
// every return path. Nested objects unwind in reverse order, so each restores what it found.
Current::Current(ImGuiContext& context) : before_(ImGui::GetCurrentContext()) { ImGui::SetCurrentContext(&context); }
Current::~Current() { ImGui::SetCurrentContext(before_); }

bool begin_bottom_area(const char* id, float lift) {
    const ImGuiViewport& view = *ImGui::GetMainViewport();
    // The pivot (0.5, 1) makes this point the window's bottom centre, so it grows upwards as its
    // content grows. With a work area of 1280 x 720 at the origin and a lift of 40, the bottom
    // edge sits at y = 680, centred on x = 640.
    ImGui::SetNextWindowPos(ImVec2(view.WorkPos.x + view.WorkSize.x / 2, view.WorkPos.y + view.WorkSize.y - lift),
                            ImGuiCond_Always, ImVec2(0.5f, 1.0f));
    constexpr ImGuiWindowFlags kArea = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                       ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground |
                                       ImGuiWindowFlags_NoFocusOnAppearing;
    // ImGui needs an End for each Begin, even when Begin returns false, so callers must call End
    // either way.
    return ImGui::Begin(id, nullptr, kArea);
}

}  // namespace controls

namespace {

// The buttons under the results sheet, while no choice is stored.
std::optional<Action> results_buttons(const results::Results& screen, std::string_view confirm,
                                      std::string_view cancel) {
    std::optional<Action> out;
    // With a choice already stored the buttons stay visible but cannot be clicked, so the result
    // is empty and the first choice stands.
    ImGui::BeginDisabled(screen.pending.has_value());
    if (ImGui::Button(("Continue \u00b7 Enter / " + std::string(confirm)).c_str())) out = action::Continue{};
    ImGui::SameLine();
    if (ImGui::Button("Retry mission \u00b7 Start")) out = action::Retry{};
    ImGui::SameLine();
    if (ImGui::Button(("Leave mission \u00b7 " + std::string(cancel)).c_str())) out = action::Leave{};
    ImGui::EndDisabled();
    return out;
}

// The window of the two end panels.
std::optional<Action> end_panel(const char* title, std::string_view confirm, std::string_view cancel) {
    std::optional<Action> out;
    const ImGuiViewport& view = *ImGui::GetMainViewport();
    // Centred only when the window appears, so the user can drag it elsewhere and it stays there,
    // unlike the bottom areas, which are placed anew each frame.
    ImGui::SetNextWindowPos(ImVec2(view.WorkPos.x + view.WorkSize.x / 2, view.WorkPos.y + view.WorkSize.y / 2),
                            ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    if (ImGui::Begin(title, nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings)) {
        if (ImGui::Button(("Retry mission \u00b7 Enter / " + std::string(confirm)).c_str())) out = action::Retry{};
        if (ImGui::Button("Mission selection")) out = action::ToMissionSelection{};
        if (ImGui::Button(("Back \u00b7 " + std::string(cancel)).c_str())) out = action::Leave{};
        ImGui::TextUnformatted("Esc: leave preview");
    }
    ImGui::End();
    return out;
}

}  // namespace

std::optional<Action> Content::controls(ImGuiContext& context, bool circle_confirm, bool back_available) const {
    const std::string_view confirm = controls::confirm_label(circle_confirm);
    const std::string_view cancel = controls::cancel_label(circle_confirm);
    if (const auto* title = std::get_if<content::Title>(&value))
        return presentation::title::controls(context, title->screen, confirm, back_available);
    if (const auto* selection = std::get_if<content::MissionSelection>(&value))
        return presentation::selection::controls(selection->screen, context, confirm, cancel);
    if (const auto* equipment = std::get_if<content::Equipment>(&value))
        return presentation::equipment::controls(equipment->screen, context, confirm, cancel);

    // Declared after the early returns, since those screens are given the context themselves. It
    // lasts to the end of the function, so every End below still runs in the right context.
    const controls::Current current(context);
    std::optional<Action> out;
    if (std::holds_alternative<content::Prologue>(value)) {
        if (controls::begin_bottom_area("##jp-prologue-controls", controls::kContentLift))
            out = panels::skip(context);
        ImGui::End();
    } else if (const auto* results = std::get_if<content::Results>(&value)) {
        if (controls::begin_bottom_area("##jp-results-controls", controls::kContentLift)) {
            // The notes on the buttons' row: stacked above it, they reached
            // up over the sheet's own button icons.
            const std::vector<panels::Line> notes = panels::results_notes(results->screen.results);
            if (!notes.empty()) {
                // The group makes the notes one item, so SameLine puts the buttons beside the
                // whole block and not just its last line. Without notes both are skipped and the
                // buttons start the row.
                ImGui::BeginGroup();
                panels::framed(context, notes, panels::Flow::Across);
                ImGui::EndGroup();
                ImGui::SameLine();
            }
            out = results_buttons(results->screen, confirm, cancel);
        }
        ImGui::End();
    } else if (std::holds_alternative<content::MissionFailed>(value)) {
        out = end_panel(controls::kMissionFailedTitle, confirm, cancel);
    } else if (std::holds_alternative<content::CampaignComplete>(value)) {
        out = end_panel(controls::kCampaignCompleteTitle, confirm, cancel);
    }
    return out;
}

void Playback::death_controls(ImGuiContext& context, bool hidden) {
    // Leaves before any window is begun, so no End is owed on this path.
    if (hidden || !hold.pending) return;
    const controls::Current current(context);
    if (controls::begin_bottom_area("##jp-death-controls", controls::kDeathLift)) panels::continue_button(context, *this);
    ImGui::End();
}

}  // namespace morvek_pc::morvek2::native::campaign
