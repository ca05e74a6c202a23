// A GUI context for benchmarks that lay out without painting: 1280 × 720
// points with its font atlas built, made current for a scope.
#pragma once

#include <imgui.h>

namespace morvek_bench {

class HeadlessGui {
public:
    HeadlessGui() : before_(ImGui::GetCurrentContext()), context_(ImGui::CreateContext()) {
        ImGui::SetCurrentContext(context_);
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(1280, 720);
        io.DeltaTime = 1.0f / 60;
        io.IniFilename = nullptr;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    ~HeadlessGui() {
        ImGui::DestroyContext(context_);
        ImGui::SetCurrentContext(before_);
    }
    HeadlessGui(const HeadlessGui&) = delete;
    HeadlessGui& operator=(const HeadlessGui&) = delete;
    ImGuiContext& context() { return *context_; }

private:
    ImGuiContext* before_;
    ImGuiContext* context_;
};

}  // namespace morvek_bench
