// The one rule of Escape in a text field of the Dear ImGui windows.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>

namespace morvek_pc::modal {

// Escape leaves a text field with what was typed in it, this frame's typing
// too: the field would otherwise put its old text back, and typed work
// would be lost. Made before a window's widgets, in its context: the press
// is hidden from them (the key counts as held since before, so neither the
// field's cancel nor a shortcut takes it, nor the next frame), and the field
// is left when the guard ends. The window around the field stays, as the
// main window leaves this press to the field; a second Escape closes it.
class FieldEscape {
public:
    FieldEscape() : context_(ImGui::GetCurrentContext()) {
        ImGuiIO& io = ImGui::GetIO();
        const int escape = ImGui::GetKeyIndex(ImGuiKey_Escape);
        taken_ = io.WantTextInput && escape >= 0 && ImGui::IsKeyPressed(escape, false);
        if (taken_) io.KeysDownDuration[escape] = FLT_MIN;
    }
    ~FieldEscape() {
        if (!taken_) return;
        ImGuiContext* const before = ImGui::GetCurrentContext();
        ImGui::SetCurrentContext(context_);
        ImGui::ClearActiveID();
        context_->WantTextInputNextFrame = 0;  // the field wished for it this frame
        ImGui::SetCurrentContext(before);
    }
    FieldEscape(const FieldEscape&) = delete;
    FieldEscape& operator=(const FieldEscape&) = delete;

private:
    ImGuiContext* context_;
    bool taken_ = false;
};

}  // namespace morvek_pc::modal
