// Debug labels painted on the GUI's background layer: the three anchors,
// the right-edge shift, the left clamp and the colour.
#include "pc/debug/overlay.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "tests/support/gui_harness.h"

namespace morvek_pc::debug::overlay {
namespace {

using morvek_test::GuiHarness;

constexpr float kScreenW = 400, kScreenH = 300;

// The box round one painted label, from the background layer's vertices in
// the box's colour (anti-aliasing off, so they are the box's corners).
struct PaintedBox {
    // Starts inverted, so the first matching vertex sets both corners. If no box is painted it
    // stays inverted and the corner checks fail.
    ImVec2 min{FLT_MAX, FLT_MAX}, max{-FLT_MAX, -FLT_MAX};
    bool text = false;  // vertices in the label's colour
};

// Paints one label in a frame of its own and reads the result back from the draw list. Box and
// text share one vertex buffer and are told apart by colour alone, so text_colour must not equal
// the box's black at alpha 175.
PaintedBox paint_one(GuiHarness& gui, const Label& label, ImU32 text_colour) {
    // Has to come first: the style and draw list calls below act on whichever ImGui context is
    // current.
    gui.make_current();
    ImGui::GetStyle().AntiAliasedFill = false;
    const std::vector<Label> labels{label};
    gui.frame([&] { paint_labels(*gui.context(), labels); });
    PaintedBox box;
    for (const ImDrawVert& v : ImGui::GetBackgroundDrawList()->VtxBuffer) {
        if (v.col == IM_COL32(0, 0, 0, 175)) {
            box.min = ImVec2(std::min(box.min.x, v.pos.x), std::min(box.min.y, v.pos.y));
            box.max = ImVec2(std::max(box.max.x, v.pos.x), std::max(box.max.y, v.pos.y));
        }
        // One vertex of exactly this colour is enough, so the flag proves the colour but not that
        // the whole text was drawn.
        box.text |= v.col == text_colour;
    }
    return box;
}

// Width on one line, with no wrapping, in the first loaded font at size 15. That size must match
// the one the labels are painted in, or the expected right edges below are wrong.
float text_width(GuiHarness& gui, const std::string& text) {
    gui.make_current();
    return ImGui::GetIO().Fonts->Fonts[0]->CalcTextSizeA(15, FLT_MAX, 0, text.c_str()).x;
}

TEST(DebugLabels, AnchorsEdgesAndColour) {
    GuiHarness gui(kScreenW, kScreenH);
    const float w = text_width(gui, "#3 0a HP 40");
    const float wide = text_width(gui, "a long label beside the edge");
    struct Case {
        const char* name;
        Label label;
        float x, y;  // where the text's top-left corner lands
    };
    // Expected corners on the 400 by 300 screen: the fractions give 0.25 * 400 = 100 and 0.5 * 300
    // = 150; 40 up from the bottom is 300 - 40 = 260; 40 up from the lower sixth is 250 - 40 =
    // 210.
    const Case cases[] = {
        {"a fraction of the screen", {"#3 0a HP 40", kNormalized, {0.25f, 0.5f}, {1, 1, 1}}, 100, 150},
        {"points from the top left", {"#3 0a HP 40", kTopLeft, {30, 40}, {1, 1, 1}}, 30, 40},
        {"x from the left, y up from the bottom", {"#3 0a HP 40", kBottomLeft, {30, 40}, {1, 1, 1}}, 30, 260},
        {"y up from the lower sixth, where the games' HUD is", {"#3 0a HP 40", kAboveHud, {30, 40}, {1, 1, 1}}, 30,
         kScreenH * 5 / 6 - 40},
        {"past the right edge ends 5 points before it",
         {"a long label beside the edge", kTopLeft, {390, 10}, {1, 1, 1}}, kScreenW - wide - 5, 10},
        {"left of the screen moves to 5", {"#3 0a HP 40", kTopLeft, {-50, 10}, {1, 1, 1}}, 5, 10},
        {"an x that is no number takes the limits", {"#3 0a HP 40", kTopLeft, {NAN, 10}, {1, 1, 1}},
         kScreenW - w - 5, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PaintedBox box = paint_one(gui, c.label, IM_COL32(255, 255, 255, 255));
        // The box extends 3 points beyond the text on every side, and the text is 15 high.
        EXPECT_FLOAT_EQ(box.min.x, c.x - 3);
        EXPECT_FLOAT_EQ(box.min.y, c.y - 3);
        EXPECT_FLOAT_EQ(box.max.x, c.x + text_width(gui, c.label.text) + 3);
        EXPECT_FLOAT_EQ(box.max.y, c.y + 15 + 3);
        EXPECT_TRUE(box.text);
    }
    // Each component times 255, clamped.
    const PaintedBox amber = paint_one(gui, {"x", kTopLeft, {50, 50}, {1.0f, 0.5f, -2.0f}}, IM_COL32(255, 127, 0, 255));
    // 0.5 * 255 = 127.5 is cut to 127, not rounded to 128, and -2 becomes 0.
    EXPECT_TRUE(amber.text);
    // 7 is held at 255, a component that is no number becomes 0, and 0.2 * 255 gives 51.
    const PaintedBox bright = paint_one(gui, {"x", kTopLeft, {50, 50}, {7.0f, NAN, 0.2f}}, IM_COL32(255, 0, 51, 255));
    EXPECT_TRUE(bright.text);
}

// An x that is no number is moved to a limit, but such a y, or an anchor value outside the known
// ones, drops the label altogether, box included.
TEST(DebugLabels, NothingWithoutLabelsOrWhereTheyCannotStand) {
    GuiHarness gui(kScreenW, kScreenH);
    gui.frame([&] { paint_labels(*gui.context(), {}); });
    EXPECT_EQ(gui.background_vertices(), 0);
    const std::vector<Label> nowhere = {{"no height", kTopLeft, {10, NAN}, {1, 1, 1}},
                                        {"no anchor", 7, {10, 10}, {1, 1, 1}}};
    gui.frame([&] { paint_labels(*gui.context(), nowhere); });
    EXPECT_EQ(gui.background_vertices(), 0);
}

}  // namespace
}  // namespace morvek_pc::debug::overlay
