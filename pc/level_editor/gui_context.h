// Draws the studio's controls in the GUI context given and puts the
// caller's current context back.
#pragma once

#include <imgui.h>

namespace morvek_pc::level_editor {

class CurrentContext {
public:
    explicit CurrentContext(ImGuiContext& context) : previous_(ImGui::GetCurrentContext()) {
        ImGui::SetCurrentContext(&context);
    }
    ~CurrentContext() { ImGui::SetCurrentContext(previous_); }
    CurrentContext(const CurrentContext&) = delete;
    CurrentContext& operator=(const CurrentContext&) = delete;

private:
    ImGuiContext* previous_;
};

}  // namespace morvek_pc::level_editor
