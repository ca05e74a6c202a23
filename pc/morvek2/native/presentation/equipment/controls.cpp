/*
 * Turns clicks on the equipment screen into at most one campaign action per frame. `controls` lays
 * a click zone over each item cell, then draws a bar of buttons that wraps to the window's width.
 * The result is only returned: the screen's state is read and never changed here.
 */
#include "pc/morvek2/native/presentation/equipment/controls.h"

#include <imgui.h>

#include <algorithm>
#include <array>

#include "pc/morvek2/native/campaign/controls.h"
#include "pc/morvek2/native/presentation/selection/controls.h"

namespace morvek_pc::morvek2::native::presentation::equipment {

namespace {

namespace edit = native::equipment::edit;

campaign::Action edited(native::equipment::Edit e) { return campaign::action::EquipmentEdit{e}; }

// A button on the row, or on the next when the row has no room left.
bool wrapped_button(const std::string& label, bool first) {
    if (!first) {
        const ImGuiStyle& style = ImGui::GetStyle();
        const float width = ImGui::CalcTextSize(label.c_str()).x + 2 * style.FramePadding.x;
        // The right edge the button would have if it stayed on the row. With the last item ending
        // at 100, spacing 8 and width 60 that is 168, so a content edge at 160 leaves it on the
        // next line, ImGui's default.
        const float right = ImGui::GetItemRectMax().x + style.ItemSpacing.x + width;
        if (right <= ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x) ImGui::SameLine();
    }
    return ImGui::Button(label.c_str());
}

}  // namespace

std::string remove_label(std::string_view cancel) { return "\u2212 Remove \u00b7 " + std::string(cancel); }
std::string add_label(std::string_view confirm) { return "+ Add \u00b7 " + std::string(confirm); }

std::optional<campaign::Action> controls(const native::equipment::Selection& screen, ImGuiContext& context,
                                         std::string_view confirm, std::string_view cancel) {
    const campaign::controls::Current current(context);
    // While the timer runs or the screen is done, neither zones nor bar are submitted.
    if (screen.state.timer != 0 || screen.state.done) return std::nullopt;
    std::optional<campaign::Action> out;
    const std::array<float, 4> canvas = selection::rect();
    const auto& cells = screen.rules.cells;
    for (size_t i = 0; i < cells.size(); ++i) {
        // Cells without stock get a zone too, and the action carries the cell's index, not its
        // item.
        const selection::Zone z{{float(cells[i].x), float(cells[i].y)}, {kItemZone, kItemZone}};
        if (selection::zone(canvas, "jp-equipment-item", i, z)) out = edited(edit::Select{i});
    }
    // A canvas 320 wide gives a bar of 304; one 200 wide would give 184 and is raised to 240.
    selection::begin_bar("##jp-equipment-bar", std::max(canvas[2] - canvas[0] - kBarInset, kMinBarWidth));
    if (wrapped_button(remove_label(cancel), true)) out = edited(edit::Remove{});
    if (wrapped_button(add_label(confirm), false)) out = edited(edit::Add{});
    if (wrapped_button(kReadyLabel, false)) out = campaign::action::Continue{};
    if (wrapped_button(kCancelLabel, false)) out = campaign::action::Leave{};
    selection::end_bar();
    return out;
}

}  // namespace morvek_pc::morvek2::native::presentation::equipment
