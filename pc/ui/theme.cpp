#include "pc/ui/theme.h"

#include <imgui.h>

#include <string>

namespace morvek_pc::ui::theme {

namespace {

// Makes `context` current for a scope and puts the caller's back.
struct Current {
    explicit Current(ImGuiContext& context) : before(ImGui::GetCurrentContext()) { ImGui::SetCurrentContext(&context); }
    ~Current() { ImGui::SetCurrentContext(before); }
    Current(const Current&) = delete;
    Current& operator=(const Current&) = delete;
    ImGuiContext* before;
};

}  // namespace

// A plain frame in the GUI's own colours until the panel's theme is built:
// the contents go on the window's upper channel, the frame beneath them.
void tools(ImGuiContext& context, const std::function<void()>& contents) {
    const Current current(context);
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImVec2 margin = style.WindowPadding;
    ImDrawList& list = *ImGui::GetWindowDrawList();
    list.ChannelsSplit(2);
    list.ChannelsSetCurrent(1);
    ImGui::SetCursorPos(ImVec2(ImGui::GetCursorPosX() + margin.x, ImGui::GetCursorPosY() + margin.y));
    ImGui::BeginGroup();
    ImGui::TextUnformatted(kToolsHeading);
    if (contents) contents();
    ImGui::EndGroup();
    const ImVec2 low(ImGui::GetItemRectMin().x - margin.x, ImGui::GetItemRectMin().y - margin.y);
    const ImVec2 high(ImGui::GetItemRectMax().x + margin.x, ImGui::GetItemRectMax().y + margin.y);
    list.ChannelsSetCurrent(0);
    list.AddRectFilled(low, high, ImGui::GetColorU32(ImGuiCol_WindowBg), style.WindowRounding);
    list.AddRect(low, high, ImGui::GetColorU32(ImGuiCol_Border), style.WindowRounding);
    list.ChannelsMerge();
    ImGui::Dummy(ImVec2(0, margin.y));
}

// A plain button with the hint beside it until the themed one is built.
bool tool(ImGuiContext& context, std::string_view label, std::string_view shortcut) {
    const Current current(context);
    const bool clicked = ImGui::Button(std::string(label).c_str());
    if (!shortcut.empty()) {
        ImGui::SameLine();
        ImGui::TextDisabled("%.*s", int(shortcut.size()), shortcut.data());
    }
    return clicked;
}

}  // namespace morvek_pc::ui::theme
