// The one rule of Escape in a text field of the Dear ImGui windows.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

namespace morvek_pc::modal {

// Escape leaves a text field with what was typed in it: the field would
// otherwise put its old text back, and typed work would be lost. Called
// before the frame's widgets; the window around the field stays, as the main
// window leaves this press to the field (a second Escape closes it). True
// when the press was the field's.
inline bool leave_field_on_escape() {
    const int escape = ImGui::GetKeyIndex(ImGuiKey_Escape);
    if (!ImGui::GetIO().WantTextInput || escape < 0 || !ImGui::IsKeyPressed(escape, false)) return false;
    ImGui::ClearActiveID();
    return true;
}

}  // namespace morvek_pc::modal
