// Where a tool window of Dear ImGui is put on the screen.
#pragma once

#include <imgui.h>

#include <utility>

namespace morvek_pc::modal {

// Puts the next window at `position` (its point `pivot` there) when it
// first appears (`first`), and again whenever the screen has changed size
// since, which would leave a window placed for a larger one partly off a
// smaller one; in between the player may move it.
class Placement {
public:
    void next_window(ImVec2 position, ImVec2 pivot, ImGuiCond first = ImGuiCond_Appearing) {
        const ImVec2 screen = ImGui::GetIO().DisplaySize;
        const bool resized = std::pair(screen.x, screen.y) != placed_on_;
        placed_on_ = {screen.x, screen.y};
        ImGui::SetNextWindowPos(position, resized ? ImGuiCond_Always : first, pivot);
    }
    // Centred on the screen.
    void centre_next_window(ImGuiCond first = ImGuiCond_Appearing) {
        const ImVec2 screen = ImGui::GetIO().DisplaySize;
        next_window(ImVec2(screen.x / 2, screen.y / 2), ImVec2(0.5f, 0.5f), first);
    }

private:
    std::pair<float, float> placed_on_{};  // the screen size the window was last placed on
};

}  // namespace morvek_pc::modal
