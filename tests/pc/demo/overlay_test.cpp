// The showcase's on-screen interface, drawn into a headless GUI: what it
// shows for the player's flags, the picker's buttons and the caption
// panel's numbers and widths.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "pc/demo/overlay.h"
#include "pc/renderer/overlay.h"
#include "pc/renderer/renderer.h"
#include "pc/settings/settings.h"
#include "tests/support/demo_clip.h"
#include "tests/support/gl_gui_test.h"
#include "tests/support/gpu_target.h"
#include "tests/support/gui_harness.h"
#include "tests/support/lit_frame.h"

namespace demo_overlay_test {
namespace {

using morvek_pc::demo::Player;
using morvek_pc::demo::overlay::Action;
namespace catalog = morvek_pc::demo::catalog;
using Name = catalog::Feature::Name;
using morvek_test::GuiHarness;

// Builds a player over numbered moonlit clips on mission 1, with zero-based titles, so the clip at
// index 1 is titled "Clip 1" although it is the second in the order. Tests that need another shot
// or a front-end scene change the clip afterwards through player.clips.
Player clips(size_t count) {
    std::vector<catalog::Clip> list;
    for (size_t i = 0; i < count; ++i) {
        catalog::Clip c = morvek_test::demo_clip("clip-" + std::to_string(i), "Clip " + std::to_string(i), 10,
                                                 {.name = Name::Moon});
        c.description = "A moonlit clip.";
        c.mission = 1;
        c.shot = catalog::Shot::Wide;
        list.push_back(c);
    }
    return Player::create(std::move(list));
}

// Holds what one call of the overlay needs, plus the action it returned last. The overlay takes
// the player by reference and changes some of its flags itself, so tests look both at action and
// at player.
struct Shown {
    explicit Shown(Player p) : player(std::move(p)) {}
    Player player;
    morvek_pc::settings::Settings settings;
    std::optional<Action> action;
    // The body captures this object and the harness by reference, so both must outlive it and stay
    // where they are. Each frame it draws overwrites action, including with nothing.
    GuiHarness::Body body(GuiHarness& gui) {
        return [this, &gui] { action = morvek_pc::demo::overlay::show(*gui.context(), player, settings, nullptr, false); };
    }
};

TEST(DemoOverlay, NothingIsDrawnWithEveryFlagOff) {
    GuiHarness gui(1280, 720);
    Shown s{clips(2)};
    s.player.captions = s.player.transport = s.player.picker = false;
    gui.frame(s.body(gui));
    // A second frame catches a panel that would only turn up after the first one.
    gui.frame(s.body(gui));
    EXPECT_FALSE(s.action);
    EXPECT_EQ(gui.window("##showcase-caption"), nullptr);
    EXPECT_EQ(gui.window("##showcase-controls"), nullptr);
    EXPECT_EQ(gui.window("Showcase clips"), nullptr);
}

TEST(DemoOverlay, PlaySelectedWaitsForACheckedClip) {
    GuiHarness gui(1280, 720);
    Shown s{clips(3)};
    s.player.captions = s.player.transport = false;
    s.player.picker = true;
    s.player.checked.assign(3, false);
    const auto body = s.body(gui);
    // Sweeps the window afresh on each call, because a click can change whether a button is
    // enabled. A label that isn't found records a failure and yields a default Item, so the test
    // goes on without reading past the end of the map.
    const auto item = [&](const char* label) {
        const auto sweep = gui.sweep("Showcase clips", body);
        const auto found = sweep.find(GuiHarness::id(gui.window("Showcase clips"), label));
        EXPECT_NE(found, sweep.end()) << label;
        return found == sweep.end() ? GuiHarness::Item{} : found->second;
    };
    const GuiHarness::Item waiting = item("Play selected");
    EXPECT_FALSE(waiting.enabled);
    // With no clip checked the button is still there to be found, but clicking it must give no
    // action.
    gui.click(waiting.at, body);
    EXPECT_FALSE(s.action);

    // All and None write straight into player.checked and need no action from the caller. Play
    // selected follows that state: enabled with three clips checked, disabled again with none.
    gui.click(item("All").at, body);
    EXPECT_EQ(s.player.checked, std::vector<bool>(3, true));
    EXPECT_TRUE(item("Play selected").enabled);
    gui.click(item("None").at, body);
    EXPECT_EQ(s.player.checked, std::vector<bool>(3, false));
    EXPECT_FALSE(item("Play selected").enabled);

    s.player.checked[1] = true;
    std::optional<Action> played;
    // Since each frame overwrites s.action, the wrapper keeps the action from the frame that
    // returned one, in case a later frame of the same click clears it.
    gui.click(item("Play selected").at, [&] {
        body();
        if (s.action) played = s.action;
    });
    EXPECT_EQ(played, (Action{Action::Code::PlaySelected}));

    // The list fits the screen: 720 − 175 is cut to 400, a short screen keeps 120.
    gui.frame(body);
    const auto lists = gui.children(gui.window("Showcase clips"));
    ASSERT_FALSE(lists.empty());
    EXPECT_EQ(lists[0]->Size.y, 400.0f);
    GuiHarness small(640, 200);
    Shown t{clips(3)};
    t.player.captions = t.player.transport = false;
    t.player.picker = true;
    // The window is drawn several times before its list is measured, giving its layout time to
    // settle.
    for (int i = 0; i < 3; ++i) small.frame(t.body(small));
    const auto short_lists = small.children(small.window("Showcase clips"));
    ASSERT_FALSE(short_lists.empty());
    // 200 − 175 would leave only 25, so the lower bound of 120 decides here, as the upper bound of
    // 400 did for 545 above.
    EXPECT_EQ(short_lists[0]->Size.y, 120.0f);
}

TEST(DemoOverlay, TheKickerCountsInTwoDigitsAndNeverCuts) {
    GuiHarness gui(1280, 720);
    Shown three{clips(3)};
    three.player.transport = false;
    // Positions count from zero and the kicker from one, so position 1 of three clips reads "02 /
    // 03".
    three.player.reset(1);
    const std::string shown = gui.text(three.body(gui));
    EXPECT_NE(shown.find("MORVEK / NATIVE SHOWCASE    02 / 03    MISSION 1"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Clip 1"), std::string::npos);
    EXPECT_NE(shown.find("Moon strength (%): 0"), std::string::npos);

    Shown many{clips(112)};
    many.player.transport = false;
    many.player.reset(111);
    // Two digits are a minimum width, not a limit: position 111 of 112 clips keeps all three
    // digits on both sides of the slash.
    EXPECT_NE(gui.text(many.body(gui)).find("112 / 112"), std::string::npos);
}

TEST(DemoOverlay, TheCaptionPanelFitsNarrowScreens) {
    // Gives the settled width of the caption panel on a screen of the given width. A missing
    // window answers -1, which matches no expected width, so the test fails instead of reading a
    // null pointer.
    const auto width = [](float screen, bool front_end) {
        GuiHarness gui(screen, 600);
        Shown s{clips(1)};
        s.player.transport = false;
        s.player.clips[0].shot = catalog::Shot::Player;  // top left
        if (front_end) s.player.clips[0].frontend = morvek_pc::frontend::showcase::Scene{};
        for (int i = 0; i < 3; ++i) gui.frame(s.body(gui));
        const ImGuiWindow* w = gui.window("##showcase-caption");
        return w ? w->Size.x : -1.0f;
    };
    EXPECT_EQ(width(1280, false), 460.0f);
    // The panel is 80 narrower than this screen. The same gap on the 150 wide screen would leave
    // 70, yet 140 is expected there, so the width has a floor.
    EXPECT_EQ(width(300, false), 220.0f);
    EXPECT_EQ(width(150, false), 140.0f);
    // A clip with a front-end scene gets the narrow 140 panel even where there is room for 460; a
    // default Scene is enough to cause it.
    EXPECT_EQ(width(1280, true), 140.0f);
}

TEST(DemoOverlay, TheControlsReturnTheirActions) {
    GuiHarness gui(1280, 720);
    Shown s{clips(2)};
    s.player.captions = false;
    const auto body = s.body(gui);
    const auto sweep = gui.sweep("##showcase-controls", body);
    const ImGuiWindow* w = gui.window("##showcase-controls");
    ASSERT_NE(w, nullptr);
    // Labels must match the overlay's exactly, since item IDs are hashed from them. For
    // "Pause###pause", ImGui hashes only from the ### on, so the ID holds even if the visible word
    // changes.
    const struct {
        const char* label;
        Action::Code code;
    } buttons[] = {{"Previous", Action::Code::PreviousClip},
                   {"Pause###pause", Action::Code::TogglePause},
                   {"Restart", Action::Code::Restart},
                   {"Next", Action::Code::NextClip}};
    // One sweep serves all four buttons: the overlay only reports these actions and nothing here
    // applies them, so the player stays on its clip while the test clicks through.
    for (const auto& b : buttons) {
        const auto found = sweep.find(GuiHarness::id(w, b.label));
        ASSERT_NE(found, sweep.end()) << b.label;
        std::optional<Action> got;
        gui.click(found->second.at, [&] {
            body();
            if (s.action) got = s.action;
        });
        EXPECT_EQ(got, (Action{b.code})) << b.label;
    }
    const auto clips_label = sweep.find(GuiHarness::id(w, "Clips [Tab]"));
    ASSERT_NE(clips_label, sweep.end());
    // Unlike the four buttons, this one is checked through the player: the overlay sets the picker
    // flag itself.
    gui.click(clips_label->second.at, body);
    EXPECT_TRUE(s.player.picker);
}

// The caption panel through the real painter: its dark frame at the top
// left, the red frame around it untouched.
class GlDemoOverlay : public morvek_test::GlGuiTest {};

TEST_F(GlDemoOverlay, TheCaptionPanelDarkensItsCornerOnly) {
    namespace overlay = morvek_pc::renderer::overlay;
    morvek_test::LitFrame frame(adapter(), {64, 64}, {});
    auto painter = overlay::Painter::create(frame.renderer.device);
    ASSERT_TRUE(painter);
    std::vector<overlay::TextureId> waiting;
    frame.renderer.update_overlay_textures(*painter, waiting, {true, {}, {}});
    morvek_test::Target target(frame.renderer.device);
    {
        // A pass without draws clears the target to opaque red. It is submitted before the overlay
        // is drawn, so the panel blends over a known colour and pixels it leaves alone keep an
        // exact value.
        auto encoder = frame.renderer.device.create_command_encoder("Clear");
        auto pass = encoder.begin_render_pass({"Clear", {target.attachment({1, 0, 0, 1})}, std::nullopt});
        pass.end();
        frame.renderer.queue.submit(encoder.finish());
    }
    Player player = clips(1);
    player.transport = false;
    player.clips[0].shot = catalog::Shot::Player;  // top left, 24 in
    const morvek_pc::settings::Settings settings;
    // A new panel measures itself unseen first.
    for (int i = 0; i < 2; ++i)
        gui_->frame([&] { (void)morvek_pc::demo::overlay::show(*gui_->context(), player, settings, nullptr, false); });
    // The third frame is opened and closed by hand because the painter needs its draw data, which
    // ImGui keeps valid from Render until the next NewFrame.
    ImGui::NewFrame();
    (void)morvek_pc::demo::overlay::show(*ImGui::GetCurrentContext(), player, settings, nullptr, false);
    ImGui::Render();
    frame.renderer.draw_overlay(target.view(), *painter, ImGui::GetDrawData(), {64, 64, 1.0f});
    const auto pixels = target.read();
    // Written before the checks, so the picture is there to look at when one of them fails.
    pixels.write_png("demo_overlay_caption");
    // Black at 215 of 255 over red leaves about 40 of the red.
    for (const uint32_t y : {40u, 60u})
        EXPECT_LT(pixels.rgba(30, y)[0], 80) << "inside the panel's margin at row " << y;
    // The panel begins 24 in from the left and the top. These three points lie outside it by both
    // axes, by x alone and by y alone, and the zero tolerance demands the clear colour unchanged.
    EXPECT_TRUE(pixels.near(10, 10, {255, 0, 0, 255}, 0)) << "left of and above the panel";
    EXPECT_TRUE(pixels.near(10, 60, {255, 0, 0, 255}, 0)) << "left of the panel";
    EXPECT_TRUE(pixels.near(40, 10, {255, 0, 0, 255}, 0)) << "above the panel";
}

}  // namespace
}  // namespace demo_overlay_test
