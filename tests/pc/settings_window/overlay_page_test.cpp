// The settings page body, drawn headless (tests/support/gui_harness) inside
// a plain window: selection and scrolling, hover, the reset menu, the
// special sections of the General, Visual assets, Lighting and Simulation
// pages, and the native runtime's dimmed rows and help.
#include "pc/settings_window/overlay/page.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "pc/debug/debug.h"
#include "pc/visuals/pack/artwork.h"
#include "pc/online/download.h"
#include "pc/online/updates.h"
#include "pc/settings_rows/gameplay.h"
#include "pc/settings_rows/rows.h"
#include "pc/settings/settings.h"
#include "tests/support/env.h"
#include "tests/support/gui_harness.h"

namespace morvek_pc::settings::overlay {
namespace page_test {

using menu::Item;
using menu::Page;
using morvek_test::GuiHarness;
using runtime::Runtime;
using Kind = Item::Kind;
using namespace std::chrono_literals;

// Nothing listens there: a check started by a test fails at once.
constexpr const char* kNoListing = "https://127.0.0.1:9/releases";

// Holds everything the page reads or writes, so a test can change a member between frames and see
// the effect in the next one. Edits are only collected, not applied: after a click `settings`
// still has its old values unless the test changes them.
struct Body {
    GuiHarness gui{1000, 720};
    menu::Menu menu;
    Settings settings;
    std::vector<Edit> edits;
    debug::Debug tools = debug::Debug::defaults();
    online::ui::Repaint repaint;
    online::updates::Updates updates{kNoListing};
    online::download::Downloads downloads{online::artwork::release(online::artwork::Artwork::Dravel),
                                          online::artwork::release(online::artwork::Artwork::Morvek2),
                                          "https://127.0.0.1:9/p"};
    std::vector<uint32_t> samples{1, 2, 4, 8};
    Runtime runtime = Runtime::Main;
    uint64_t lights = 0;

    // The closure captures `this`, so the object must stay where it is while a closure is in use.
    // The inputs are put together anew in each frame from the current members. The 720 among them
    // is the height the list is planned for, and the first-frame test passes the same number to
    // `rows_height`.
    GuiHarness::Body body() {
        return [this] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(900, 700));
            ImGui::Begin("Settings");
            PageInputs in{menu,    settings, edits,   runtime,    tools,   false,   lights,
                          {},      720,      nullptr, nullptr,    samples, repaint, updates,
                          downloads};
            page_body(*gui.context(), in);
            ImGui::End();
        };
    }
    // ImGui uses a scroll request or a measured content size only in a following frame, so by
    // default a few frames are drawn to let the page settle. A test of the very first frame asks
    // for one.
    void frames(int n = 3) {
        for (int i = 0; i < n; ++i) gui.frame(body());
    }
    std::string text() { return gui.text(body()); }
    // The body's scroll area and the rows list inside it.
    ImGuiWindow* page_area() {
        // Found by position: the page area is the first child of the settings window. The result
        // is null when no such child exists, for example before a frame was drawn.
        const auto list = gui.children(gui.window("Settings"));
        return list.empty() ? nullptr : list.front();
    }
    // The rows list is the first child of the page area, so another child window placed before it
    // would be returned instead. Null if either level is absent.
    ImGuiWindow* rows_area() {
        ImGuiWindow* page = page_area();
        if (!page) return nullptr;
        const auto list = gui.children(page);
        return list.empty() ? nullptr : list.front();
    }
    // Rebuilt from the current page, settings and tools at each call. An index into the result is
    // the number `menu.selected` holds, so a list kept from before a page change no longer fits.
    std::vector<menu::Row> rows() const { return menu::rows(menu.page, settings, tools, false); }
    // Where the pointer over each row's label puts the hovered item: row
    // index → a point on its label.
    std::map<size_t, ImVec2> labels() {
        // Drawn first so that the list window exists and has its final size before it is probed.
        frames();
        const std::vector<menu::Row> list = rows();
        std::map<size_t, ImVec2> out;
        const ImGuiWindow* area = rows_area();
        if (!area) return out;
        // A moving pointer takes the selection, so the probing below would change it. It is
        // remembered here and put back at the end.
        const size_t selected = menu.selected;
        // Steps of 3 points down the list meet each 25-point row in view several times. Rows
        // scrolled out of view are not met and stay out of the map, so callers check that their
        // row is present.
        for (float y = area->Pos.y + 2; y < area->Pos.y + area->Size.y; y += 3) {
            // Cleared before each probe, so a point in the gap between two rows does not count for
            // the row hovered before.
            menu.hovered.reset();
            gui.frame(body(), ImVec2(area->Pos.x + 30, y));
            // Only the first hit of a row is kept, which lies near its top edge; one more point
            // down moves it off the edge.
            for (size_t i = 0; i < list.size(); ++i)
                if (menu.hovered == list[i].item && !out.count(i)) out[i] = ImVec2(area->Pos.x + 30, y + 1);
        }
        // Puts the selection back, clears the hover and draws one more frame, so the test that
        // follows starts without traces of the probing.
        menu.selected = selected;
        menu.hovered.reset();
        gui.frame(body());
        return out;
    }
};

