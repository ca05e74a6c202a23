/*
 * Turns clicks on the mission and hero selection into campaign actions, with invisible ImGui
 * windows laid over the picture and a button bar below it. controls() runs once per GUI frame: it
 * finds the canvas rectangle, submits a zone for each usable entry of `kZones`, then the bar, and
 * returns at most one action. The zone and bar helpers work on the current ImGui context, and each
 * begin_bar() needs its end_bar().
 */
#include "pc/morvek2/native/presentation/selection/controls.h"

#include <imgui.h>

#include <algorithm>

#include "pc/morvek2/native/campaign/controls.h"
#include "pc/morvek2/native/presentation.h"
#include "pc/morvek2/native/presentation/canvas.h"
#include "pc/morvek2/native/presentation/title/controls.h"

namespace morvek_pc::morvek2::native::presentation::selection {

namespace {

namespace edit = native::selection::edit;
using title::kBarAlpha;
using title::kBarLift;
using title::kBarMargin;
using title::kButtonHeight;

constexpr ImGuiWindowFlags kZoneFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                                        ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                        ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNav |
                                        ImGuiWindowFlags_NoFocusOnAppearing;
// These indices split `kZones` into mission rows, hero arrows and scroll arrows, so reordering or
// extending that table means changing them too.
constexpr size_t kFirstHeroZone = 4;
constexpr size_t kFirstScrollZone = 6;

campaign::Action edited(native::selection::Edit e) { return campaign::action::SelectionEdit{e}; }

}  // namespace

// Uses the work area, which leaves out space taken by main menu bars.
std::array<float, 4> rect() {
    const ImGuiViewport& view = *ImGui::GetMainViewport();
    return canvas_rect(
        {view.WorkPos.x, view.WorkPos.y, view.WorkPos.x + view.WorkSize.x, view.WorkPos.y + view.WorkSize.y}, false);
}

bool zone(const std::array<float, 4>& canvas, std::string_view key, size_t number, const Zone& z) {
    // One scale serves both axes. On a canvas 960 wide it is 3, so the first row's 164 × 24 zone
    // becomes 492 × 72, centred 219 left of and 195 above the middle.
    const float scale = (canvas[2] - canvas[0]) / float(kCanvasWidth);
    const float centre_x = (canvas[0] + canvas[2]) / 2 + z.centre[0] * scale;
    const float centre_y = (canvas[1] + canvas[3]) / 2 + z.centre[1] * scale;
    const ImVec2 size(z.size[0] * scale, z.size[1] * scale);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    // ImGui's default minimum window size of 32 × 32 would otherwise enlarge small zones such as
    // the 30 × 12 scroll arrow.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
    ImGui::SetNextWindowPos(ImVec2(centre_x - size.x / 2, centre_y - size.y / 2), ImGuiCond_Always);
    ImGui::SetNextWindowSize(size, ImGuiCond_Always);
    bool clicked = false;
    // Key and number together name the window, so a pair must not be used twice in a frame; ImGui
    // does not display what follows "##".
    const std::string id = "##" + std::string(key) + "-" + std::to_string(number);
    if (ImGui::Begin(id.c_str(), nullptr, kZoneFlags)) {
        // InvisibleButton asserts on a zero size, hence the test first.
        if (size.x > 0 && size.y > 0 && ImGui::InvisibleButton("zone", size)) clicked = true;
        if (*z.tooltip != '\0' && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", z.tooltip);
    }
    // ImGui requires End() even when Begin() returned false, so it stays outside the branch.
    ImGui::End();
    ImGui::PopStyleVar(3);
    return clicked;
}

void begin_bar(const char* id, float min_width) {
    const ImGuiStyle& style = ImGui::GetStyle();
    ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(0, 0, 0, kBarAlpha));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(kBarMargin, kBarMargin));
    // A button is as tall as the font plus twice this padding: a 16-point font gets 10 and reaches
    // 36. A larger padding in the style wins.
    const float padding = std::max(style.FramePadding.y, (kButtonHeight - ImGui::GetFontSize()) / 2);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(style.FramePadding.x, padding));
    const ImGuiViewport& view = *ImGui::GetMainViewport();
    // The pivot (0.5, 1) makes this point the bar's bottom centre, so a taller bar grows upwards.
    ImGui::SetNextWindowPos(ImVec2(view.WorkPos.x + view.WorkSize.x / 2, view.WorkPos.y + view.WorkSize.y - kBarLift),
                            ImGuiCond_Always, ImVec2(0.5f, 1.0f));
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                             ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoMove;
    if (min_width > 0) {
        // A height of 0 lets ImGui fit that axis to the content.
        ImGui::SetNextWindowSize(ImVec2(min_width, 0), ImGuiCond_Always);
    } else {
        flags |= ImGuiWindowFlags_AlwaysAutoResize;
    }
    ImGui::Begin(id, nullptr, flags);
}

void end_bar() {
    ImGui::End();
    // The counts must match what begin_bar() pushed: two style variables and one colour.
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor();
}

std::string start_label(std::string_view confirm) { return "Start \u00b7 Enter / " + std::string(confirm); }
std::string back_label(std::string_view cancel) { return "Back \u00b7 " + std::string(cancel); }

std::optional<campaign::Action> controls(const native::selection::Selection& screen, ImGuiContext& context,
                                         std::string_view confirm, std::string_view cancel) {
    const campaign::controls::Current current(context);
    // While fading or once done, nothing is submitted, so no click can arrive.
    if (screen.state.fade != 0 || screen.state.done) return std::nullopt;
    std::optional<campaign::Action> out;
    const std::array<float, 4> canvas = rect();
    for (size_t number = 0; number < kZones.size(); ++number) {
        std::optional<native::selection::Edit> e;
        if (number < kFirstHeroZone) {
            // Rows are relative to the scroll position: with `first` at 3, row 2 is mission 5. A
            // mission that is not open gets no zone, and so no tooltip either.
            const size_t mission = screen.state.first + number;
            if (!screen.open(mission)) continue;
            e = edit::Mission{mission};
        } else if (number < kFirstScrollZone) {
            // True for the second arrow of the pair, the next character; the scroll arrows work
            // the same way.
            e = edit::Character{number == kFirstHeroZone + 1};
        } else {
            e = edit::Scroll{number == kFirstScrollZone + 1};
        }
        // The loop goes on after a click so that the remaining zones are still submitted this
        // frame; a later hit would replace an earlier one.
        if (zone(canvas, "jp-mission-control", number, kZones[number])) out = edited(*e);
    }
    begin_bar("##jp-mission-bar", 0);
    if (ImGui::Button(start_label(confirm).c_str())) out = campaign::action::Continue{};
    ImGui::SameLine();
    if (ImGui::Button(back_label(cancel).c_str())) out = campaign::action::Leave{};
    end_bar();
    return out;
}

}  // namespace morvek_pc::morvek2::native::presentation::selection
