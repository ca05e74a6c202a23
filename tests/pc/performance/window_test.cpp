#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <string>
#include <vector>

#include "pc/performance/performance.h"
#include "tests/support/gui_harness.h"

namespace morvek_pc::performance {
namespace {

constexpr ImU32 kBackground = IM_COL32(14, 17, 22, 255);
constexpr ImU32 kGuide = IM_COL32(143, 143, 143, 70);
constexpr ImU32 kWhite = IM_COL32(255, 255, 255, 255);
constexpr ImU32 kFirstSeries = IM_COL32(120, 202, 150, 255);
constexpr ImU32 kSixthSeries = IM_COL32(222, 125, 125, 255);

struct Box {
    ImVec2 min{FLT_MAX, FLT_MAX}, max{-FLT_MAX, -FLT_MAX};
    void add(ImVec2 p) {
        min = ImVec2(std::min(min.x, p.x), std::min(min.y, p.y));
        max = ImVec2(std::max(max.x, p.x), std::max(max.y, p.y));
    }
    bool holds(ImVec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

// The first chart of the window's draw list: its area, and the vertices
// of each colour inside it.
struct Chart {
    Box area;
    std::vector<ImVec2> of(const ImDrawList& list, ImU32 colour) const {
        std::vector<ImVec2> out;
        for (const ImDrawVert& v : list.VtxBuffer)
            if (v.col == colour && area.holds(v.pos)) out.push_back(v.pos);
        return out;
    }
};

Chart first_chart(const ImDrawList& list) {
    Chart chart;
    // The first background fill's solid vertices, up to the first other colour after it.
    bool inside = false;
    for (const ImDrawVert& v : list.VtxBuffer) {
        if (v.col == kBackground) {
            inside = true;
            chart.area.add(v.pos);
        } else if (inside && (v.col >> 24) == 0xFF) {
            break;
        }
    }
    // The solid part lies half a point inside the fringe.
    chart.area.min = ImVec2(chart.area.min.x - 1, chart.area.min.y - 1);
    chart.area.max = ImVec2(chart.area.max.x + 1, chart.area.max.y + 1);
    return chart;
}

CpuFrame frame(float simulation, float interval) {
    CpuFrame f;
    f.simulation_audio = simulation;
    f.interval = interval;
    return f;
}

struct Window {
    morvek_test::GuiHarness gui{1280, 720};
    Performance monitor;
    bool open = true;
    bool interactive = true;
    bool gpu_timing = false;
    bool capture = false;

    void draw() { monitor.show(*gui.context(), open, interactive, gpu_timing, capture); }
    std::string text() {
        return gui.text([&] { draw(); });
    }
    const ImDrawList& list() {
        gui.frame([&] { draw(); });
        return *gui.window("Performance")->DrawList;
    }
};

TEST(PerformanceWindow, AnEmptyMonitorShowsZerosTheMiddleGuideAndTheSmallestScale) {
    Window w;
    const std::string text = w.text();
    EXPECT_NE(text.find("Frame interval: 0.00 ms average · 0.00 ms p95"), std::string::npos) << text;
    EXPECT_NE(text.find("F1 to interact · 300 frame history"), std::string::npos) << text;
    EXPECT_NE(text.find("GPU timestamps unavailable on this adapter; CPU timing still works."), std::string::npos);
    EXPECT_EQ(text.find("GPU scene"), std::string::npos);
    const ImGuiWindow* window = w.gui.window("Performance");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Pos.x, 1280 - 470);
    EXPECT_EQ(window->Pos.y, 10);
    const ImDrawList& list = w.list();
    const Chart chart = first_chart(list);
    const float height = chart.area.max.y - chart.area.min.y - 2;
    EXPECT_NEAR(height, 85, 1);
    // The guide at 16.667 of 33.34: the middle of the area.
    const auto guide = chart.of(list, kGuide);
    ASSERT_FALSE(guide.empty());
    float mean = 0;
    for (const ImVec2& p : guide) mean += p.y;
    mean /= float(guide.size());
    EXPECT_NEAR(mean, (chart.area.min.y + chart.area.max.y) / 2, 0.75);
    EXPECT_TRUE(chart.of(list, kFirstSeries).empty());
    // Only "33 ms" is white: four glyphs at the top left.
    const auto white = chart.of(list, kWhite);
    EXPECT_EQ(white.size(), 16u);
}

// A window made smaller puts the monitor back at its top right, where a
// place kept from the larger one would leave it partly off the screen; one
// the player moved stays put while the screen keeps its size.
TEST(PerformanceWindow, ItIsPlacedAgainOnAResizedScreen) {
    Window w;
    w.gui.resize_after_move("Performance", ImVec2(700, 40), [&] { w.draw(); },
                            {ImVec2(800, 600), ImVec2(1024, 768), ImVec2(2560, 1080)},
                            [](const ImGuiWindow& window, ImVec2 screen) {
                                EXPECT_EQ(window.Pos.x, screen.x - 470);
                                EXPECT_EQ(window.Pos.y, 10);
                            });
}

TEST(PerformanceWindow, BarsStackEachRowAndTheTallestSetsTheScale) {
    Window w;
    // One row: bars but no white line.
    w.monitor.cpu.push(frame(10, 20));
    const ImDrawList& one = w.list();
    Chart chart = first_chart(one);
    EXPECT_EQ(chart.of(one, kFirstSeries).size(), 4u);
    EXPECT_EQ(chart.of(one, kWhite).size(), 16u);
    // A second row summing to 50 ms raises the scale: its bar reaches the top.
    CpuFrame tall = frame(30, 12);
    tall.present_wait = 20;  // the sixth series, on top of the first
    w.monitor.cpu.push(tall);
    const ImDrawList& two = w.list();
    chart = first_chart(two);
    const auto sixth = chart.of(two, kSixthSeries);
    ASSERT_EQ(sixth.size(), 4u);
    const float top = std::min_element(sixth.begin(), sixth.end(), [](ImVec2 a, ImVec2 b) { return a.y < b.y; })->y;
    EXPECT_NEAR(top, chart.area.min.y + 1, 0.51);  // the fill's solid part is half a point in
    // The newest row touches the right edge, one 300th of the width wide.
    const float right = std::max_element(sixth.begin(), sixth.end(), [](ImVec2 a, ImVec2 b) { return a.x < b.x; })->x;
    EXPECT_NEAR(right, chart.area.max.x - 1, 0.51);
    // The white line joins the two rows' intervals (and the text "50 ms").
    EXPECT_GT(chart.of(two, kWhite).size(), 16u);
    const std::string text = w.text();
    EXPECT_NE(text.find("Frame interval: 16.00 ms average · 20.00 ms p95"), std::string::npos) << text;
}

TEST(PerformanceWindow, CaptureGpuAndClearWhileFrozen) {
    Window w;
    w.capture = true;
    w.gpu_timing = true;
    w.monitor.gpu.push({1, 2, 3, 4});
    std::string text = w.text();
    EXPECT_NE(text.find("Capture interval: 0.00 ms average"), std::string::npos) << text;
    EXPECT_NE(text.find("Capture + encoder wait"), std::string::npos);
    EXPECT_EQ(text.find("Acquire + present wait"), std::string::npos);
    EXPECT_NE(text.find("GPU scene: 10.00 ms average · 10.00 ms p95"), std::string::npos) << text;
    // The breakdown without scene samples: only the timestamps note.
    const auto draw = [&] { w.draw(); };
    const ImGuiID header = morvek_test::GuiHarness::id(w.gui.window("Performance"), "World + effects breakdown");
    auto sweep = w.gui.sweep("Performance", draw);
    ASSERT_TRUE(sweep.count(header));
    w.gui.click(sweep.at(header).at, draw);
    text = w.text();
    EXPECT_NE(text.find("Detailed samples need in-pass GPU timestamps; not available on every backend."),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("Included in World + effects above."), std::string::npos);
    w.monitor.gpu_scene.push({1, 1, 1, 1, 1, 1, 1, 1});
    text = w.text();
    EXPECT_NE(text.find("Included in World + effects above."), std::string::npos) << text;
    EXPECT_NE(text.find("MSAA resolve + finish"), std::string::npos);

    // "Clear" while frozen empties the histories and keeps the freeze.
    w.monitor.frozen = true;
    w.monitor.cpu.push(frame(5, 16));
    const ImGuiID clear = morvek_test::GuiHarness::id(w.gui.window("Performance"), "Clear");
    sweep = w.gui.sweep("Performance", draw);
    ASSERT_TRUE(sweep.count(clear));
    w.gui.click(sweep.at(clear).at, draw);
    EXPECT_TRUE(w.monitor.cpu.empty());
    EXPECT_TRUE(w.monitor.gpu.empty());
    EXPECT_TRUE(w.monitor.frozen);

    // Not interactive: no click reaches it.
    w.monitor.cpu.push(frame(5, 16));
    w.interactive = false;
    w.gui.click(sweep.at(clear).at, draw);
    EXPECT_EQ(w.monitor.cpu.size(), 1u);
}

}  // namespace
}  // namespace morvek_pc::performance

// The window through the real painter at 1280 × 720, saved for a look: a
// full history with a slow wave in the simulation, the GPU passes and the
// breakdown open.
#include "pc/renderer/overlay.h"
#include "pc/renderer/renderer.h"
#include "tests/support/gl_gui_test.h"
#include "tests/support/gpu_target.h"
#include "tests/support/lit_frame.h"

namespace morvek_pc::performance {
namespace {

class GlPerformanceWindow : public morvek_test::GlGuiTest {};

TEST_F(GlPerformanceWindow, AFullHistoryDrawsItsCharts) {
    namespace overlay = morvek_pc::renderer::overlay;
    morvek_test::LitFrame frame(adapter(), {1280, 720}, {});
    auto painter = overlay::Painter::create(frame.renderer.device);
    ASSERT_TRUE(painter);
    morvek_test::GuiHarness& gui = *gui_;
    gui.io().DisplaySize = ImVec2(1280, 720);
    std::vector<overlay::TextureId> waiting;
    frame.renderer.update_overlay_textures(*painter, waiting, {true, {}, {}});
    Performance monitor;
    for (size_t k = 0; k < kHistory; ++k) {
        CpuFrame f;
        f.simulation_audio = 4 + 3 * float((k * 7) % 30) / 30;
        f.rewind = 0.5f;
        f.geometry_uploads = 2;
        f.overlay = 1;
        f.submit = 1.5f;
        f.present_wait = k % 50 == 0 ? 30 : 6;
        f.interval = 16.7f + (k % 50 == 0 ? 25 : 0);
        monitor.cpu.push(f);
        monitor.gpu.push({1.2f, 5 + float(k % 10) / 5, 1.5f, 0.3f});
        monitor.gpu_scene.push({0.3f, 0.2f, 1.5f, 1.2f, 0.2f, 0.6f, 0.1f, 0.4f});
    }
    bool open = true;
    const auto draw = [&] { monitor.show(*gui.context(), open, true, true, false); };
    gui.frame(draw);
    const ImGuiID header = morvek_test::GuiHarness::id(gui.window("Performance"), "World + effects breakdown");
    auto sweep = gui.sweep("Performance", draw);
    ASSERT_TRUE(sweep.count(header));
    gui.click(sweep.at(header).at, draw);
    gui.make_current();
    ImGui::NewFrame();
    draw();
    ImGui::Render();
    frame.renderer.draw_overlay(frame.view, *painter, ImGui::GetDrawData(), {1280, 720, 1.0f});
    const auto pixels = morvek_test::read_texture(frame.renderer.device, frame.capture);
    pixels.write_png("m2check_performance_window");
    // The window's first chart: its dark fill at the left, under the bars.
    const ImGuiWindow* window = gui.window("Performance");
    ASSERT_NE(window, nullptr);
    const uint32_t x = uint32_t(window->Pos.x + 12);
    bool background = false;
    for (uint32_t y = uint32_t(window->Pos.y); y < uint32_t(window->Pos.y + 200) && !background; ++y)
        background = pixels.near(x, y, {14, 17, 22, 255}, 2);
    EXPECT_TRUE(background);
}

}  // namespace
}  // namespace morvek_pc::performance