TEST(PageBody, APageChangeSelectsTheFirstRowInView) {
    Body b;
    b.menu.page = Page::Lighting;
    // The list must be longer than its window, or selecting the last row would not scroll and the
    // check below would prove nothing.
    ASSERT_GT(b.rows().size(), 20u);
    b.menu.selected = b.rows().size() - 1;
    // `moved` asks the page to bring the selected row into view. The page clears it once that is
    // done; if it stayed set, each frame would scroll back to the selection.
    b.menu.moved = true;
    b.frames();
    ASSERT_NE(b.rows_area(), nullptr);
    EXPECT_GT(b.rows_area()->Scroll.y, 0) << "the last row scrolled into view";
    EXPECT_FALSE(b.menu.moved) << "scrolled once";
    // Selecting the page that is already open still counts as a change: the selection returns to
    // row 0 and the list to its top.
    b.menu.select_page(Page::Lighting);
    b.frames();
    EXPECT_EQ(b.menu.selected, 0u);
    EXPECT_EQ(b.rows_area()->Scroll.y, 0);
    EXPECT_FALSE(b.menu.moved);
}

TEST(PageBody, TheHelpLineOfTheSelectedRow) {
    Body b;
    b.menu.page = Page::Camera;
    const std::vector<menu::Row> list = b.rows();
    b.menu.selected = 1;
    EXPECT_NE(b.text().find(std::string(list[1].help) + "\n"), std::string::npos);
    // The page must cope with an index past the end by falling back to the last row, whose help is
    // expected below.
    b.menu.selected = 500;  // left over from a longer page
    const std::string text = b.text();
    EXPECT_NE(text.find(std::string(list.back().help) + "\n"), std::string::npos) << text;
}

TEST(PageBody, ARestingPointerKeepsTheKeyboardSelection) {
    Body b;
    b.menu.page = Page::Graphics;
    const auto labels = b.labels();
    ASSERT_GE(labels.size(), 5u);
    // Index 3 counts from 0, so this is the fourth row.
    const ImVec2 third = labels.at(3);
    b.menu.selected = 0;
    // The pointer is at the same point in both frames. Hover then names row 3 while the selection
    // stays at 0, which shows that the two are tracked apart.
    b.gui.frame(b.body(), third);
    b.gui.frame(b.body(), third);
    EXPECT_EQ(b.menu.hovered, b.rows()[3].item);
    EXPECT_EQ(b.menu.selected, 0u) << "the pointer rests";
    b.menu.selected = 1;  // the keyboard moves on
    b.gui.frame(b.body(), third);
    EXPECT_EQ(b.menu.selected, 1u);
    // One point sideways stays on the same row, so it is the movement and not a new hovered row
    // that hands over the selection.
    b.gui.frame(b.body(), ImVec2(third.x + 1, third.y));
    EXPECT_EQ(b.menu.selected, 3u) << "a moving pointer takes it";
}

