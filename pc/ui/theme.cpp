/*
 * Draws a framed tool panel, its buttons and a notice line with Dear ImGui, whose layout and input
 * handling carry hand-drawn rectangles and text. Each entry point makes the given context current
 * until it returns. `tools` lays out its contents first and paints the frame beneath them
 * afterwards, because only then is the size known. `tool` is one item of fixed size that can be
 * called from those contents, while `notice` takes no part in window layout and paints on the
 * foreground list.
 */
#include "pc/ui/theme.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>

namespace morvek_pc::ui::theme {

namespace {

// Makes `context` current for a scope and puts the caller's back.
struct Current {
    // The initialiser reads the old context before the body replaces it. Scopes may nest, as when
    // a panel's contents call `tool`: each puts back what it found, so they unwind in reverse
    // order.
    explicit Current(ImGuiContext& context) : before(ImGui::GetCurrentContext()) { ImGui::SetCurrentContext(&context); }
    ~Current() { ImGui::SetCurrentContext(before); }
    Current(const Current&) = delete;
    Current& operator=(const Current&) = delete;
    ImGuiContext* before;
};

constexpr ImU32 rgb(int r, int g, int b, int a = 255) { return IM_COL32(r, g, b, a); }

constexpr ImU32 kPanelFill = rgb(21, 22, 24, 245);
constexpr ImU32 kOutline = rgb(76, 69, 56);
constexpr ImU32 kAccent = rgb(213, 184, 127);
constexpr ImU32 kText = rgb(234, 228, 214);
constexpr ImU32 kIdle = rgb(30, 31, 33);
constexpr ImU32 kHovered = rgb(65, 48, 41);
constexpr ImU32 kPressed = rgb(104, 44, 38);
constexpr ImU32 kSelection = rgb(91, 43, 39);
constexpr ImU32 kField = rgb(22, 23, 25);
constexpr float kPanelRounding = 5.0f;

// The panel's colours over the toolkit's: one outline colour serves every
// widget state, the hovered and pressed ones being the tool buttons' own.
constexpr std::pair<ImGuiCol, ImU32> kColours[] = {
    {ImGuiCol_Text, kText},
    {ImGuiCol_Border, kOutline},
    {ImGuiCol_Button, kIdle},
    {ImGuiCol_ButtonHovered, kHovered},
    {ImGuiCol_ButtonActive, kPressed},
    {ImGuiCol_Header, kSelection},
    {ImGuiCol_HeaderHovered, kHovered},
    {ImGuiCol_HeaderActive, kPressed},
    {ImGuiCol_TextSelectedBg, kSelection},
    {ImGuiCol_NavHighlight, kAccent},
    {ImGuiCol_FrameBg, kField},
    {ImGuiCol_FrameBgHovered, kField},
    {ImGuiCol_FrameBgActive, kField},
    {ImGuiCol_ScrollbarBg, kField},
};

// Text at a size in points, left at `x`, centred on `middle`; recorded in
// the text log like the toolkit's own text.
void paint_text(ImDrawList& list, std::string_view text, float size, float x, float middle, ImU32 colour,
                bool right_aligned) {
    // A button without a shortcut ends here, with nothing drawn or logged.
    if (text.empty()) return;
    ImFont* font = ImGui::GetFont();
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    // FLT_MAX and a wrap width of 0 mean no limit and no wrapping. The end pointer is passed
    // throughout because a string_view need not end in a null.
    const ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0.0f, begin, end);
    // `x` is the right edge for right-aligned text: with x 232 and a text 40 wide, drawing starts
    // at 192.
    const ImVec2 at(right_aligned ? x - extent.x : x, middle - extent.y / 2);
    list.AddText(font, size, at, colour, begin, end);
    ImGui::LogRenderedText(&at, begin, end);
}

}  // namespace

