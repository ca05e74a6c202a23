/*
 * Clicks are queued rather than carried out: the functions append an `Edit` to the caller's list
 * in drawing order, except for the touch controls button, which sets a flag in the menu. The other
 * buttons go through `command`, which takes a refusal reason worked out beforehand, either from
 * the edit alone or through `refusal` where a settings row can rule the action out too. Each
 * public function sets up a `Current` for the given context before its first ImGui call, so the
 * helpers need no context of their own.
 */
#include "pc/settings_window/overlay/actions.h"

#include <imgui.h>

#include <optional>
#include <string>

#include "pc/settings/settings.h"

namespace morvek_pc::settings::overlay {

namespace {

using Kind = menu::Item::Kind;

constexpr float kPresetWidth = 143;

// A button that appends `edit` when clicked, disabled with `reason` on
// hover when there is one.
Response command(const char* label, const Edit& edit, std::optional<std::string_view> reason,
                 std::vector<Edit>& edits) {
    ImGui::BeginDisabled(reason.has_value());
    const bool clicked = ImGui::Button(label);
    ImGui::EndDisabled();
    Response response;
    // ImGui answers these queries for the last item drawn, so they come right after the button and
    // before the tooltip. The flag is needed because a disabled item otherwise reports no hover,
    // and the reason would never show.
    response.hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled);
    response.min = ImGui::GetItemRectMin();
    response.max = ImGui::GetItemRectMax();
    if (reason && response.hovered) tooltip(*reason);
    if (clicked && !reason) edits.push_back(edit);
    return response;
}

// The edit's own reason, or in native play the reason of the row it
// stands beside.
std::optional<std::string_view> refusal(runtime::Runtime runtime, const Edit& edit, std::optional<Kind> row) {
    // In native play the row's reason wins over the edit's. Other runtimes skip the row, so
    // "Randomizer" is then judged by `ToggleRandomizer` alone.
    if (row && runtime == runtime::Runtime::Native)
        if (const auto reason = runtime::unavailable(runtime, *row)) return reason;
    return runtime::unavailable_edit(runtime, edit);
}

}  // namespace

Response preset_widget(ImGuiContext& context, const library::Library& library, const Settings& settings,
                       std::vector<Edit>& edits) {
    const Current current_context(context);
    const std::optional<library::Choice> current = library.current(settings);
    const std::vector<std::pair<library::Choice, std::string>> list = library.choices();
    std::string shown = "Custom";
    // "Custom" stays when the library reports no current choice or the list lacks it.
    for (const auto& [choice, label] : list)
        if (current && choice == *current) shown = label;
    ImGui::SetNextItemWidth(kPresetWidth);
    const bool open = ImGui::BeginCombo("##visual-preset-picker", shown.c_str(), ImGuiComboFlags_HeightLargest);
    Response response;
    // Read before the entries are drawn, as each of those becomes the last item in turn; the
    // response describes the box, not its popup.
    response.hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled);
    response.min = ImGui::GetItemRectMin();
    response.max = ImGui::GetItemRectMax();
    if (!open) return response;
    for (size_t i = 0; i < list.size(); ++i) {
        // The index keeps entries with equal labels apart.
        ImGui::PushID(static_cast<int>(i));
        if (ImGui::Selectable(list[i].second.c_str(), current && list[i].first == *current))
            edits.push_back(Edit{Edit::VisualPreset{list[i].first}});
        ImGui::PopID();
    }
    ImGui::EndCombo();
    return response;
}

Response action_button(ImGuiContext& context, const char* label, const Edit& edit, runtime::Runtime runtime,
                       std::vector<Edit>& edits) {
    const Current current_context(context);
    return command(label, edit, runtime::unavailable_edit(runtime, edit), edits);
}

void general_buttons(ImGuiContext& context, menu::Menu& menu, runtime::Runtime runtime, std::vector<Edit>& edits) {
    const Current current_context(context);
    Flow flow;
    // `row` is passed only where a settings row can refuse the button as well.
    const auto button = [&](const char* label, Edit edit, std::optional<Kind> row = std::nullopt) {
        flow.next(label);
        return command(label, edit, refusal(runtime, edit, row), edits);
    };
    button("Benchmarks\u2026", Edit{Edit::OpenBenchmarks{}});
    button("Presets / save as\u2026", Edit{Edit::OpenPresets{}});
    button("Controls\u2026", Edit{Edit::OpenControls{}});
    flow.next("Touch controls\u2026");
    // Appends no edit and asks for no refusal reason, so it works in every runtime.
    if (ImGui::Button("Touch controls\u2026")) menu.touch_open = true;
    button("Randomizer\u2026 (F7)", Edit{Edit::ToggleRandomizer{}}, Kind::Randomizer);
    if (button("Save diagnostic report\u2026", Edit{Edit::SaveDiagnostics{}}).hovered)
        tooltip(kDiagnosticsHelp);
    button("Import rewind recording\u2026", Edit{Edit::ImportRewind{}}, Kind::Rewind);
}

void movement_buttons(ImGuiContext& context, runtime::Runtime runtime, std::vector<Edit>& edits) {
    const Current current_context(context);
    Flow flow;
    flow.next("Import Brennomar moves\u2026");
    command("Import Brennomar moves\u2026", Edit{Edit::ImportMoves{}},
            runtime::unavailable_edit(runtime, Edit{Edit::ImportMoves{}}), edits);
    // Only the label depends on the runtime; the edit is the same. It is chosen first because the
    // flow and the button must get the same text.
    const char* exporting =
        runtime == runtime::Runtime::Native ? "Export Brennomar moves\u2026" : "Export imported moves\u2026";
    flow.next(exporting);
    command(exporting, Edit{Edit::ExportMoves{}}, runtime::unavailable_edit(runtime, Edit{Edit::ExportMoves{}}), edits);
}

}  // namespace morvek_pc::settings::overlay
