/*
 * Draws the modal in which inputs are bound to actions, and applies its clicks to the caller's
 * bindings. Editor holds the window's state between passes: open flag, page shown, waiting cell
 * and foot message. Each call of show lays out the page and hands clicks to the small state
 * methods, which touch no ImGui state themselves. Clicking a cell only records a capture; no input
 * is read or assigned here. Clearing and resetting do write the bindings, and show returns true
 * for just those two.
 */
#include "pc/controls/editor.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cfloat>

#include "pc/modal/fitted.h"

namespace morvek_pc::controls::editor {

using bindings::Bindings;
using bindings::Target;

namespace {

constexpr const char* kTitle = "Controls";
constexpr float kMaxWidth = 580;
constexpr float kScreenMarginX = 48;
constexpr float kOuterMarginY = 60;
constexpr float kOuterMinHeight = 160;
constexpr float kTableMarginY = 300;
constexpr float kTableMinHeight = 120;
constexpr float kSeparatorSpacing = 6;
const ImVec2 kCellPadding(8, 5);
const ImVec2 kCellButton(146, 23);
constexpr ImU32 kBackdrop = IM_COL32(0, 0, 0, 100);

// Indexed by the numeric value of Target, so the order must follow the enumerators. A label too
// many fails to compile, but one too few compiles and leaves the last target with an empty label.
constexpr std::array<std::string_view, bindings::kTargets> kActionLabels = {
    "Forward / up",
    "Backward / down",
    "Turn left",
    "Turn right",
    "Jump \u00B7 Cross",
    "Attack \u00B7 Square",
    "Crouch / guard stance \u00B7 Circle",
    "Use item \u00B7 Triangle",
    "Look / aim \u00B7 L1",
    "Crouch / modifier / optional guard \u00B7 R1",
    "Previous item \u00B7 L2",
    "Next item \u00B7 R2",
    "Map \u00B7 Select",
    "Pause \u00B7 Start",
    "Walk modifier (optional)",
    "Draw / sheathe (optional)",
    "Use bandage (optional)",
};

constexpr const char* kInstruction =
    "Click a binding, then press a key, button or stick direction. Changes save automatically. \u00D7 clears a "
    "binding; Escape cancels capture.";
constexpr std::array<const char*, 3> kMainNotes = {
    "Actions shown for original layout 1. Other original layouts still apply. Assigning an input moves it from its "
    "previous action.",
    "F1 > Movement > Shift / Circle action follows the moveset by default: M1 crouches; M2 guards/dashes, with R1 "
    "for crouch. In the M1 scheme, optional R1 guard mode holds guard with a fresh direction press to dash; hold "
    "crouch to roll.",
    "Menu buttons stay at their physical positions. F1 \u2192 General \u2192 Circle confirms in menus selects "
    "Japanese or Western confirmation.",
};
constexpr std::array<const char*, 2> kSecondGameNotes = {
    "Bindings are shared with Dravel. Original M2 controls use Circle to guard/dash and R1 to crouch. F1 > Movement "
    "> Shift / Circle action can change this. Assigning an input moves it from its previous action.",
    "Original menus: Circle confirms, Cross cancels. Gameplay stance settings do not swap menu buttons.",
};
constexpr const char* kFootNote =
    "Escape / Enter / F1\u2013F12 keep their menu and tool shortcuts. Backspace keeps cutscene fast-forward. "
    "Keyboard bindings use physical key positions.";

void weak_label(const char* text) {
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    // The text goes through "%s" so that a percent sign in it is not read as a format.
    ImGui::TextWrapped("%s", text);
    ImGui::PopStyleColor();
}

// A separator with its spacing above and below, in place of the item
// spacing.
void separator() {
    // ImGui has already moved the cursor down by ItemSpacing.y after the previous item, so that
    // amount is taken back. With a spacing of 4 the gap is 3 - 4 = -1, which leaves 3 pixels on
    // either side of the line.
    const float gap = kSeparatorSpacing / 2 - ImGui::GetStyle().ItemSpacing.y;
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + gap);
    ImGui::Separator();
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + gap);
}

using modal::begin_child;
using modal::button_width;
using modal::end_child;

}  // namespace

std::string_view action_label(Target target) { return kActionLabels[static_cast<size_t>(target)]; }

std::string cell_text(const Editor& editor, const Bindings& bindings, Target target, size_t slot) {
    // An empty capture compares unequal to every cell. The device is part of the comparison, so a
    // wait on one page does not show in the same cell of the other.
    if (editor.capture == Capture{slot, target, editor.tab}) return "Press input\u2026";
    const bindings::Binding& b = bindings[target];
    if (editor.tab == Device::Controller) {
        const auto& input = b.controller[slot];
        return input ? input->label() : "Unbound";
    }
    const auto& key = b.keys[slot];
    return key ? key_label(*key) : "Unbound";
}