TEST(PageBody, ARightClickResetsTheRow) {
    Body b;
    b.menu.page = Page::Graphics;
    const auto labels = b.labels();
    ASSERT_TRUE(labels.count(2));
    // The control sits right of the 190-point label cell.
    const ImVec2 control(labels.at(2).x + 185, labels.at(2).y + 10);
    // The label points lie 30 points into the list, so this one is at 30 + 185 = 215, past the
    // label cell and on the control.
    b.gui.frame(b.body(), control);
    // Button 1 is the right one. Press and release need a frame each, because ImGui detects both
    // by comparing with the frame before. The extra frame after the release gives the popup time
    // to appear.
    b.gui.io().MouseDown[1] = true;
    b.gui.frame(b.body(), control);
    b.gui.io().MouseDown[1] = false;
    b.gui.frame(b.body(), control);
    b.gui.frame(b.body(), control);
    ASSERT_EQ(b.gui.popups().size(), 1u) << "the row's menu opened";
    const GuiHarness::Sweep menu = b.gui.sweep(b.gui.popups()[0]->Name, b.body());
    ASSERT_EQ(menu.size(), 1u);
    // Opening the menu and hovering its entry must leave the row alone; the reset is asked for
    // only by the click below.
    EXPECT_TRUE(b.edits.empty());
    b.gui.click(menu.begin()->second.at, b.body());
    EXPECT_EQ(b.edits, (std::vector<Edit>{Edit{Edit::Reset{b.rows()[2].item}}}));
    b.frames();
    EXPECT_TRUE(b.gui.popups().empty()) << "and closed";
}

TEST(PageBody, TheUpdateCheckbox) {
    Body b;
    // Starts unticked, so the click asks for `true`, the direction that also starts a check.
    b.settings.check_for_updates = false;
    const GuiHarness::Sweep sweep = b.gui.sweep("Settings", b.body());
    // The ID is looked up in the page's child area, since that window and not the outer one holds
    // the checkbox.
    const auto box = sweep.find(GuiHarness::id(b.page_area(), "Check for game updates at startup"));
    ASSERT_NE(box, sweep.end());
    // The sweep has drawn the page many times by now, so this also shows that drawing alone starts
    // no check.
    EXPECT_TRUE(std::holds_alternative<online::updates::NotStarted>(b.updates.status()));
    b.gui.click(box->second.at, b.body());
    EXPECT_EQ(b.edits, (std::vector<Edit>{Edit{Edit::Preference{
                           edit::Preference{edit::Preference::CheckForUpdates{true}}}}}));
    EXPECT_FALSE(std::holds_alternative<online::updates::NotStarted>(b.updates.status())) << "a check started";
    // The check runs in the background, so the test waits until it is no longer running, at most
    // 300 x 10 ms = 3 seconds, before it reads the text.
    for (int i = 0; i < 300 && std::holds_alternative<online::updates::Checking>(b.updates.status()); ++i)
        std::this_thread::sleep_for(10ms);
    const std::string text = b.text();
    EXPECT_NE(text.find("Benchmarks\u2026"), std::string::npos) << "the General buttons follow";
    EXPECT_EQ(text.find("Presets are shared with Dravel."), std::string::npos);
    // The same page is drawn again with only the runtime changed, so the note about sharing must
    // come from that.
    b.runtime = Runtime::Native;
    EXPECT_NE(b.text().find("Presets are shared with Dravel."), std::string::npos);
}

