// The tool panel and its buttons in a headless GUI context: the button's
// size and text placement read from the window's draw list, the panel's
// style inside its contents and after, and a scripted click.
#include "pc/ui/theme.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/gui_harness.h"

namespace {

namespace theme = morvek_pc::ui::theme;
using morvek_test::GuiHarness;

constexpr ImU32 kLabel = IM_COL32(234, 228, 214, 255);
constexpr ImU32 kAccent = IM_COL32(213, 184, 127, 255);
constexpr const char* kWindow = "Tools under test";
constexpr const char* kLong = "A label far longer than any tool button is wide";

struct Drawn {
    ImRect button;
    ImRect panel;
};

// The window, its panel and what each frame saw inside the contents.
class ToolPanel : public ::testing::Test {
protected:
    GuiHarness gui{800, 600, GuiHarness::kProgramFonts};
    std::vector<Drawn> buttons;
    ImRect panel;
    int clicks = 0;
    ImGuiStyle inside, after;
    std::array<ImVec4, 3> inside_colours{};

    GuiHarness::Body body() {
        return [this] {
            buttons.clear();
            // Wide enough that nothing is clipped.
            ImGui::SetNextWindowPos(ImVec2(20, 30));
            ImGui::SetNextWindowSize(ImVec2(760, 500));
            ImGui::Begin(kWindow, nullptr, ImGuiWindowFlags_NoDecoration);
            theme::tools(*gui.context(), [&] {
                for (const auto& [label, shortcut] : {std::pair{"Randomizer", "F7"}, std::pair{kLong, ""}}) {
                    if (theme::tool(*gui.context(), label, shortcut) && std::strcmp(label, "Randomizer") == 0)
                        ++clicks;
                    buttons.push_back({ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax()), {}});
                }
                ImGui::Button("Plain");
                buttons.push_back({ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax()), {}});
                inside = ImGui::GetStyle();
                inside_colours = {ImGui::GetStyleColorVec4(ImGuiCol_Text), ImGui::GetStyleColorVec4(ImGuiCol_Button),
                                  ImGui::GetStyleColorVec4(ImGuiCol_FrameBg)};
            });
            panel = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
            after = ImGui::GetStyle();
            ImGui::End();
        };
    }
    // The window's glyph quads of one colour inside a rectangle's rows.
    std::vector<GuiHarness::Quad> glyphs(const ImRect& rows, ImU32 colour) {
        std::vector<GuiHarness::Quad> out;
        for (const auto& command : GuiHarness::commands(*gui.window(kWindow)->DrawList))
            for (const GuiHarness::Quad& q : command.quads)
                if (q.color == colour && q.min.y >= rows.Min.y && q.max.y <= rows.Max.y &&
                    q.max.x - q.min.x < 20.0f)
                    out.push_back(q);
        return out;
    }
    static float left(const std::vector<GuiHarness::Quad>& qs) {
        float x = FLT_MAX;
        for (const auto& q : qs) x = std::min(x, q.min.x);
        return x;
    }
    static float right(const std::vector<GuiHarness::Quad>& qs) {
        float x = -FLT_MAX;
        for (const auto& q : qs) x = std::max(x, q.max.x);
        return x;
    }
};

TEST_F(ToolPanel, ButtonsOfTheThemesSizeWithTheirTexts) {
    gui.frame(body());
    ASSERT_EQ(buttons.size(), 3u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(buttons[i].button.GetWidth(), theme::kToolWidth) << i;
        EXPECT_EQ(buttons[i].button.GetHeight(), theme::kToolHeight) << i;
    }
    // The label 12 points in from the left (the glyph's own bearing aside),
    // the shortcut ending 12 points in from the right, both about the
    // middle.
    const ImRect& first = buttons[0].button;
    const auto label = glyphs(first, kLabel);
    const auto shortcut = glyphs(first, kAccent);
    ASSERT_FALSE(label.empty());
    ASSERT_EQ(shortcut.size(), 2u) << "F and 7";
    EXPECT_NEAR(left(label), first.Min.x + 12.0f, 2.0f);
    EXPECT_NEAR(right(shortcut), first.Max.x - 12.0f, 2.0f);
    for (const auto* qs : {&label, &shortcut})
        for (const auto& q : *qs) {
            EXPECT_LT(q.min.y, first.GetCenter().y);
            EXPECT_GT(q.max.y, first.GetCenter().y);
        }
    // An empty shortcut draws nothing on the right; a long label runs on
    // past the button on one line at the label's size.
    const ImRect& second = buttons[1].button;
    EXPECT_TRUE(glyphs(second, kAccent).empty());
    const auto long_label = glyphs(second, kLabel);
    ASSERT_FALSE(long_label.empty());
    gui.make_current();
    const float width = ImGui::GetFont()->CalcTextSizeA(theme::kLabelSize, FLT_MAX, 0.0f, kLong).x;
    EXPECT_GT(right(long_label), second.Max.x);
    EXPECT_NEAR(right(long_label) - left(long_label), width, 3.0f);
    for (const auto& q : long_label) EXPECT_LT(q.max.y - long_label[0].min.y, theme::kLabelSize * 1.5f);
    // Any other widget is at least the minimum height.
    EXPECT_GE(buttons[2].button.GetHeight(), theme::kMinimumHeight);
}

