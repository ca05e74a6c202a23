#include "pc/debug/overlay.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace morvek_pc::debug::overlay {

namespace {

constexpr float kTextSize = 15.0f;
constexpr float kEdge = 5.0f;     // kept between a label and the screen's sides
constexpr float kPadding = 3.0f;  // of the box round the text
constexpr float kRounding = 3.0f;
constexpr ImU32 kBox = IM_COL32(0, 0, 0, 175);

ImU32 colour(const std::array<float, 3>& c) {
    const auto channel = [](float v) { return v > 0 ? ImU32(std::min(v * 255.0f, 255.0f)) : 0u; };  // NaN 0
    return IM_COL32(channel(c[0]), channel(c[1]), channel(c[2]), 255);
}

}  // namespace

void paint_labels(ImGuiContext& context, std::span<const Label> labels) {
    ImGuiContext* const before = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(&context);
    // ImGui's own font, the first of the atlas, is the monospace one.
    ImFont* const font = context.IO.Fonts->Fonts.empty() ? nullptr : context.IO.Fonts->Fonts[0];
    if (font && !labels.empty()) {
        ImDrawList& list = *ImGui::GetBackgroundDrawList();
        const ImVec2 min(0, 0);
        const ImVec2 max = context.IO.DisplaySize;
        list.PushClipRect(min, max, false);
        for (const Label& label : labels) {
            ImVec2 at;
            switch (label.anchor) {
            case kNormalized:
                at = ImVec2(min.x + label.position[0] * (max.x - min.x), min.y + label.position[1] * (max.y - min.y));
                break;
            case kTopLeft:
                at = ImVec2(min.x + label.position[0], min.y + label.position[1]);
                break;
            case kBottomLeft:
                at = ImVec2(min.x + label.position[0], max.y - label.position[1]);
                break;
            default:
                continue;  // no such anchor
            }
            // Nowhere to put the box's top.
            if (!std::isfinite(at.y)) continue;
            const char* const begin = label.text.data();
            const char* const end = begin + label.text.size();
            const ImVec2 size = font->CalcTextSizeA(kTextSize, FLT_MAX, 0.0f, begin, end);
            // fmin and fmax pass over a NaN, so such a position ends at the limits.
            const float x = std::fmax(std::fmin(at.x, max.x - size.x - kEdge), kEdge);
            list.AddRectFilled(ImVec2(x - kPadding, at.y - kPadding),
                               ImVec2(x + size.x + kPadding, at.y + size.y + kPadding), kBox, kRounding);
            list.AddText(font, kTextSize, ImVec2(x, at.y), colour(label.colour), begin, end);
        }
        list.PopClipRect();
    }
    ImGui::SetCurrentContext(before);
}

}  // namespace morvek_pc::debug::overlay