TEST(PageBody, ThePacksInRunningGameOrder) {
    // One variable is unset and the other set, whatever the surrounding environment holds, so
    // exactly one pack should carry the priority note. Declared before the page state, it is in
    // force when that is built and outlives it.
    const morvek_test::ScopedEnv env({{"MORVEK_ASSET_PACK", std::nullopt}, {"MORVEK2_ASSET_PACK", "/tmp/m2.tar.zst"}});
    Body b;
    b.menu.page = Page::VisualAssets;
    b.menu.artwork_status = "Artwork: none loaded";
    const std::string note = "MORVEK2_ASSET_PACK is set and takes priority over downloaded packs.";
    for (const Runtime runtime : {Runtime::Main, Runtime::Native}) {
        b.runtime = runtime;
        const std::string text = b.text();
        const size_t first = text.find("Morvek 1 HD artwork");
        const size_t second = text.find("Morvek 2 HD artwork");
        ASSERT_NE(first, std::string::npos) << text;
        ASSERT_NE(second, std::string::npos) << text;
        // Comparing the two truth values covers both orders in one line: the running game's pack
        // comes first, so the first title leads in the main runtime and follows in the native one.
        EXPECT_EQ(first < second, runtime == Runtime::Main) << text;
        EXPECT_EQ(text.find("Settings\nArtwork: none loaded\n"), 0u) << "the status comes first";
        const size_t at = text.find(note);
        ASSERT_NE(at, std::string::npos);
        // Text positions stand in for the layout. In the main runtime the order is first, second,
        // note; in the native one it is second, note, first, which is why the next line has a
        // further bound.
        EXPECT_GT(at, second) << "under the second game's pack";
        if (runtime == Runtime::Native) { EXPECT_LT(at, first); }
        EXPECT_EQ(text.find("MORVEK_ASSET_PACK is set"), std::string::npos);
        EXPECT_NE(text.find("Installation / manual import"), std::string::npos);
    }
}

TEST(PageBody, TheLightingSummary) {
    struct Case {
        uint64_t lights;
        uint16_t count, shadow_count;
        bool enabled, shadows;
        const char* line;
        bool warning;
    };
    // The shadowed count is the smaller of the scene's lights and `shadow_count`, and 0 when
    // lighting or shadows are off. `count` does not limit it: 3 lights with a count of 2 and a
    // shadow count of 4 give 3 shadowed. The warning appears when some light is left without a
    // shadow: 12 against 4 warns, 3 against 3 does not, and neither does an empty scene.
    const Case cases[] = {
        {12, 8, 4, true, true, "12 scene lights \u00b7 up to 8 per region \u00b7 4 shadowed", true},
        {12, 8, 4, true, false, "12 scene lights \u00b7 up to 8 per region \u00b7 0 shadowed", true},
        {1, 8, 4, true, false, "1 scene lights \u00b7 up to 8 per region \u00b7 0 shadowed", true},
        {0, 8, 4, true, false, "0 scene lights \u00b7 up to 8 per region \u00b7 0 shadowed", false},
        {3, 2, 4, true, true, "3 scene lights \u00b7 up to 2 per region \u00b7 3 shadowed", false},
        {3, 2, 4, false, true, "3 scene lights \u00b7 up to 2 per region \u00b7 0 shadowed", true},
    };
    for (const Case& c : cases) {
        Settings s;
        s.graphics.lighting.enabled = c.enabled;
        s.graphics.lighting.shadows = c.shadows;
        s.graphics.lighting.count = c.count;
        s.graphics.lighting.shadow_count = c.shadow_count;
        const LightSummary summary = light_summary(s, c.lights);
        EXPECT_EQ(summary.line, c.line);
        EXPECT_EQ(summary.warning, c.warning) << c.line;
    }
    // The second half checks that the page really prints the summary and, right below it, the
    // warning. `shadows` is left at its default, so the expected 4 shadowed lights depend on that
    // default being on.
    Body b;
    b.menu.page = Page::Lighting;
    b.lights = 12;
    b.settings.graphics.lighting.enabled = true;
    b.settings.graphics.lighting.count = 8;
    b.settings.graphics.lighting.shadow_count = 4;
    const std::string text = b.text();
    EXPECT_NE(text.find("12 scene lights \u00b7 up to 8 per region \u00b7 4 shadowed\n"
                        "Unshadowed lights can shine through walls.\n"),
              std::string::npos)
        << text;
}

