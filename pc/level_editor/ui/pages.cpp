// The side panel's pages and the operations its keys reach, until each is
// built: a page says it is not available and an operation says so in the
// status line.
#include <imgui.h>

#include "pc/level_editor/editor.h"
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

void Editor::palette(ImGuiContext& context) { unavailable_page(context); }
void Editor::area_controls(ImGuiContext&) {}
void Editor::scenery(ImGuiContext& context, const morvek_assets::game::GameAssets&) { unavailable_page(context); }
void Editor::campaign_scenery(ImGuiContext&) {}
void Editor::events(ImGuiContext& context) { unavailable_page(context); }
void Editor::environment(ImGuiContext& context) { unavailable_page(context); }
void Editor::mission(ImGuiContext& context) { unavailable_page(context); }
void Editor::campaign_mission_ui(ImGuiContext& context) { unavailable_page(context); }
void Editor::custom_assets(ImGuiContext& context) { unavailable_page(context); }
void Editor::projects(ImGuiContext& context, const morvek_assets::game::GameAssets&) { unavailable_page(context); }
void Editor::viewport(ImGuiContext& context) {
    ImGuiContext* const before = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(&context);
    ImGui::TextUnformatted("The map and 3-D views are not available in this build");
    ImGui::SetCurrentContext(before);
}
void Editor::limits_window(ImGuiContext& context) { unavailable_page(context); }
void Editor::camera_views(ImGuiContext& context) { unavailable_page(context); }
void Editor::frame_selection() { status = "Framing the selection is not available in this build"; }
void Editor::copy_area(ImGuiContext&) { status = "Copying an area is not available in this build"; }
void Editor::sample_cell() { status = "Sampling a cell is not available in this build"; }
void Editor::nudge_scenery(uint8_t, int32_t) { status = "Nudging scenery is not available in this build"; }
void Editor::ground_scenery() { status = "Grounding scenery is not available in this build"; }

}  // namespace morvek_pc::level_editor