std::string key_label(bindings::Key key) {
    std::string_view name = bindings::name(key);
    // "KeyW" becomes "W", while "Digit1" has no such prefix and stays whole.
    if (name.starts_with("Key")) name.remove_prefix(3);
    return std::string(name);
}

// The device comes from the page shown. A second click elsewhere overwrites the capture, so at
// most one cell waits at a time.
void Editor::select_cell(Target target, size_t slot) {
    capture = Capture{slot, target, tab};
    message = kCaptureMessage;
}

void Editor::clear_slot(Bindings& bindings, Target target, size_t slot) {
    if (tab == Device::Keyboard)
        bindings[target].keys[slot].reset();
    else
        bindings[target].controller[slot].reset();
    // Drops the wait whichever cell it was for, not just for the slot emptied. The message stays
    // as it was.
    capture.reset();
}

// Copies both slots of each target from a fresh set of defaults, so edits made on the other page
// survive.
void Editor::reset_page(Bindings& bindings) {
    const Bindings defaults = Bindings::defaults();
    for (size_t t = 0; t < bindings::kTargets; ++t) {
        if (tab == Device::Keyboard)
            bindings.targets[t].keys = defaults.targets[t].keys;
        else
            bindings.targets[t].controller = defaults.targets[t].controller;
    }
    capture.reset();
}

void Editor::select_tab(Device device) {
    tab = device;
    capture.reset();
}

// Only lowers the flag; show closes the ImGui popup at the end of the same pass.
void Editor::done() {
    open = false;
    capture.reset();
}