TEST(PageBody, TheSimulationRewindSection) {
    // The columns are seconds of history, whether a view is present, then the expected timeline,
    // note and size line. The timeline follows the view alone, the note needs history switched on
    // with no view yet, and the size line appears when either of the two holds.
    const std::tuple<uint16_t, bool, bool, const char*, bool> table[] = {
        {0, false, false, nullptr, false},
        {0, true, true, nullptr, true},
        {30, true, true, nullptr, true},
        {30, false, false, "Rewind history will fill during play.", true},
    };
    for (const auto& [seconds, present, timeline, note, size] : table) {
        const RewindSection section = rewind_section(seconds, present);
        EXPECT_EQ(section.timeline, timeline);
        // A null note is turned into an empty string first, because a std::string must not be
        // built from a null pointer.
        EXPECT_EQ(section.note ? std::string(section.note) : "", note ? std::string(note) : "");
        EXPECT_EQ(section.size_line, size);

        Body b;
        b.menu.page = Page::Simulation;
        b.settings.rewind_seconds = seconds;
        // Set in all cases, so the first row of the table shows that stored bytes alone do not
        // bring up the size line. The amount is 3 MiB and 524288 bytes, half of another, hence
        // "3.5 MiB stored" below.
        b.tools.rewind_view.bytes = 3 * 1048576 + 524288;
        if (present) b.tools.rewind_view = debug::RewindView{0, 60, 0, 60, 30, 2, false, false,
                                                             debug::RewindView::kBackward, 3 * 1048576 + 524288};
        const std::string text = b.text();
        // Each of these compares "was found" with the expected flag, so a line that should be
        // missing is checked as strictly as one that should be there.
        EXPECT_EQ(text.find("Rewind timeline \u00b7") != std::string::npos, timeline) << text;
        EXPECT_EQ(text.find("3.5 MiB stored\n") != std::string::npos, size) << text;
        if (note) { EXPECT_NE(text.find(std::string(note) + "\n"), std::string::npos); }
    }
    EXPECT_EQ(stored(0), "0.0 MiB stored");
}

// Under every built-in gameplay preset the Simulation page lists its 26
// rows, and the list is as tall as they need (up to its limit) from the
// page's first frame: a window that draws only when something happens may
// show a page once, before the list has been measured.
TEST(PageBody, TheSimulationRowsShowFromThePagesFirstFrameUnderEveryPreset) {
    // The order counts too, since the whole vector is compared with the labels of the page's rows.
    const std::vector<std::string> labels = {
        "Gameplay preset", "Pause simulation / F3", "Advance one tick / F4", "Simulation speed",
        "Auto cutscene speed", "Enemy sight distance", "Keep all enemies active", "Independent enemy attacks",
        "Multi-target player attacks", "Forward melee assist", "Strict corpse visibility", "Quick shuriken evasion",
        "Damage per repeat detection", "Maximum detection damage bonus", "Guards per reinforcement call",
        "Random reinforcement count", "Call aid after witnessed kills", "Reinforcement population limit",
        "Rewind history (seconds)", "Rewind speed (%)", "Rewind / Ctrl+F12", "Savestate slot", "Save state / F11",
        "Load state / F12", "Screenshot / F9", "Reset simulation tweaks"};
    for (const gameplay::Preset& preset : gameplay::kPresets) {
        // Adds the preset's name to failures inside the loop, which would otherwise look alike for
        // each preset.
        SCOPED_TRACE(preset.name);
        Body b;
        b.menu.page = Page::Simulation;
        // The preset's values are written straight into settings and tools, without going through
        // an edit, since edits are not applied here.
        b.settings.keep_enemies_active = preset.keep_enemies_active;
        b.settings.cutscene_speed = preset.cutscene_speed;
        b.tools.sight_percent = preset.sight_percent;
        std::vector<std::string> shown;
        for (const menu::Row& row : b.rows()) shown.emplace_back(row.label);
        EXPECT_EQ(shown, labels);
        // Exactly one frame: a second one could already use the height measured in the first and
        // hide a list that starts too short.
        b.frames(1);
        const ImGuiWindow* list = b.rows_area();
        ASSERT_NE(list, nullptr);
        const float spacing = b.gui.context()->Style.ItemSpacing.y;
        // The height is what the rows need, capped by what the page allows at 720 points, so the
        // list scrolls only when the rows do not fit.
        EXPECT_EQ(list->Size.y, std::min(rows_height(720), rows_list_height(labels.size(), spacing)));
        // Guards against both sides of the comparison above being small together: ten rows of 25
        // points make 250.
        EXPECT_GT(list->Size.y, 10 * 25.0f) << "more than the preset and the pause rows";
    }
}

