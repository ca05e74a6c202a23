// The side panel's pages and the operations its keys reach, until each is
// built: a page says it is not available and an operation says so in the
// status line.
#include <imgui.h>

#include "pc/level_editor/editor.h"
#include "pc/level_editor/gui_context.h"
#include "pc/level_editor/ui.h"

namespace morvek_pc::level_editor {

namespace {

void unavailable_page(ImGuiContext& context) {
    ImGuiContext* const before = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(&context);
    ImGui::TextWrapped("%s", ui::kUnavailable);
    ImGui::SetCurrentContext(before);
}

}  // namespace

void Editor::environment(ImGuiContext& context) { unavailable_page(context); }
void Editor::mission(ImGuiContext& context) { unavailable_page(context); }
void Editor::campaign_mission_ui(ImGuiContext& context) { unavailable_page(context); }
void Editor::limits_window(ImGuiContext& context) { unavailable_page(context); }

namespace ui {
void objective(ImGuiContext& context, morvek_assets::trial::mission::Objective&) {
    const CurrentContext current(context);
    ImGui::TextUnformatted("Choosing the objective is not available in this build");
}
}  // namespace ui

}  // namespace morvek_pc::level_editor
