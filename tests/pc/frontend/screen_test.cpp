// The front end in a headless GUI context: the picture fitted at 4:3 above
// its lines, the captions and key help of every page, clicks on the picture
// mapped into canvas units, the shop's put-back click, repaints only when
// something changed, and the software picture handed to the GUI's images.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "pc/campaign/campaign.h"
#include "pc/frontend/frontend.h"
#include "pc/frontend/gpu.h"
#include "pc/frontend/labels.h"
#include "pc/frontend/screen.h"
#include "pc/renderer/overlay.h"
#include "pc/renderer/renderer.h"
#include "pc/settings/settings.h"
#include "tests/support/gpu_device.h"
#include "tests/support/gpu_target.h"
#include "tests/support/gui_harness.h"
#include "tests/support/lit_frame.h"
#include "tests/support/status_checks.h"
#include "tests/support/kit_frontend.h"

namespace frontend_screen {
namespace {

namespace frontend = morvek_pc::frontend;
namespace screen = morvek_pc::frontend::screen;
using frontend::Event;
using frontend::Frontend;
using frontend::Page;
using morvek_pc::campaign::Campaign;
using morvek_pc::campaign::Command;
using Tag = Page::Tag;
using Commands = std::optional<Command>;

// Gives a front end that is ready for input on the page. The ticks are set after set_page and are
// high because a young page ignores clicks; the events are cleared last, so a test sees only what
// it queues itself.
morvek_test::KitFrontend on_page(Page page) {
    auto m = morvek_test::kit_frontend();
    m.frontend->set_page(page);
    m.frontend->page_ticks = 1000;
    m.frontend->events.clear();
    return m;
}

// The picture's rectangles of the paint callbacks on the background layer.
std::vector<std::array<float, 4>> painted(morvek_test::GuiHarness& gui) {
    // The background draw list belongs to the current GUI context, so the harness's own must be
    // current first. The callback is compared before the cast because UserCallbackData points to a
    // Placed only for that callback; a frame without one gives an empty list.
    gui.make_current();
    std::vector<std::array<float, 4>> out;
    for (const ImDrawCmd& cmd : ImGui::GetBackgroundDrawList()->CmdBuffer)
        if (cmd.UserCallback == frontend::gpu::paint_callback)
            out.push_back(static_cast<const frontend::gpu::Placed*>(cmd.UserCallbackData)->rect);
    return out;
}

// Runs the front end's show in a GUI without a painter and collects the texture changes it asks
// for. Nothing here empties changes, so the size of its set counts the uploads since construction.
// The gallery points to changes, which is therefore declared before it.
struct Shown {
    morvek_test::GuiHarness gui;
    morvek_pc::renderer::overlay::TextureChanges changes;
    morvek_pc::renderer::overlay::Gallery gallery{&changes, nullptr};
    morvek_pc::settings::Settings settings;

    Shown(float width, float height) : gui(width, height) { gui.io().UserData = &gallery; }
    // Members are destroyed in reverse order, so gui outlives gallery; the pointer is cleared here
    // so that the GUI doesn't keep one to a destroyed gallery.
    ~Shown() { gui.io().UserData = nullptr; }