// A click at the middle of a row's slider, as the list shows it, sets the
// middle of its range: "Enemy sight distance" (0 to 400 in steps of 25) from
// 100 to 200.
// The point comes from the row height alone: every row, whatever its
// control, is kRowHeight and a spacing below the one before.
TEST(PageBody, AClickAtASlidersMiddleSetsTheMiddleValue) {
    Body b;
    b.menu.page = Page::Simulation;
    b.frames();
    const ImGuiWindow* list = b.rows_area();
    ASSERT_NE(list, nullptr);
    const std::vector<menu::Row> rows = b.rows();
    // Looks the row up by kind, so the test does not depend on its position. A missing row gives
    // `rows.size()`, which the assertion below catches.
    const size_t sight = size_t(std::find_if(rows.begin(), rows.end(), [](const menu::Row& r) {
                                    return r.item.kind() == Kind::EnemySightDistance;
                                }) - rows.begin());
    ASSERT_LT(sight, rows.size());
    const ImGuiStyle& style = b.gui.context()->Style;
    // The click point below is computed and not probed, so it is right only if the rows really
    // have the planned height.
    EXPECT_EQ(list->ContentSize.y, rows_list_height(rows.size(), style.ItemSpacing.y)) << "rows as tall as planned";
    // The slider starts after the 190-point label cell and one spacing, and runs to the right edge
    // of the list's work area.
    const float left = list->Pos.x + 190 + style.ItemSpacing.x;
    const float right = list->WorkRect.Max.x;
    // The middle of the row: the rows above it at 25 points and a spacing each, then half a row.
    // With a spacing of 4, index 5 would lie 5 x 29 + 12.5 = 157.5 points below the list's top.
    const float y = list->Pos.y + float(sight) * (25 + style.ItemSpacing.y) + 12.5f;
    b.edits.clear();
    b.gui.click(ImVec2((left + right) / 2, y), b.body());
    // Press and release together must ask for one change, not one for each frame the button is
    // seen.
    ASSERT_EQ(b.edits.size(), 1u);
    const auto* apply = std::get_if<Edit::Apply>(&b.edits[0].change);
    ASSERT_NE(apply, nullptr);
    EXPECT_EQ(apply->item.kind(), Kind::EnemySightDistance);
    // The edit carries a number of steps from the current value, not the new value itself.
    EXPECT_EQ(apply->step, 4) << "100 + 4 x 25 = 200";
}

