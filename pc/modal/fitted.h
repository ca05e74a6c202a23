// Layout pieces shared by the modal windows of Dear ImGui.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>

namespace morvek_pc::modal {

// A vertical scroll region at most `limit` high. Child regions have a fixed
// height: the smaller of the limit and what the content took last pass
// (remembered in the parent's storage), the limit before the first pass.
// End it with end_child and the same id, which remembers the height.
inline bool begin_child(const char* id, float limit) {
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const ImGuiID key = ImGui::GetID(id);
    const float last = storage->GetFloat(key, FLT_MAX);
    return ImGui::BeginChild(key, ImVec2(0, std::min(limit, last)), false);
}

// Ends the region begun with the same id.
inline void end_child(const char* id) {
    const ImGuiWindow* child = ImGui::GetCurrentWindow();
    // A region scrolled out of sight lays nothing out: it keeps the height
    // it had.
    const bool measured = !child->SkipItems;
    const float content = child->DC.CursorMaxPos.y - child->DC.CursorStartPos.y;
    ImGui::EndChild();
    if (measured) ImGui::GetStateStorage()->SetFloat(ImGui::GetID(id), std::max(content, 1.0f));
}

// A modal popup centred on the screen with one column `column` points
// wide, drawn while `open`: true when it is (end it with ImGui::EndPopup).
// Closed by the owner's flag: the popup goes with it.
inline bool begin_modal(const char* title, bool open, float column) {
    if (!open) {
        if (ImGui::IsPopupOpen(title) && ImGui::BeginPopupModal(title)) {
            ImGui::CloseCurrentPopup();
            ImGui::EndPopup();
        }
        return false;
    }
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    if (!ImGui::IsPopupOpen(title)) ImGui::OpenPopup(title);
    const float outer = column + ImGui::GetStyle().WindowPadding.x * 2;
    ImGui::SetNextWindowSizeConstraints(ImVec2(outer, 0), ImVec2(outer, FLT_MAX));
    ImGui::SetNextWindowPos(ImVec2(display.x / 2, display.y / 2), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    return ImGui::BeginPopupModal(title, nullptr,
                                  ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_AlwaysAutoResize |
                                      ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
}

// The width of a button with this label.
inline float button_width(const char* label) {
    return ImGui::CalcTextSize(label, nullptr, true).x + ImGui::GetStyle().FramePadding.x * 2;
}

}  // namespace morvek_pc::modal