TEST_F(ToolPanel, ThePanelsFrameAndStyle) {
    gui.frame(body());
    gui.frame(body());
    // The contents' width plus the margins, the heading above the buttons.
    EXPECT_EQ(panel.GetWidth(), theme::kToolWidth + 2 * theme::kPanelMargin);
    EXPECT_EQ(buttons[0].button.Min.x, panel.Min.x + theme::kPanelMargin);
    EXPECT_EQ(panel.Max.y, buttons[2].button.Max.y + theme::kPanelMargin);
    EXPECT_GT(buttons[0].button.Min.y, panel.Min.y + theme::kPanelMargin);
    const auto heading = glyphs(ImRect(panel.Min, ImVec2(panel.Max.x, buttons[0].button.Min.y)), kAccent);
    EXPECT_EQ(heading.size(), std::strlen("KELVASHTOOLS"));
    // The fill beneath, with the outline colour around it.
    const ImDrawList& list = *gui.window(kWindow)->DrawList;
    ImRect fill(ImVec2(FLT_MAX, FLT_MAX), ImVec2(-FLT_MAX, -FLT_MAX));
    for (const ImDrawVert& v : list.VtxBuffer)
        if (v.col == IM_COL32(21, 22, 24, 245)) fill.Add(v.pos);
    EXPECT_NEAR(fill.Min.x, panel.Min.x, 1.0f);
    EXPECT_NEAR(fill.Max.y, panel.Max.y, 1.0f);
    const std::string text = gui.text(body());
    EXPECT_NE(text.find("KELVASH TOOLS"), std::string::npos) << text;

    // Inside: the panel's spacing, padding and colours; after: the
    // caller's again.
    EXPECT_EQ(inside.ItemSpacing.x, 8.0f);
    EXPECT_EQ(inside.ItemSpacing.y, 8.0f);
    EXPECT_EQ(inside.FramePadding.x, 10.0f);
    EXPECT_GE(inside.FramePadding.y, 6.0f);
    EXPECT_EQ(inside.FrameBorderSize, 1.0f);
    EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(inside_colours[0]), kLabel);
    EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(inside_colours[1]), IM_COL32(30, 31, 33, 255));
    EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(inside_colours[2]), IM_COL32(22, 23, 25, 255));
    gui.make_current();
    const ImGuiStyle& before = ImGui::GetStyle();
    EXPECT_EQ(after.ItemSpacing.x, before.ItemSpacing.x);
    EXPECT_EQ(after.FramePadding.y, before.FramePadding.y);
    EXPECT_EQ(after.FrameBorderSize, before.FrameBorderSize);
    for (int c = 0; c < ImGuiCol_COUNT; ++c)
        EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(after.Colors[c]), ImGui::ColorConvertFloat4ToU32(before.Colors[c]))
            << ImGui::GetStyleColorName(c);
}

TEST_F(ToolPanel, AClickIsReportedOnceAndHoverLightsTheOutline) {
    gui.frame(body());
    const ImVec2 centre = buttons[0].button.GetCenter();
    gui.frame(body(), centre);
    // Hovered: the outline in the accent colour around the button.
    bool outlined = false;
    for (const ImDrawVert& v : gui.window(kWindow)->DrawList->VtxBuffer)
        if (v.col == kAccent && std::abs(v.pos.x - buttons[0].button.Min.x) < 1.5f) outlined = true;
    EXPECT_TRUE(outlined);
    gui.click(centre, body());
    gui.frame(body(), centre);
    EXPECT_EQ(clicks, 1);
    // A click on the other button is not this one's.
    gui.click(buttons[1].button.GetCenter(), body());
    EXPECT_EQ(clicks, 1);
}

// The notice line's band stays above the lower sixth of the screen, where
// the games draw their health and items, at every window height.
TEST(Notice, TheBandStaysAboveTheHudAtEveryHeight) {
    constexpr ImU32 kBand = IM_COL32(8, 10, 14, 200);
    for (const auto& [width, height] : {std::pair{640.0f, 480.0f}, {1280.0f, 720.0f}, {1920.0f, 1080.0f}}) {
        SCOPED_TRACE(height);
        GuiHarness gui{width, height, GuiHarness::kProgramFonts};
        gui.frame([&] { theme::notice(*gui.context(), "Saved state 1 · M3 · tick 179"); });
        gui.make_current();
        ImRect band(ImVec2(FLT_MAX, FLT_MAX), ImVec2(-FLT_MAX, -FLT_MAX));
        for (const ImDrawVert& v : ImGui::GetForegroundDrawList()->VtxBuffer)
            if (v.col == kBand) band.Add(v.pos);
        ASSERT_LT(band.Min.y, band.Max.y) << "no band drawn";
        EXPECT_LE(band.Max.y, height * 5.0f / 6.0f);
        EXPECT_GT(band.Min.y, height / 2.0f) << "still a line near the bottom";
        EXPECT_GE(band.Min.x, 0.0f);
    }
}

}  // namespace
