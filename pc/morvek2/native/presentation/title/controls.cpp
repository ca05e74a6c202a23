/*
 * Lays the title screen's ImGui controls over its picture and returns the action clicked in this
 * frame, if there was one. controls() shows either the notice or, with the menu open and no fade
 * running, one click zone per entry, and then the bottom bar in each case. The zones take their
 * place and scale from rect(), so they follow the picture when the window changes size. Apart from
 * primary_label(), the functions here must run inside an ImGui frame.
 */
#include "pc/morvek2/native/presentation/title/controls.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "pc/morvek2/native/campaign/controls.h"
#include "pc/morvek2/native/presentation.h"
#include "pc/morvek2/native/presentation/canvas.h"

namespace morvek_pc::morvek2::native::presentation::title {

namespace {

using native::title::Title;

// A zone is an input area over an entry already visible in the picture, so its window neither
// shows itself nor takes focus nor rises above other windows.
constexpr ImGuiWindowFlags kZoneFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                                        ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                        ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNav |
                                        ImGuiWindowFlags_NoFocusOnAppearing;

std::optional<campaign::Action> notice() {
    std::optional<campaign::Action> out;
    const ImGuiViewport& view = *ImGui::GetMainViewport();
    // Centred when it appears and not after that, so the user can drag the notice elsewhere.
    ImGui::SetNextWindowPos(ImVec2(view.WorkPos.x + view.WorkSize.x / 2, view.WorkPos.y + view.WorkSize.y / 2),
                            ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    if (ImGui::Begin(kNoticeTitle, nullptr,
                     ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                         ImGuiWindowFlags_NoCollapse)) {
        ImGui::TextUnformatted(kNoticeText);
        if (ImGui::Button(kNoticeButton)) out = campaign::action::Continue{};
    }
    // ImGui needs End after each Begin, even one that returned false.
    ImGui::End();
    return out;
}

// The three entries' zones over the canvas.
std::optional<campaign::Action> zones(ImGuiContext& context, const Title& title) {
    std::optional<campaign::Action> out;
    const std::array<float, 4> canvas = rect(context);
    // Screen points per canvas unit, taken from the width and used for both directions. At a scale
    // of 3 a zone is 288 by 42 points.
    const float scale = (canvas[2] - canvas[0]) / float(kCanvasWidth);
    // These three let a window be exactly as large as its button. ImGui's default minimum of 32
    // points would enlarge a zone 14 high at a scale of 2, which needs 28.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
    for (size_t k = 0; k < native::title::kEntries; ++k) {
        const auto& sprite = title.resources.sprites[native::title::kFirstEntry + k];
        const ImVec2 size(kZoneWidth * scale, kZoneHeight * scale);
        ImGui::SetNextWindowPos(ImVec2(canvas[0] + float(sprite.x) * scale - size.x / 2,
                                       canvas[1] + float(sprite.y) * scale - size.y / 2),
                                ImGuiCond_Always);
        ImGui::SetNextWindowSize(size, ImGuiCond_Always);
        // Each zone is a window of its own and needs a distinct name.
        const std::string id = "##jp-title-choice-" + std::to_string(k);
        if (ImGui::Begin(id.c_str(), nullptr, kZoneFlags)) {
            // ImGui asserts on an invisible button without size, which a canvas rectangle of no
            // width would lead to.
            if (size.x > 0 && size.y > 0 && ImGui::InvisibleButton("zone", size))
                out = campaign::action::TitleChoice{native::title::Choice(k)};
            if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", kEntryTooltips[k]);
        }
        ImGui::End();
    }
    ImGui::PopStyleVar(3);
    return out;
}

std::optional<campaign::Action> bar(const Title& title, std::string_view confirm, bool back_available) {
    std::optional<campaign::Action> out;
    const ImGuiStyle& style = ImGui::GetStyle();
    ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(0, 0, 0, kBarAlpha));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(kBarMargin, kBarMargin));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, style.FrameRounding);
    // Buttons at least kButtonHeight tall.
    const float padding = std::max(style.FramePadding.y, (kButtonHeight - ImGui::GetFontSize()) / 2);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(style.FramePadding.x, padding));
    const ImGuiViewport& view = *ImGui::GetMainViewport();
    // Anchored by the middle of its lower edge, so the bar grows upwards and evenly to both sides
    // as its labels change.
    ImGui::SetNextWindowPos(ImVec2(view.WorkPos.x + view.WorkSize.x / 2, view.WorkPos.y + view.WorkSize.y - kBarLift),
                            ImGuiCond_Always, ImVec2(0.5f, 1.0f));
    constexpr ImGuiWindowFlags kBarFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                           ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                           ImGuiWindowFlags_NoMove;
    if (ImGui::Begin("##jp-title-bar", nullptr, kBarFlags)) {
        if (back_available) {
            if (ImGui::Button(kBackButton)) out = campaign::action::Leave{};
            ImGui::SameLine();
        }
        // During a fade or while the notice is open the primary button stays visible but cannot be
        // clicked. The back button is outside this block and keeps working.
        ImGui::BeginDisabled(title.state.fade != 0 || title.state.notice);
        if (ImGui::Button(primary_label(title, confirm).c_str())) out = campaign::action::Continue{};
        ImGui::EndDisabled();
    }
    ImGui::End();
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor();
    return out;
}

}  // namespace

std::array<float, 4> rect(ImGuiContext& context) {
    // The viewport below belongs to ImGui's current context, so this comes first.
    const campaign::controls::Current current(context);
    const ImGuiViewport& view = *ImGui::GetMainViewport();
    // The content drawing's own fit of the title, over the GUI's work area.
    return canvas_rect({view.WorkPos.x, view.WorkPos.y, view.WorkPos.x + view.WorkSize.x, view.WorkPos.y + view.WorkSize.y},
                       true);
}

std::string primary_label(const Title& title, std::string_view confirm) {
    const std::string_view entry =
        title.state.menu_open ? morvek_core::morvek2::title::label(title.state.choice) : std::string_view("Start");
    // With the menu closed and a confirm button named Cross, the entry part is Start and the text
    // ends in Enter / Cross. The text is also the button's ImGui identity, so another choice makes
    // it a different button.
    return std::string(entry) + " \u00b7 Enter / " + std::string(confirm);
}

std::optional<campaign::Action> controls(ImGuiContext& context, const Title& title, std::string_view confirm,
                                         bool back_available) {
    const campaign::controls::Current current(context);
    std::optional<campaign::Action> out;
    const native::title::State& state = title.state;
    // The notice takes the place of the zones. Those also need the full sprite table, since
    // zones() indexes it without a check of its own.
    if (state.notice) {
        out = notice();
    } else if (state.fade == 0 && state.menu_open && title.resources.sprites.size() >= native::title::kSprites) {
        out = zones(context, title);
    }
    // The last control clicked in the frame wins.
    if (auto pressed = bar(title, confirm, back_available)) out = std::move(pressed);
    return out;
}

}  // namespace morvek_pc::morvek2::native::presentation::title