    // Draws one frame and returns what show gave in it. The default mouse position lies far
    // outside the screen, so a plain show hovers nothing and can't click by accident.
    Commands show(morvek_test::KitFrontend& m, bool compact = false, bool interactive = true, ImVec2 mouse = {-1e9f, -1e9f},
                  bool down = false) {
        Commands out;
        gui.frame([&] { out = m.frontend->show(*gui.context(), m.campaign, interactive, compact, settings); }, mouse,
                  down);
        return out;
    }
    // A press and release at `at`, the show's result of the release.
    Commands click(morvek_test::KitFrontend& m, ImVec2 at, bool secondary = false) {
        // The frame call takes only the primary button, so the secondary one is written straight
        // into the GUI's input state. It is written in every step, which also releases it in the
        // last one.
        const auto press = [&](bool down) {
            gui.io().MouseDown[1] = secondary && down;
            return show(m, false, true, at, !secondary && down);
        };
        // Three frames make one click: the pointer arrives with the button up, the button goes
        // down, and it comes up again. The results of the first two are dropped, so a command
        // given on the press would not be returned.
        press(false);
        press(true);
        return press(false);
    }
};

// The strip below the picture takes 60 points on Options and Missions, 100 on Title, 90 on Shop
// and none in compact mode. Options at 1920 x 1080 leaves 1020 in height, so 1360 in width, from x
// 280. At 800 x 1000 the width is the limit: 600 high, centred in 940, so from y 170. At 10 x 10
// the title's strip leaves -90, so a picture 1 high is centred on y -45.
TEST(FrontendShow, ThePictureAtFourByThreeAboveThePagesStrip) {
    const struct {
        float width, height;
        Tag page;
        bool compact;
        std::array<float, 4> rect;
    } cases[] = {
        {1920, 1080, Tag::Options, false, {280, 0, 1640, 1020}},
        {2000, 600, Tag::Title, false, {1000 - 1000.0f / 3, 0, 1000 + 1000.0f / 3, 500}},
        {1920, 1080, Tag::Shop, false, {960 - 660, 0, 960 + 660, 990}},
        {800, 1000, Tag::Missions, false, {0, 170, 800, 770}},
        {1920, 1080, Tag::Title, true, {240, 0, 1680, 1080}},
        {10, 10, Tag::Title, false, {5 - 2.0f / 3, -45.5f, 5 + 2.0f / 3, -44.5f}},  // at least 1 high
    };
    for (const auto& c : cases) {
        const auto placed = screen::place({0, 0, c.width, c.height}, c.page, c.compact).picture;
        const std::array<float, 4> got{placed.left, placed.top, placed.right, placed.bottom};
        for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(got[i], c.rect[i], 1e-3) << c.width << " x " << c.height;
    }
    // Shown: the recorded picture's callback covers that rectangle, over a
    // black screen.
    Shown s(1920, 1080);
    // Sharp text makes the front end record its picture and place it through the paint callback,
    // which is what painted looks for; the software picture is a GUI image instead.
    s.settings.sharp_text = true;
    auto m = on_page(Page{Tag::Options});
    s.show(m);
    EXPECT_EQ(painted(s.gui), (std::vector<std::array<float, 4>>{{280, 0, 1640, 1020}}));
    const auto background = s.gui.background();
    ASSERT_FALSE(background.empty());
    ASSERT_FALSE(background[0].quads.empty());
    // The first quad is the black backdrop. It has to span the whole screen and come before the
    // picture, as the picture leaves 280 points free on each side.
    EXPECT_EQ(background[0].quads[0].min.x, 0);
    EXPECT_EQ(background[0].quads[0].max.x, 1920);
    EXPECT_EQ(background[0].quads[0].max.y, 1080);
    EXPECT_EQ(background[0].quads[0].color, IM_COL32(0, 0, 0, 255));
}

TEST(FrontendShow, CompactModeIsThePictureAlone) {
    Shown s(1920, 1080);
    s.settings.sharp_text = true;
    auto m = on_page(Page{Tag::Title});
    // The vertex count of the full layout is kept as the measure for compact mode, which must draw
    // fewer because the lines are gone.
    const int lines = [&] {
        s.show(m);
        return s.gui.background_vertices();
    }();
    // The same point gives Confirm in the full layout, so the empty result further down comes from
    // compact mode and not from a spot that takes no clicks.
    EXPECT_EQ(s.click(m, {960, 500}, false), Commands(Command::Confirm));
    m.frontend->repaint = true;
    EXPECT_EQ(s.show(m, true), std::nullopt);
    EXPECT_EQ(painted(s.gui), (std::vector<std::array<float, 4>>{{240, 0, 1680, 1080}}));
    EXPECT_LT(s.gui.background_vertices(), lines);  // no caption or help
    // No click area: a press on the picture gives nothing.
    Commands clicked;
    // The press is spelled out because click always shows the full layout. Both the page and the
    // position are the ones that gave a command before.
    for (const bool down : {false, true, false})
        s.gui.frame([&] { clicked = m.frontend->show(*s.gui.context(), m.campaign, true, true, s.settings); },
                    {960, 500}, down);
    EXPECT_EQ(clicked, std::nullopt);
    // The window was made by the earlier full frames, so it is still found; Active tells that the
    // compact frame did not submit it.
    EXPECT_EQ(s.gui.window("##frontend title buttons")->Active, false);
}

// Calls screen::caption directly, without drawing a frame. The cursors and the selection count
// from 0 while the text counts from 1 where it shows a number: layout_cursor 1 reads "layout 2"
// and value_cursor 3 reads "Controller layout 4".
TEST(FrontendShow, EveryPagesCaption) {
    auto m = on_page(Page{});
    Frontend& f = *m.frontend;
    Campaign& c = m.campaign;
    c.stages.resize(11);
    for (size_t i = 0; i < c.stages.size(); ++i) {
        // Index and position run in opposite directions and agree only at 5, so a caption that
        // mixes up the two lookups shows another title. Mission 3 sits at position 3 with index 7,
        // and position 7 holds "Title 7".
        c.stages[i].index = 10 - i;  // mission i on stage 10 - i
        c.stages[i].mission = int32_t(i);
        c.stages[i].title = "Title " + std::to_string(i);
        c.stages[i].param = int32_t(i);  // the reward item
    }
    // The setup runs after set_page, so the cursors and values it writes are the ones the caption
    // reads, whatever the page change left in them.
    const auto caption = [&](Page page, auto setup) {
        f.set_page(page);
        setup();
        return screen::caption(f, c);
    };
    const auto none = [] {};
    EXPECT_EQ(caption(Page{}, [&] { f.title = {}; }), "Morvek: Kelvash Dravel \u2014 press Enter");
    // The default title asks for Enter, while one at its menu names the entry under the cursor.
    EXPECT_EQ(caption(Page{}, [&] {
                  f.title = morvek_core::frontend::Title::at_menu();
                  f.title.cursor = 2;
              }),
              "Mission editor");
    EXPECT_EQ(caption(Page{Tag::Character}, [&] { f.characters.selected = 1; }), "Select character \u2014 Quira");
    // The entry of mission 3 names stage 7, and the entry at index 7 the title.
    EXPECT_EQ(caption(Page{Tag::Missions}, [&] {
                  f.mission = 3;
                  f.layout_cursor = 1;
              }),
              "Mission 3: Title 7 \u2014 layout 2");
    EXPECT_EQ(caption(Page{Tag::Options}, [&] { f.options_cursor = 7; }), "Load / save progress");
    // A choice page joins the option's name and the value under the cursor. For option 6 the value
    // at 1 is "Off", for option 1 the value at 2 is "Hard".
    EXPECT_EQ(caption(Page::choice(9), [&] {
                  f.parent_option = 9;
                  f.value_cursor = 0;
              }),
              "Language \u2014 \u65e5\u672c\u8a9e / Japanese");
    EXPECT_EQ(caption(Page::choice(1), [&] {
                  f.parent_option = 1;
                  f.value_cursor = 2;
              }),
              "Difficulty \u2014 Hard");
    EXPECT_EQ(caption(Page::choice(6), [&] {
                  f.parent_option = 6;
                  f.value_cursor = 1;
              }),
              "Controller vibration \u2014 Off");
    EXPECT_EQ(caption(Page{Tag::Volume}, [&] {
                  f.preferences.music = 17;
                  f.preferences.effects = 127;
              }),
              "Music 17 / 127    Effects 127 / 127 \u2014 Enter applies, Esc restores");
    EXPECT_EQ(caption(Page{Tag::Controls}, [&] { f.value_cursor = 3; }),
              "Controller layout 4 \u2014 Enter applies, Esc cancels");
    // The row decides which of the two numbers is shown: row 1 with {4, 9} reads "Effect 9".
    EXPECT_EQ(caption(Page{Tag::MusicTest}, [&] {
                  f.row_cursor = 1;
                  f.music_test = {4, 9};
              }),
              "Effect 9 \u2014 left/right changes, Enter plays");
    EXPECT_EQ(caption(Page{Tag::Records}, [&] { f.row_cursor = 0; }), "Records \u2014 Vendaryo");
    EXPECT_EQ(caption(Page{Tag::MemoryCard}, [&] { f.value_cursor = 1; }), "Save current campaign");
    EXPECT_EQ(caption(Page{Tag::Blank}, none), "Mission editor \u00b7 Enter to open \u00b7 Esc returns to title");
    EXPECT_EQ(caption(Page::playing(morvek_assets::frontend::Movie::Training), none),
              "Ninja training \u2014 Enter or Esc to skip");
    EXPECT_EQ(caption(Page::playing(morvek_assets::frontend::Movie::SecondHeroEnding), none), "Quira epilogue");
    EXPECT_EQ(caption(Page::playing(morvek_assets::frontend::Movie::ThirdEnding), none),
              "Credits \u2014 Enter or Esc to skip");
    // The mission heading in the front end's language.
    c.options.mission = 2;
    // The expected heading comes from labels::mission itself, so the check covers how the heading
    // and the hint are joined, not the heading's own words.
    EXPECT_EQ(caption(Page{Tag::Briefing}, none), frontend::labels::mission(0, 2) +
                                                         " \u2014 Enter / Start: skip briefing");
    c.cursor = 4;
    // The shop's cursor picks a slot and the slot's entry in order names the item, two steps that
    // the different numbers 4 and 19 keep apart.
    c.shop.order[4] = 19;
    EXPECT_EQ(caption(Page{Tag::Shop}, none), frontend::labels::mission(0, 2) + " \u2014 Ninja armour");
    c.cursor = 19;  // outside the slots: no item
    EXPECT_EQ(caption(Page{Tag::Shop}, none), frontend::labels::mission(0, 2) + " \u2014 ");
}

TEST(FrontendShow, TheResultsCaption) {
    auto m = on_page(Page{Tag::Results});
    Campaign& c = m.campaign;
    c.stages.resize(11);
    for (size_t i = 0; i < c.stages.size(); ++i) {
        c.stages[i].index = i;
        c.stages[i].mission = int32_t(i);
        // The item differs from the stage's own number, so a caption that uses the mission in its
        // place is caught: mission 3 carries item 8, the colored rice.
        c.stages[i].param = int32_t(i + 5);  // the top rank's item
    }
    morvek_pc::campaign::screen::Results results;
    results.report.breakdown.grade = 4;
    // The reward is named only for rank 4 in the results phase; rank 3, or rank 4 in the other
    // phase, leaves it out. The Enter hint depends on the mission and the roll: mission 0 trains
    // again, 10 is the last and leads to the main menu, 3 leads to the next mission, and a roll
    // turns the hint of 0 and 10 into "next roll".
    const struct {
        uint64_t mission;
        bool results_phase;
        int16_t rank;
        bool roll;
        std::string caption;
    } cases[] = {
        {3, true, 4, false,
         "Mission results \u2014 Grand Master reward: Colored rice \u2014 Enter: next mission    Space / Start / R / F5: "
         "retry    Esc: menu"},
        {3, true, 3, false, "Mission results \u2014 Enter: next mission    Space / Start / R / F5: retry    Esc: menu"},
        {3, false, 4, false, "Mission results \u2014 Enter: next mission    Space / Start / R / F5: retry    Esc: menu"},
        {10, true, 2, false, "Mission results \u2014 Enter: main menu    Space / Start / R / F5: retry    Esc: menu"},
        {10, true, 2, true, "Mission results \u2014 Enter: next roll    Space / Start / R / F5: retry    Esc: menu"},
        {0, true, 1, false, "Training results \u2014 Enter: train again    Space / Start / R / F5: retry    Esc: menu"},
        {0, true, 1, true, "Training results \u2014 Enter: next roll    Space / Start / R / F5: retry    Esc: menu"},
        // A reward item outside the item kinds names nothing.
        {8, true, 4, false,
         "Mission results \u2014 Grand Master reward:  \u2014 Enter: next mission    Space / Start / R / F5: retry    "
         "Esc: menu"},
    };
    for (const auto& k : cases) {
        c.options.mission = k.mission;
        // 40 is no item kind. Only the row of mission 8 reads this entry, and its caption keeps
        // the reward's words with an empty name.
        c.stages[8].param = 40;
        // The grade has to be set before the screen is assigned, because the assignment copies
        // results; a later change would not reach the campaign.
        results.report.breakdown.grade = k.rank;
        if (k.results_phase)
            c.screen = results;
        else
            c.screen = morvek_pc::campaign::screen::Frontend{};
        // Only whether randomized holds a value matters here, so it is filled with a default one.
        // It is reset otherwise, since the campaign is shared by all rows and a roll would carry
        // over.
        if (k.roll)
            c.randomized.emplace();
        else
            c.randomized.reset();
        EXPECT_EQ(screen::caption(*m.frontend, c), k.caption) << k.mission;
    }
}

// The second argument swaps South and East, for confirm and for back alike, while the keyboard
// keys stay. West, the shop's return button, isn't affected.
TEST(FrontendShow, TheKeyHelpNamesTheButtonsOrShowsTheNotice) {
    auto m = on_page(Page{Tag::Options});
    Frontend& f = *m.frontend;
    EXPECT_EQ(screen::key_help(f, false),
              "Arrows: select   Enter / South: confirm   Esc / East: back   F6: quick launcher   F1: PC settings");
    EXPECT_EQ(screen::key_help(f, true),
              "Arrows: select   Enter / East: confirm   Esc / South: back   F6: quick launcher   F1: PC settings");
    f.set_page(Page{Tag::Shop});
    EXPECT_EQ(screen::key_help(f, true),
              "Arrows: item   Enter / East: take   R / West: return   Space / Start: begin   Esc / South: cancel");
    for (const Tag page : {Tag::Shop, Tag::Title, Tag::Movie}) {
        f.set_page(Page{page});
        // A notice takes the place of the whole help line, on each of the three pages tried. It is
        // set after set_page, so the page change can't be what leaves or removes it.
        f.notice = "Movie decoder disconnected \u2014 Enter to continue";
        EXPECT_EQ(screen::key_help(f, false), f.notice);
    }
}

TEST(FrontendShow, AClickOnThePictureInCanvasUnits) {
    Shown s(1920, 1080);
    // Options at 1920 x 1080: the picture spans (280, 0) to (1640, 1020),
    // 4.25 points a canvas unit.
    auto m = on_page(Page{Tag::Options});
    // (960 - 280) / 4.25 - 160 = 0 and 510 / 4.25 - 120 = 0, the middle of the canvas. Zero
    // already belongs to the right column, whose options are 5 above those of the left one in the
    // same row: 2 + 5 = 7.
    EXPECT_EQ(s.click(m, {960, 510}), Commands(Command::Confirm));  // (0, 0): row 2, right column
    EXPECT_EQ(m.frontend->options_cursor, 7u);
    // One point further left is about -0.24 units, so the left column, and the same row gives
    // option 2.
    EXPECT_EQ(s.click(m, {959, 510}), Commands(Command::Confirm));
    EXPECT_EQ(m.frontend->options_cursor, 2u);
    // 4.25 * 18 = 76.5 points up is 18 units, enough to reach row 1; x is still 0, so the option
    // is 1 + 5 = 6.
    EXPECT_EQ(s.click(m, {960, 510 - 4.25f * 18}), Commands(Command::Confirm));  // y -18: row 1
    EXPECT_EQ(m.frontend->options_cursor, 6u);
    EXPECT_EQ(s.click(m, {280, 0}), Commands(Command::Confirm));  // (-160, -120)
    EXPECT_EQ(m.frontend->options_cursor, 0u);
    // Too young a page takes no click.
    m.frontend->page_ticks = 15;
    // The cursor is put on an option other than the 7 that this point selects, so a click that
    // moved it without giving a command would show too.
    m.frontend->options_cursor = 4;
    EXPECT_EQ(s.click(m, {960, 510}), std::nullopt);
    EXPECT_EQ(m.frontend->options_cursor, 4u);
    // Nor one that is not interactive.
    m.frontend->page_ticks = 16;
    Commands out;
    // The press is spelled out because click always shows an interactive page. The clicked point
    // is the one that gave Confirm above.
    for (const bool down : {false, true, false})
        s.gui.frame([&] { out = m.frontend->show(*s.gui.context(), m.campaign, false, false, s.settings); }, {960, 510},
                    down);
    EXPECT_EQ(out, std::nullopt);

    // The 640-wide missions canvas in the same rectangle: the top left is
    // (-320, -120).
    auto missions = on_page(Page{Tag::Missions});
    Frontend& f = *missions.frontend;
    // All markers are first moved far from both clicked points, so only the two placed next can be
    // hit.
    for (auto& marker : f.tables.first_points) marker = {300, 100};
    f.tables.first_points[0] = {-320, -120};
    f.tables.first_points[1] = {0, 0};
    missions.campaign.progress.mission_progress[0] = 9;
    // Across, a unit is 1360 / 640 = 2.125 points here, but still 4.25 down, so this corner is
    // (-320, -120). A hit selects the mission without giving a command, and marker 0 stands for
    // mission 1.
    EXPECT_EQ(s.click(missions, {280, 0}), std::nullopt);
    EXPECT_EQ(f.mission, 1u);
    EXPECT_EQ(s.click(missions, {960, 510}), std::nullopt);
    EXPECT_EQ(f.mission, 2u);
}

TEST(FrontendShow, OnTheShopARightClickOnASlotReturnsItsItem) {
    Shown s(1920, 1080);
    auto m = on_page(Page{Tag::Shop});
    // Each value packs a position: x in the low 16 bits, y in the high 16, both signed. 0x01F4 is
    // 500, outside the canvas, so no slot but the one placed next can be hit; there 0xFFD8 is -40
    // and 0x0014 is 20.
    for (auto& value : m.campaign.shop.row_values) value = int32_t(0x01F401F4);  // (500, 500)
    m.campaign.shop.row_values[3] = int32_t(0xFFD80014);                        // (20, -40)
    // Shop at 1920 x 1080: the picture spans (300, 0) to (1620, 990).
    const float unit = 1320.0f / 320;
    const ImVec2 slot{960 + 20 * unit, 495 - 40 * unit};
    EXPECT_EQ(s.click(m, slot, true), Commands(Command::Retry));
    EXPECT_EQ(m.frontend->clicked_slot, std::optional<uint64_t>(3));
    // Cleared so that the next check sees what the miss itself leaves, not the slot from the click
    // before.
    m.frontend->clicked_slot.reset();
    EXPECT_EQ(s.click(m, {960, 495}, true), std::nullopt);
    EXPECT_EQ(m.frontend->clicked_slot, std::nullopt);
    // The same spot with the primary button confirms, so it is the button that tells taking an
    // item from returning it.
    EXPECT_EQ(s.click(m, slot, false), Commands(Command::Confirm));
    // The start area takes a secondary click as a put-back too (a result
    // other than none).
    EXPECT_EQ(s.click(m, {960 - 10 * unit, 495 + 100 * unit}, false), Commands(Command::Start));
}

// Counts the uploads over a series of frames. They stay at 1 while nothing changes, grow by one
// for a forced repaint, stand still while sharp text records the picture, and grow again when the
// movie page goes back to the software picture.
TEST(FrontendShow, AnIdlePagePaintsOnceAndASettingChangeRepaints) {
    Shown s(640, 480);
    auto m = on_page(Page{Tag::Options});
    s.show(m);
    s.show(m);
    s.show(m);
    // The software road: one picture, registered as the GUI's image and
    // sampled nearest.
    ASSERT_EQ(s.changes.set.size(), 1u);
    EXPECT_EQ(s.changes.set[0].first, screen::kTexture);
    EXPECT_EQ(m.frontend->texture, std::optional<uint64_t>(screen::kTexture));
    const auto& image = s.changes.set[0].second;
    EXPECT_EQ(image.width, 320u);
    EXPECT_EQ(image.height, 240u);
    EXPECT_EQ(image.rgba, m.frontend->canvas.pixels);
    EXPECT_EQ(image.filter, morvek_pc::renderer::overlay::Image::Filter::Nearest);
    EXPECT_EQ(m.frontend->shown_frame, nullptr);
    EXPECT_FALSE(m.frontend->repaint);
    // A repaint updates the same image.
    m.frontend->repaint = true;
    // The forced repaint uploads under the same texture id, so the GUI's image is replaced and no
    // second one is made.
    s.show(m);
    ASSERT_EQ(s.changes.set.size(), 2u);
    EXPECT_EQ(s.changes.set[1].first, screen::kTexture);
    // Sharp text records the picture instead, once.
    s.settings.sharp_text = true;
    s.show(m);
    const auto recorded = m.frontend->shown_frame;
    ASSERT_NE(recorded, nullptr);
    EXPECT_TRUE(m.frontend->frame_mode);
    EXPECT_TRUE(m.frontend->canvas.text_mode);
    // Another frame with unchanged settings must keep the very same recording; comparing the
    // pointers tells a reused one from an equal one made anew.
    s.show(m);
    EXPECT_EQ(m.frontend->shown_frame, recorded);
    s.settings.circle_confirm = true;
    s.show(m);
    // The confirm button is part of what is drawn, so changing it makes a new recording. The
    // upload count stays at 2, as recorded pictures don't pass through the texture changes.
    EXPECT_NE(m.frontend->shown_frame, recorded);
    EXPECT_TRUE(m.frontend->circle_confirms);
    EXPECT_EQ(s.changes.set.size(), 2u);
    // The movie page never records.
    m.frontend->set_page(Page::playing(morvek_assets::frontend::Movie::Opening));
    // Sharp text is still on, yet the movie page drops the recording and uploads its canvas as the
    // third change.
    s.show(m);
    EXPECT_FALSE(m.frontend->frame_mode);
    EXPECT_EQ(m.frontend->shown_frame, nullptr);
    EXPECT_EQ(s.changes.set.size(), 3u);
}

TEST(FrontendShow, TheTitlesButtonsQueueTheirEvents) {
    Shown s(1280, 720);
    auto m = on_page(Page{});
    for (int i = 0; i < 3; ++i) s.show(m);  // the row fits its buttons first
    ImGuiWindow* row = s.gui.window("##frontend title buttons");
    ASSERT_NE(row, nullptr);
    // Anchored at the bottom centre, 6 points above the edge.
    EXPECT_NEAR(row->Pos.x + row->Size.x / 2, 640, 1);
    EXPECT_NEAR(row->Pos.y + row->Size.y, 714, 1);
    // The sweep shows the page again and again to find the items under the pointer. They come with
    // their ids, which say nothing about the layout, so the positions are sorted from left to
    // right before the buttons are told apart.
    const auto items = s.gui.sweep("##frontend title buttons", [&] {
        m.frontend->show(*s.gui.context(), m.campaign, true, false, s.settings);
    });
    ASSERT_EQ(items.size(), 2u);
    std::vector<ImVec2> at;
    for (const auto& [id, item] : items) at.push_back(item.at);
    std::sort(at.begin(), at.end(), [](ImVec2 a, ImVec2 b) { return a.x < b.x; });
    // Cleared after the sweep and again between the clicks, so each comparison holds the events of
    // one click alone.
    m.frontend->events.clear();
    s.click(m, at[0]);
    EXPECT_EQ(m.frontend->events, std::vector<Event>{Event{Event::SecondGame{}}});
    m.frontend->events.clear();
    s.click(m, at[1]);
    EXPECT_EQ(m.frontend->events, std::vector<Event>{Event{Event::CampaignSaves{}}});
}

TEST(FrontendShow, TheShopsButtonsGiveTheirCommands) {
    Shown s(1280, 720);
    auto m = on_page(Page{Tag::Shop});
    // Moves all slots to (500, 500), off the canvas, so that a command can only come from a button
    // and not from a slot under the pointer.
    for (auto& value : m.campaign.shop.row_values) value = int32_t(0x01F401F4);
    for (int i = 0; i < 3; ++i) s.show(m);
    const auto items = s.gui.sweep("##frontend shop buttons", [&] {
        m.frontend->show(*s.gui.context(), m.campaign, true, false, s.settings);
    });
    ASSERT_EQ(items.size(), 3u);
    std::vector<ImVec2> at;
    for (const auto& [id, item] : items) at.push_back(item.at);
    std::sort(at.begin(), at.end(), [](ImVec2 a, ImVec2 b) { return a.x < b.x; });
    // From left to right the buttons start the mission, return the item and go back. Unlike the
    // title's, which queue events, these give their commands as the result of show.
    EXPECT_EQ(s.click(m, at[0]), Commands(Command::Start));
    EXPECT_EQ(s.click(m, at[1]), Commands(Command::Retry));
    EXPECT_EQ(s.click(m, at[2]), Commands(Command::Back));
}

// ---------------------------------------------------------------------------
// Both roads through the real OpenGL3 painter on Mesa

class GlFrontendShow : public morvek_test::GlTest {};

// Draws one title page twice, as an uploaded texture and as a recording played by the paint
// callback, and compares the pixels. The target is 640 x 480 and the page is shown compact, so the
// picture fills it and each canvas pixel covers exactly 2 x 2.
TEST_F(GlFrontendShow, TheTitleLooksTheSameThroughTheTextureAndThePaintCallback) {
    namespace overlay = morvek_pc::renderer::overlay;
    morvek_test::GuiHarness gui(640, 480);
    gui.make_current();
    morvek_test::LitFrame frame(adapter(), {640, 480}, {});
    auto painter = overlay::Painter::create(frame.renderer.device);
    ASSERT_TRUE(painter);
    std::vector<overlay::TextureId> waiting;
    frame.renderer.update_overlay_textures(*painter, waiting, {true, {}, {}});
    frontend::gpu::register_target(painter->resources(), morvek_pc::gpu::TextureFormat::Rgba8Unorm);

    auto m = morvek_test::kit_frontend();
    // 200 steps of 4 / 60 of a second make 800 ticks at 60 a second, and the page is still the
    // title. Both pictures are then taken without advancing again, so they show the same moment.
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(morvek_test::ran(m.frontend->advance(4.0 / 60, false, m.campaign, m.assets)));
    ASSERT_EQ(m.frontend->page.tag, Tag::Title);
    ASSERT_EQ(m.frontend->page_ticks, 800u);
    overlay::TextureChanges changes;
    overlay::Gallery gallery{&changes, &*painter};
    gui.io().UserData = &gallery;
    morvek_pc::settings::Settings settings;
    // Replacements are used only with the asset pack on. It stays on for both pictures, so an
    // empty or filled map alone decides between texture and recording.
    settings.graphics.asset_pack = true;

    // A replacement map that replaces nothing turns recording on without
    // changing the picture.
    const auto shown = [&](bool recorded) {
        auto map = std::make_shared<frontend::draw::Replacements>();
        if (recorded) map->emplace("no such picture", std::make_shared<const morvek_pc::visuals::pixels::Image>());
        m.frontend->replacements = map;
        m.frontend->repaint = true;
        for (int pass = 0; pass < 2; ++pass) {  // the texture is made at the end of the first
            // Emptied before each pass, so the second one doesn't upload the first one's changes
            // again. The painter takes the changes after the frame is built, which is why the
            // picture can be drawn only from the second pass on.
            changes = {};
            gui.frame([&] { m.frontend->show(*gui.context(), m.campaign, false, true, settings); });
            frame.renderer.update_overlay_textures(*painter, waiting, changes);
        }
        EXPECT_EQ(m.frontend->frame_mode, recorded);
        {
            // The target is cleared to magenta first, so anything the picture leaves uncovered
            // shows up in the corner checks below.
            auto encoder = frame.renderer.device.create_command_encoder("Clear");
            auto pass = encoder.begin_render_pass(
                {"Clear", {{frame.view, std::nullopt, morvek_pc::gpu::LoadOp::Clear, {1, 0, 1, 1}}}, std::nullopt});
            pass.end();
            frame.renderer.queue.submit(encoder.finish());
        }
        frame.renderer.draw_overlay(frame.view, *painter, ImGui::GetDrawData(), {640, 480, 1.0f});
        return morvek_test::read_texture(frame.renderer.device, frame.capture);
    };
    const auto texture = shown(false);
    const auto callback = shown(true);
    texture.write_png("frontend_show_title_texture");
    callback.write_png("frontend_show_title_callback");
    // The gallery is declared after gui and so destroyed before it; the pointer is cleared while
    // it is still valid.
    gui.io().UserData = nullptr;

    // The callback draws at the target's resolution, the texture is the
    // 320 x 240 canvas doubled: they may differ only beside an edge of the
    // doubled picture.
    const auto flat = [&](uint32_t x, uint32_t y) {
        // True when the 5 x 5 block around the pixel has one colour. The block is cut off at the
        // borders, and the test for y > 2 and x > 2 keeps the unsigned subtraction from wrapping
        // around.
        const auto centre = texture.rgba(x, y);
        for (uint32_t v = y > 2 ? y - 2 : 0; v <= std::min(y + 2, 479u); ++v)
            for (uint32_t u = x > 2 ? x - 2 : 0; u <= std::min(x + 2, 639u); ++u)
                if (texture.rgba(u, v) != centre) return false;
        return true;
    };
    size_t differing = 0, inside = 0, coloured = 0;
    for (uint32_t y = 0; y < 480; ++y) {
        for (uint32_t x = 0; x < 640; ++x) {
            const auto a = texture.rgba(x, y);
            const auto b = callback.rgba(x, y);
            int worst = 0;
            for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(a[c]) - int(b[c])));
            if (a[0] != a[1] || a[1] != a[2]) ++coloured;
            // A difference of 1 in a channel counts as rounding. Alpha isn't compared.
            if (worst <= 1) continue;
            ++differing;
            // Each differing pixel in a flat area is counted, but only the first five are
            // reported, so a broken picture doesn't flood the log.
            if (flat(x, y) && ++inside <= 5)
                ADD_FAILURE() << "at " << x << ',' << y << ": texture " << int(a[0]) << ' ' << int(a[1]) << ' '
                              << int(a[2]) << ", callback " << int(b[0]) << ' ' << int(b[1]) << ' ' << int(b[2]);
        }
    }
    // The picture covers the whole target (no clear colour left) and is no
    // blank.
    EXPECT_FALSE(texture.near(0, 0, {255, 0, 255, 255}, 0));
    EXPECT_FALSE(callback.near(639, 479, {255, 0, 255, 255}, 0));
    // At least a tenth of the 307200 pixels, so more than 30720, must not be grey; two equally
    // blank pictures would otherwise pass.
    EXPECT_GT(coloured, 640u * 480 / 10);
    EXPECT_EQ(inside, 0u);
    // Edges may differ, but in fewer than 15360 pixels, a twentieth of the picture; without this
    // bound a picture full of edges could differ almost everywhere.
    EXPECT_LT(differing, 640u * 480 / 20) << differing << " pixels differ";
    // Sampled nearest, each canvas pixel is a 2 x 2 block of the texture
    // road's picture.
    size_t blended = 0;
    for (uint32_t y = 0; y < 480; y += 2)
        for (uint32_t x = 0; x < 640; x += 2) {
            // The top left pixel of each block is compared with its other three. Smooth sampling
            // would mix neighbouring canvas pixels and make them differ.
            const auto a = texture.rgba(x, y);
            if (texture.rgba(x + 1, y) != a || texture.rgba(x, y + 1) != a || texture.rgba(x + 1, y + 1) != a)
                ++blended;
        }
    EXPECT_EQ(blended, 0u);
}

}  // namespace
}  // namespace frontend_screen
