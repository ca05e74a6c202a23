/*
 * Draws game text into another ImGui context's background layer, switching to that context for the
 * call and restoring the previous one at the end. The rectangle's height sets one scale from
 * virtual units to points, and each run is measured, shrunk if too wide, then drawn twice: black
 * shadow first, coloured text over it.
 */
#include "pc/fonts/paint.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "pc/fonts/install.h"

namespace morvek_pc::fonts {

namespace {

// The virtual screen's height in units.
constexpr float kVirtualHeight = 240.0f;
// The shadow's offset in units, at least one pixel.
constexpr float kShadowOffset = 0.45f;

uint8_t channel(float value) {
    // Rounds to the nearest step: 0.5 becomes 127.5 and then 128.
    if (!(value > 0)) return 0;  // NaN too
    return uint8_t(std::lround(std::min(value, 1.0f) * 255.0f));
}

}  // namespace

std::array<uint8_t, 4> color(float red, float green, float blue) {
    return {channel(red), channel(green), channel(blue), 255};
}

void paint(ImGuiContext& context, const Rect& rect, std::span<const Text> runs) {
    ImGuiContext* const before = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(&context);
    ImFont* font = game_text_font(*context.IO.Fonts);
    // Without the game text font the atlas's first font is used; an empty atlas draws nothing.
    if (!font) font = context.IO.Fonts->Fonts.empty() ? nullptr : context.IO.Fonts->Fonts[0];
    if (font) {
        ImDrawList& list = *ImGui::GetBackgroundDrawList();
        const ImVec2 screen = context.IO.DisplaySize;
        const ImVec2 clip_min(std::max(rect.left, 0.0f), std::max(rect.top, 0.0f));
        // Never less than clip_min, so a rectangle wholly off the screen gives an empty clip area,
        // not an inverted one.
        const ImVec2 clip_max(std::max(clip_min.x, std::min(rect.right, screen.x)),
                              std::max(clip_min.y, std::min(rect.bottom, screen.y)));
        list.PushClipRect(clip_min, clip_max, false);
        const float scale = (rect.bottom - rect.top) / kVirtualHeight;
        const ImVec2 centre((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
        // A rectangle 960 points high has scale 4 and shadow 1.8; at 480 the 0.9 is raised to 1.
        float shadow = std::max(1.0f, kShadowOffset * scale);
        if (std::isnan(kShadowOffset * scale)) shadow = 1.0f;
        for (const Text& run : runs) {
            if (run.text.empty()) continue;
            const char* const begin = run.text.data();
            const char* const end = begin + run.text.size();
            float size = run.size * scale;
            float width = font->CalcTextSizeA(size, FLT_MAX, 0.0f, begin, end).x;
            const float widest = run.max_width * scale;
            // Measured again because centring needs the final width. A max_width of 0 shrinks the
            // run to size 0, which is skipped below.
            if (width > widest) {
                size *= widest / width;
                width = font->CalcTextSizeA(size, FLT_MAX, 0.0f, begin, end).x;
            }
            // Nothing can be laid out at no size or at one that is not a number.
            if (!(size > 0) || !std::isfinite(size)) continue;
            const float left = run.x * scale + centre.x - (run.centred ? width / 2 : 0.0f);
            const float top = run.y * scale + centre.y;
            list.AddText(font, size, ImVec2(left + shadow, top + shadow), IM_COL32(0, 0, 0, 255), begin, end);
            list.AddText(font, size, ImVec2(left, top),
                         IM_COL32(run.color[0], run.color[1], run.color[2], run.color[3]), begin, end);
        }
        list.PopClipRect();
    }
    ImGui::SetCurrentContext(before);
}

}  // namespace morvek_pc::fonts