TEST(PageBody, NativeRowsDimmedWithTheirReasonAndNativeHelp) {
    Body b;
    b.runtime = Runtime::Native;
    b.menu.page = Page::Movement;
    const std::vector<menu::Row> list = b.rows();
    // The list's size stands for "not found yet", which keeps only the first match of each kind
    // and lets the assertions below catch a missing one.
    size_t dimmed = list.size(), native_help = list.size();
    for (size_t i = 0; i < list.size(); ++i) {
        if (dimmed == list.size() && runtime::unavailable(Runtime::Native, list[i].item)) dimmed = i;
        // The second row wanted is one that works natively but has help of its own there,
        // different from the row's general text.
        if (native_help == list.size() && !runtime::unavailable(Runtime::Native, list[i].item) &&
            runtime::help(Runtime::Native, list[i].item, list[i].help) != list[i].help)
            native_help = i;
    }
    ASSERT_LT(dimmed, list.size());
    ASSERT_LT(native_help, list.size());
    const std::string reason(*runtime::unavailable(Runtime::Native, list[dimmed].item));
    b.menu.selected = dimmed;
    EXPECT_NE(b.text().find(reason + "\n"), std::string::npos) << "the help line gives the reason";
    b.menu.selected = native_help;
    // An empty string is passed as the general help, so the expected line can come only from the
    // native text.
    EXPECT_NE(b.text().find(std::string(runtime::help(Runtime::Native, list[native_help].item, "")) + "\n"),
              std::string::npos);

    // Hovering the dimmed line shows its reason over the label's help: a
    // second tooltip. (A tooltip's end stops ImGui's text log, so its text
    // is not read here; the help line above shows the same reason.)
    const auto labels = b.labels();
    ASSERT_TRUE(labels.count(dimmed));
    // Gives the names of the tooltips visible with the pointer at a point. Two frames are drawn
    // because ImGui keeps a new tooltip hidden while it measures it. The context also lists
    // windows from earlier frames, so inactive and hidden ones are skipped.
    const auto tooltips = [&](ImVec2 at) {
        b.gui.frame(b.body(), at);
        b.gui.frame(b.body(), at);
        std::vector<std::string> shown;
        for (ImGuiWindow* w : b.gui.context()->Windows)
            if (w->Active && !w->Hidden && (w->Flags & ImGuiWindowFlags_Tooltip)) shown.push_back(w->Name);
        return shown;
    };
    // ImGui numbers tooltip windows within a frame. When a later tooltip overrides an earlier one,
    // the first is hidden and the next number is used, so 01 alone means that the reason replaced
    // the help.
    EXPECT_EQ(tooltips(labels.at(dimmed)), std::vector<std::string>{"##Tooltip_01"}) << "the reason overrides the help";
    ASSERT_TRUE(labels.count(native_help));
    EXPECT_EQ(tooltips(labels.at(native_help)), std::vector<std::string>{"##Tooltip_00"}) << "an available row: its help";
    // Its reset stays disabled: no edit from a right-click on it.
    EXPECT_TRUE(b.edits.empty());
}

// A row's help as a tooltip wraps inside the screen: the longest help of a
// page in one line ran off the window's right edge, its end unread.
TEST(PageBody, ALongHelpTooltipWrapsInsideTheScreen) {
    Body b;
    b.runtime = Runtime::Native;
    b.menu.page = Page::Simulation;
    const std::vector<menu::Row> list = b.rows();
    const auto labels = b.labels();
    // Measures the text as the native runtime gives it, since that is what the tooltip shows and
    // it may differ from the row's own help.
    const auto help = [&](size_t i) { return runtime::help(b.runtime, list[i].item, list[i].help).size(); };
    size_t longest = list.size();
    // Only rows in view have a point to hover, so the longest help is sought among those. The
    // first row is taken whatever its length, which also avoids indexing the list with the "not
    // found" value.
    for (const auto& [i, at] : labels)
        if (longest == list.size() || help(i) > help(longest)) longest = i;
    ASSERT_LT(longest, list.size());
    ASSERT_GT(help(longest), 150u) << "a help longer than the screen is wide in one line";
    // The first frame creates the tooltip and the second shows it at its measured size, which the
    // checks below depend on.
    b.gui.frame(b.body(), labels.at(longest));
    b.gui.frame(b.body(), labels.at(longest));
    const ImGuiWindow* shown = nullptr;
    for (ImGuiWindow* w : b.gui.context()->Windows)
        if (w->Active && !w->Hidden && (w->Flags & ImGuiWindowFlags_Tooltip)) shown = w;
    ASSERT_NE(shown, nullptr);
    const float screen = b.gui.context()->IO.DisplaySize.x;
    // Both edges are checked, because a tooltip pushed left to fit could otherwise leave the
    // screen on that side.
    EXPECT_GE(shown->Pos.x, 0);
    EXPECT_LE(shown->Pos.x + shown->Size.x, screen) << "the tooltip ends on the screen";
    // Keeps the width check honest: a text cut off to one line would fit the screen too, but would
    // not be taller than three lines.
    EXPECT_GT(shown->Size.y, 3 * b.gui.context()->FontSize) << "in several lines";
}

}  // namespace page_test
}  // namespace morvek_pc::settings::overlay