// Works in the given ImGui context and puts the previous one back on both ways out. An early
// return added here has to do the same, or the caller goes on drawing in the wrong context.
bool Editor::show(ImGuiContext& context, Bindings& bindings, bool second_game) {
    ImGuiContext* const before = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(&context);
    bool changed = false;

    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // A display 600 wide gives 552 and one 1280 wide gives the full 580. The floor of 1 keeps the
    // width positive when the display size is zero or tiny.
    const float width = std::max(std::min(display.x - kScreenMarginX, kMaxWidth), 1.0f);
    const ImGuiStyle& style = ImGui::GetStyle();
    // Written straight into the context's style, not pushed, so the colour remains after this
    // pass.
    if (open) ImGui::GetStyle().Colors[ImGuiCol_ModalWindowDimBg] = ImGui::ColorConvertU32ToFloat4(kBackdrop);
    // Closed by the callers' rules: the popup goes with the flag.
    if (!modal::begin_modal(kTitle, open, width)) {
        ImGui::SetCurrentContext(before);
        return false;
    }

    // A display 720 high allows 660; below 220 the minimum of 160 takes over.
    const float outer_limit = std::max(display.y - kOuterMarginY, kOuterMinHeight);
    if (begin_child("##controls-scroll", outer_limit)) {
        // Heading, with "Done" at the right end of the row.
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(kTitle);
        ImGui::SameLine();
        // Right-aligns the button, but never further left than the end of the heading, so the two
        // cannot overlap in a narrow window.
        ImGui::SetCursorPosX(
            std::max(ImGui::GetCursorPosX(), ImGui::GetWindowContentRegionMax().x - button_width("Done")));
        // The rest of this pass is still drawn after the click, since the Begin and End calls
        // below must stay paired.
        if (ImGui::Button("Done")) done();

        ImGui::TextWrapped("%s", kInstruction);
        if (second_game)
            for (const char* note : kSecondGameNotes) weak_label(note);
        else
            for (const char* note : kMainNotes) weak_label(note);

        // The explicit width matters: a Selectable of width 0 fills the row and would leave no
        // room for the second tab beside it.
        if (ImGui::Selectable("Keyboard", tab == Device::Keyboard, 0, ImVec2(ImGui::CalcTextSize("Keyboard").x, 0)))
            select_tab(Device::Keyboard);
        ImGui::SameLine();
        if (ImGui::Selectable("Controller", tab == Device::Controller, 0,
                              ImVec2(ImGui::CalcTextSize("Controller").x, 0)))
            select_tab(Device::Controller);
        separator();

        // The table leaves the footer its room, the footer's text measured
        // as wrapped beside a scroll bar, so that a message line never
        // pushes the foot note out of view.
        const float wrap = ImGui::GetContentRegionAvail().x -
                           (ImGui::GetCurrentWindow()->ScrollbarY ? 0.0f : style.ScrollbarSize);
        const auto lines = [&](const char* text) {
            return ImGui::CalcTextSize(text, nullptr, false, wrap).y + style.ItemSpacing.y;
        };
        // Adds up what is drawn below the table: separator, reset button, foot note and, if there
        // is one, the message. Anything added to the foot needs its height added here too.
        const float footer = style.ItemSpacing.y + kSeparatorSpacing + 1 + ImGui::GetFrameHeightWithSpacing() +
                             lines(kFootNote) + (message.empty() ? 0.0f : lines(message.c_str()));
        const float above = ImGui::GetCursorPosY() - ImGui::GetCursorStartPos().y;
        // On a display 720 high, with 200 used above and 90 needed below, the choice is between
        // 420 and 660 - 200 - 90 = 370, so 370 wins. The next line raises anything under 120 to
        // 120.
        const float table = std::min(display.y - kTableMarginY, outer_limit - above - footer);
        if (begin_child("##controls-table", std::max(table, kTableMinHeight))) {
            ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, kCellPadding);
            // EndTable may be called only when BeginTable returned true, whereas the padding
            // pushed before it is popped either way.
            if (ImGui::BeginTable("##bindings", 3, ImGuiTableFlags_RowBg)) {
                // The cell columns as wide as their buttons; the labels take
                // the rest and wrap.
                const float cell = kCellButton.x + style.ItemInnerSpacing.x + button_width("\u00D7");
                ImGui::TableSetupColumn("Action", ImGuiTableColumnFlags_WidthStretch);
                ImGui::TableSetupColumn("Primary", ImGuiTableColumnFlags_WidthFixed, cell);
                ImGui::TableSetupColumn("Alternate", ImGuiTableColumnFlags_WidthFixed, cell);
                ImGui::TableNextRow(ImGuiTableRowFlags_Headers);
                for (const char* heading : {"Action", "Primary", "Alternate"}) {
                    ImGui::TableNextColumn();
                    // The strong style: the full text colour (one face only).
                    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_Text));
                    ImGui::TextUnformatted(heading);
                    ImGui::PopStyleColor();
                }
                for (size_t t = 0; t < bindings::kTargets; ++t) {
                    const auto target = static_cast<Target>(t);
                    ImGui::TableNextRow();
                    ImGui::TableNextColumn();
                    ImGui::AlignTextToFramePadding();
                    const std::string_view label = action_label(target);
                    ImGui::PushTextWrapPos(0.0f);
                    // Both ends are passed because a string_view need not end in a null character.
                    ImGui::TextUnformatted(label.data(), label.data() + label.size());
                    ImGui::PopTextWrapPos();
                    for (size_t slot = 0; slot < 2; ++slot) {
                        ImGui::TableNextColumn();
                        // The cells repeat the same button labels, so each needs its own ID scope.
                        // The fourth target's alternate slot gets 3 * 2 + 1 = 7.
                        ImGui::PushID(static_cast<int>(t * 2 + slot));
                        // Kept in a variable because a click below may change the capture; the pop
                        // must follow the same answer as the push.
                        const bool waiting = capture == Capture{slot, target, tab};
                        if (waiting)
                            ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
                        // ImGui leaves "##" and what follows out of the drawn text.
                        const std::string text = cell_text(*this, bindings, target, slot) + "##cell";
                        const bool pressed = ImGui::Button(text.c_str(), kCellButton);
                        if (waiting) ImGui::PopStyleColor();
                        if (pressed) select_cell(target, slot);
                        ImGui::SameLine(0, style.ItemInnerSpacing.x);
                        if (ImGui::SmallButton("\u00D7")) {
                            clear_slot(bindings, target, slot);
                            // Set even if the slot was already empty.
                            changed = true;
                        }
                        if (ImGui::IsItemHovered()) ImGui::SetTooltip("Clear binding");
                        ImGui::PopID();
                    }
                }
                ImGui::EndTable();
            }
            ImGui::PopStyleVar();
        }
        end_child("##controls-table");
        separator();

        // A tab click earlier in this pass has already taken effect, so the label and the page
        // that gets reset agree.
        if (ImGui::Button(tab == Device::Keyboard ? "Reset keyboard to defaults" : "Reset controller to defaults")) {
            reset_page(bindings);
            changed = true;
        }
        weak_label(kFootNote);
        if (!message.empty()) ImGui::TextWrapped("%s", message.c_str());
    }
    end_child("##controls-scroll");

    // Must come before EndPopup, because CloseCurrentPopup acts on the popup now being built.
    if (!open) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    ImGui::SetCurrentContext(before);
    return changed;
}

}  // namespace morvek_pc::controls::editor