void tools(ImGuiContext& context, const std::function<void()>& contents) {
    const Current current(context);
    ImGuiWindow& window = *ImGui::GetCurrentWindow();
    ImDrawList& list = *window.DrawList;
    // The frame goes beneath the contents, drawn once their extent is known.
    ImDrawListSplitter layers;
    // Channel 1 takes the contents and channel 0 the frame. Merging puts channel 0 first, so the
    // frame lies underneath although it is drawn later.
    layers.Split(&list, 2);
    layers.SetCurrentChannel(&list, 1);
    const ImVec2 low = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(ImVec2(low.x + kPanelMargin, low.y + kPanelMargin));

    // The style both contents share.
    const float font_size = ImGui::GetFontSize();
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, 8));
    // The padding brings a framed widget up to kMinimumHeight: a 13 point font gets 8.5 above and
    // below, 30 in all. A 20 point font would get 5, so the floor of 6 applies and the widget is
    // 32 high.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(10, std::max(6.0f, (kMinimumHeight - font_size) / 2)));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
    for (const auto& [index, colour] : kColours) ImGui::PushStyleColor(index, colour);
    ImGui::PushItemWidth(kToolWidth);
    // The group turns heading and contents into one item, whose rectangle later gives the frame
    // its size.
    ImGui::BeginGroup();
    // The heading in the accent at its own size.
    const float scale = window.FontWindowScale;
    // The current size already includes the window's scale, so this ratio yields kAccentSize: at
    // 22 points and scale 1 the factor is 0.5, giving 11. The check avoids dividing by zero.
    if (font_size > 0) ImGui::SetWindowFontScale(scale * kAccentSize / font_size);
    ImGui::PushStyleColor(ImGuiCol_Text, kAccent);
    ImGui::TextUnformatted(kToolsHeading);
    ImGui::PopStyleColor();
    // Restored before the contents run, so that they get the window's own text size.
    ImGui::SetWindowFontScale(scale);
    if (contents) contents();
    ImGui::EndGroup();
    ImGui::PopItemWidth();
    ImGui::PopStyleColor(int(std::size(kColours)));
    ImGui::PopStyleVar(3);

    // Refers to the last item, the group, so no other item may be submitted between EndGroup and
    // this call.
    const ImVec2 inner = ImGui::GetItemRectMax();
    // The frame is at least 10 + 244 + 10 = 264 wide; wider contents push its right edge out.
    const ImVec2 high(std::max(inner.x, low.x + kPanelMargin + kToolWidth) + kPanelMargin, inner.y + kPanelMargin);
    layers.SetCurrentChannel(&list, 0);
    list.AddRectFilled(low, high, kPanelFill, kPanelRounding);
    list.AddRect(low, high, kOutline, kPanelRounding, 0, 1.0f);
    layers.Merge(&list);
    // The whole frame is the panel's item, margins included.
    ImGui::SetCursorScreenPos(low);
    ImGui::Dummy(ImVec2(high.x - low.x, high.y - low.y));
}

bool tool(ImGuiContext& context, std::string_view label, std::string_view shortcut) {
    const Current current(context);
    // ImGui needs a null-terminated id. As the label is the id, two buttons in the same id scope
    // need different labels.
    const std::string id(label);
    const bool clicked = ImGui::InvisibleButton(id.c_str(), ImVec2(kToolWidth, kToolHeight));
    const bool hovered = ImGui::IsItemHovered();
    const bool held = ImGui::IsItemActive();
    const ImVec2 low = ImGui::GetItemRectMin();
    const ImVec2 high = ImGui::GetItemRectMax();
    ImDrawList& list = *ImGui::GetWindowDrawList();
    // A button held while the pointer has moved off it shows the idle fill but keeps the accent
    // outline.
    const ImU32 fill = held && hovered ? kPressed : hovered ? kHovered : kIdle;
    const float rounding = ImGui::GetStyle().FrameRounding;
    list.AddRectFilled(low, high, fill, rounding);
    list.AddRect(low, high, hovered || held ? kAccent : kOutline, rounding, 0, 1.0f);
    ImGui::RenderNavHighlight(ImRect(low, high), ImGui::GetItemID());
    const float middle = (low.y + high.y) / 2;
    paint_text(list, label, kLabelSize, low.x + kToolInset, middle, kText, false);
    paint_text(list, shortcut, kAccentSize, high.x - kToolInset, middle, kAccent, true);
    return clicked;
}

void notice(ImGuiContext& context, std::string_view text, std::optional<float> floor) {
    if (text.empty()) return;
    const Current current(context);
    // Where the in-game notice line sits: 12 points in, and above the lower
    // sixth of the screen, where both games draw their health and items.
    constexpr float kLeft = 12.0f;
    constexpr float kBottom = 72.0f;
    constexpr float kPad = 6.0f;
    constexpr ImU32 kBand = rgb(8, 10, 14, 200);
    constexpr ImU32 kLine = rgb(230, 242, 255);
    ImDrawList& list = *ImGui::GetForegroundDrawList();
    const ImVec2 screen = ImGui::GetIO().DisplaySize;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    const ImVec2 size = ImGui::CalcTextSize(begin, end);
    // On a screen 720 high the sixth plus padding is 126, more than 72, so a 13 high line starts
    // at 581 and its band ends at 600. On a screen 300 high, 72 is the larger.
    float top = screen.y - std::max(kBottom, screen.y * kHudShare + kPad) - size.y;
    // The smaller top is the higher one. With a floor of 500 and a 13 high line the top is at most
    // 475, and the band ends at 494, one kPad above the floor.
    if (floor) top = std::min(top, *floor - 2 * kPad - size.y);
    const ImVec2 at(kLeft, top);
    list.AddRectFilled(ImVec2(at.x - kPad, at.y - kPad), ImVec2(at.x + size.x + kPad, at.y + size.y + kPad), kBand,
                       kPanelRounding);
    list.AddText(at, kLine, begin, end);
}

}  // namespace morvek_pc::ui::theme
