// The rewind timeline and its floating panel, drawn headless
// (tests/support/gui_harness): which controls are enabled for a status,
// its labels, the edits its controls append, and when the panel shows.
#include "pc/settings_window/overlay/rewind.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <map>
#include <string>
#include <vector>

#include "pc/debug/debug.h"
#include "tests/support/gui_harness.h"

namespace morvek_pc::settings::overlay::rewind {
namespace rewind_test {

using morvek_test::GuiHarness;

constexpr const char* kMinusFrame = "\u22121 frame";

// The export interval starts out as the whole retained interval. Fields not named here keep their
// defaults, so a test sets playing, forward or recorded_graphics itself.
TimelineStatus status(uint64_t oldest, uint64_t latest, uint64_t current) {
    TimelineStatus s;
    s.oldest = oldest;
    s.latest = latest;
    s.current = current;
    s.export_start = oldest;
    s.export_end = latest;
    return s;
}

// Draws the timeline in a window of its own and collects what it appends. The closures from body()
// hold a pointer to the rig, so a rig must outlive them and stay where it is.
struct Rig {
    GuiHarness gui{900, 600};
    std::vector<Edit> edits;

    // The status is captured by value, so a caller may pass a temporary; edits is reached through
    // the rig, so each drawn frame appends to the same list.
    GuiHarness::Body body(const TimelineStatus& s) {
        return [this, s] {
            // Place and size are set again in each frame, so a position found by a sweep still
            // hits the same control in a later click.
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(800, 500));
            ImGui::Begin("Timeline");
            timeline(*gui.context(), s, edits);
            ImGui::End();
        };
    }
    // Each control by label: where it reacts and whether it is enabled.
    std::map<std::string, GuiHarness::Item> controls(const TimelineStatus& s) {
        // The sweep goes first because it draws the frames that create the window; the ids below
        // are hashed from that window and the label.
        const GuiHarness::Sweep sweep = gui.sweep("Timeline", body(s));
        const ImGuiWindow* w = gui.window("Timeline");
        std::map<std::string, GuiHarness::Item> out;
        for (const char* label : {"##rewind-position", "Oldest", kMinusFrame, "+1 frame", "Latest", "Rewind",
                                  "Pause playback", "Play forward", "Resume here (F3)", "Start here", "End here",
                                  "Whole interval", "Export selected\u2026", "Recorded graphics and camera"}) {
            const auto found = sweep.find(GuiHarness::id(w, label));
            // A label without an item is left out instead of being an error, so a count of 0 tells
            // a control that is absent from one that is drawn but disabled.
            if (found != sweep.end()) out[label] = found->second;
        }
        return out;
    }
    // The controls of a status, swept once.
    const std::map<std::string, GuiHarness::Item>& swept(const TimelineStatus& s) {
        // A linear search needs only == on the status, no ordering or hash. Few statuses occur in
        // a test, and a sweep costs far more than the comparisons.
        for (const auto& [status, found] : seen)
            if (status == s) return found;
        seen.emplace_back(s, controls(s));
        // The reference points into the vector, so the next new status may invalidate it when the
        // vector grows. click() therefore takes a copy.
        return seen.back().second;
    }
    std::vector<std::pair<TimelineStatus, std::map<std::string, GuiHarness::Item>>> seen;

    std::vector<Edit> click(const TimelineStatus& s, const std::string& label) {
        const auto found = swept(s);
        // Cleared after the sweep and before the click, so the result holds only what this click
        // appended, not edits of earlier clicks.
        edits.clear();
        // ADD_FAILURE records the failure and goes on. The ASSERT macros return without a value,
        // which does not compile in a function that returns a vector.
        if (found.count(label) == 0) {
            ADD_FAILURE() << "no control " << label;
            return {};
        }
        gui.click(found.at(label).at, body(s));
        return edits;
    }
};

TEST(RewindTimeline, EnabledControlsByStatus) {
    TimelineStatus one = status(10, 10, 10);
    // Playing with a single state: the button must still offer the pause, although there is
    // nowhere to play to.
    TimelineStatus one_playing = one;
    one_playing.playing = true;
    TimelineStatus middle = status(100, 400, 250);
    TimelineStatus empty_range = middle;
    // Start and end both at 200 make an interval of no length. The current tick 250 still lies
    // inside the history, so only the export has a reason to be disabled.
    empty_range.export_start = empty_range.export_end = 200;
    struct Case {
        const char* name;
        TimelineStatus status;
        std::vector<std::string> enabled;
        std::vector<std::string> disabled;
    };
    // Buttons that go back need a current tick above the oldest, those that go forward one below
    // the latest. Tick 900 in 100 to 400 can thus only go back, and tick 3 only forward. With one
    // state at 10 neither holds, and the slider has no range either.
    const Case cases[] = {
        {"one state", one, {"Resume here (F3)", "Start here", "End here", "Whole interval"},
         {"##rewind-position", "Oldest", kMinusFrame, "+1 frame", "Latest", "Rewind", "Play forward",
          "Export selected\u2026"}},
        {"one state, playing", one_playing, {"Pause playback", "Resume here (F3)"},
         {"##rewind-position", "Oldest", "Play forward"}},
        {"in the middle", middle,
         {"##rewind-position", "Oldest", kMinusFrame, "+1 frame", "Latest", "Rewind", "Play forward",
          "Resume here (F3)", "Export selected\u2026"},
         {}},
        {"above latest", status(100, 400, 900), {"Oldest", kMinusFrame, "Rewind"}, {"+1 frame", "Latest", "Play forward"}},
        {"below oldest", status(100, 400, 3), {"+1 frame", "Latest", "Play forward"}, {"Oldest", kMinusFrame, "Rewind"}},
        {"an empty export interval", empty_range, {"Start here"}, {"Export selected\u2026"}},
    };
    for (const Case& c : cases) {
        // A new rig for each case, so no hover, focus or window state carries over from the status
        // before.
        Rig rig;
        const auto found = rig.controls(c.status);
        for (const std::string& label : c.enabled) {
            // Disabled controls must be found too. The assertion also stops the test before at()
            // would throw for a missing label.
            ASSERT_EQ(found.count(label), 1u) << c.name << ": " << label;
            EXPECT_TRUE(found.at(label).enabled) << c.name << ": " << label;
        }
        for (const std::string& label : c.disabled) {
            ASSERT_EQ(found.count(label), 1u) << c.name << ": " << label;
            EXPECT_FALSE(found.at(label).enabled) << c.name << ": " << label;
        }
        EXPECT_EQ(found.count("Recorded graphics and camera"), 0u) << "only for a loaded recording";
        // Both labels belong to the same button, so the one for the other playing state must not
        // be drawn beside it.
        EXPECT_EQ(found.count(c.status.playing ? "Rewind" : "Pause playback"), 0u);
    }
}

TEST(RewindTimeline, Labels) {
    // An export interval whose start lies after its end. Its length has to read 0.00s; an unsigned
    // 120 - 300 would wrap to a huge number.
    TimelineStatus inverted = status(100, 400, 250);
    inverted.export_start = 300;
    inverted.export_end = 120;
    TimelineStatus forward = status(0, 90, 30);
    forward.playing = true;
    forward.forward = true;
    TimelineStatus backward = forward;
    backward.forward = false;
    // The times count 30 ticks to a second: 400 - 100 = 300 ticks give 10.0s, and 400 - 3 = 397
    // ticks give 13.23s. A current tick of 900 lies past the latest, so its distance is held at
    // 0.00s.
    const std::pair<TimelineStatus, std::vector<std::string>> cases[] = {
        {status(100, 400, 900), {"Rewind timeline \u00b7 0.00s before latest \u00b7 10.0s retained",
                                 "Export ticks 100\u2013400 (10.00s). Includes restorable game data: share privately."}},
        {status(100, 400, 3), {"Rewind timeline \u00b7 13.23s before latest \u00b7 10.0s retained"}},
        {inverted, {"Export ticks 300\u2013120 (0.00s). Includes restorable game data: share privately."}},
        {forward, {"Playing recorded states forward (audio muted)"}},
        {backward, {"Playing recorded states backward (audio muted)"}},
        {status(5, 5, 5), {"Seeking keeps the recorded future. Resume discards only the part after this point."}},
    };
    for (const auto& [s, lines] : cases) {
        Rig rig;
        const std::string text = rig.gui.text(rig.body(s));
        // The added newline makes the match reach the end of the drawn line, so extra text after
        // the expected words fails.
        for (const std::string& line : lines) EXPECT_NE(text.find(line + "\n"), std::string::npos) << text;
        // Checked for each case in both directions: the playing line must also be missing while
        // nothing plays.
        EXPECT_EQ(text.find("Playing recorded states") != std::string::npos, s.playing) << text;
    }
}

TEST(RewindTimeline, Edits) {
    TimelineStatus middle = status(100, 400, 250);
    // The interval 150 to 200 lies wholly before the current tick 250, so "Start here" has to move
    // the end as well. With the current tick at 180, inside it, the end stays at 200.
    middle.export_start = 150;
    middle.export_end = 200;
    TimelineStatus inside = middle;
    inside.current = 180;
    TimelineStatus above = middle;
    above.current = 900;
    // One below the largest tick, so a single step must land exactly on the maximum. A detour
    // through a signed or floating type would lose that value.
    TimelineStatus top = status(0, std::numeric_limits<uint64_t>::max(), std::numeric_limits<uint64_t>::max() - 1);
    struct Case {
        TimelineStatus status;
        const char* control;
        Edit want;
    };
    // Steps start from the tick held within the history: from 900 the latest is 400, so one frame
    // back seeks 399, not 899. "Whole interval" takes the retained bounds 100 and 400, whatever
    // was selected before.
    const Case cases[] = {
        {middle, "Oldest", Edit{Edit::SeekRewind{100}}},
        {middle, kMinusFrame, Edit{Edit::SeekRewind{249}}},
        {middle, "+1 frame", Edit{Edit::SeekRewind{251}}},
        {middle, "Latest", Edit{Edit::SeekRewind{400}}},
        {above, kMinusFrame, Edit{Edit::SeekRewind{399}}},
        {top, "+1 frame", Edit{Edit::SeekRewind{std::numeric_limits<uint64_t>::max()}}},
        {middle, "Rewind", Edit{Edit::Apply{menu::Item::Kind::Rewind, 1}}},
        {middle, "Play forward", Edit{Edit::PlayRewindForward{}}},
        {middle, "Resume here (F3)", Edit{Edit::Resume{}}},
        // Start here after the end moves the end; behind it keeps it.
        {middle, "Start here", Edit{Edit::RewindRange{250, 250}}},
        {inside, "Start here", Edit{Edit::RewindRange{180, 200}}},
        {middle, "End here", Edit{Edit::RewindRange{150, 250}}},
        {status(100, 400, 120), "End here", Edit{Edit::RewindRange{100, 120}}},
        {[] {
             TimelineStatus s = status(100, 400, 120);
             // The start at 300 lies after the current tick 120, so "End here" pulls the start
             // down with it and gives 120 to 120.
             s.export_start = 300;
             return s;
         }(),
         "End here", Edit{Edit::RewindRange{120, 120}}},
        {middle, "Whole interval", Edit{Edit::RewindRange{100, 400}}},
        {middle, "Export selected\u2026", Edit{Edit::ExportRewind{}}},
    };
    Rig rig;
    // One rig serves all cases, so those on the same status share one sweep. Comparing with a list
    // of one also fails when press and release each append an edit.
    for (const Case& c : cases) EXPECT_EQ(rig.click(c.status, c.control), (std::vector<Edit>{c.want})) << c.control;

    // Playing: the fifth button pauses, even at the oldest state.
    TimelineStatus playing = status(100, 400, 100);
    playing.playing = true;
    // Pausing appends the same edit as "Rewind" does above; just the label differs.
    EXPECT_EQ(rig.click(playing, "Pause playback"), (std::vector<Edit>{Edit{Edit::Apply{menu::Item::Kind::Rewind, 1}}}));
    // Disabled buttons append nothing.
    EXPECT_TRUE(rig.click(status(10, 10, 10), "Latest").empty());
    // click() fails the test for a label it cannot find, so an empty list here means a button that
    // was drawn and did not react.
    EXPECT_TRUE(rig.click(status(10, 10, 10), "Rewind").empty());

    // The recorded graphics checkbox toggles its choice.
    for (const bool recorded : {true, false}) {
        TimelineStatus loaded = middle;
        loaded.recorded_graphics = recorded;
        // The edit carries the new choice, not the one on show, hence the negation.
        EXPECT_EQ(rig.click(loaded, "Recorded graphics and camera"),
                  (std::vector<Edit>{Edit{Edit::RecordedView{!recorded}}}));
    }
}

TEST(RewindTimeline, TheSliderSeeks) {
    Rig rig;
    const TimelineStatus s = status(100, 400, 400);
    const auto found = rig.controls(s);
    ASSERT_EQ(found.count("##rewind-position"), 1u);
    const ImGuiWindow* w = rig.gui.window("Timeline");
    // Only the height of this point is used. The x below is counted from the window's left edge,
    // to land on the slider's left end.
    const ImVec2 left = found.at("##rewind-position").at;
    // Pressed at the left end: the oldest tick.
    rig.gui.click(ImVec2(w->Pos.x + 12, left.y), rig.body(s));
    // front() on an empty vector is undefined, so the test has to stop here if the press appended
    // nothing.
    ASSERT_FALSE(rig.edits.empty());
    EXPECT_EQ(rig.edits.front(), (Edit{Edit::SeekRewind{100}}));
}

TEST(RewindTimeline, StatusOfTheToolsCopy) {
    debug::RewindView view;
    EXPECT_EQ(view.status(), std::nullopt) << "an empty history";
    // The numbers differ from each other, so two swapped fields show in the comparison. In order
    // they are export start and end, oldest, latest and current; the closing 1234 has no
    // counterpart in the status.
    view = debug::RewindView{2, 5, 1, 9, 7, 0, true, false, debug::RewindView::kForward, 1234};
    TimelineStatus want;
    want.export_start = 2;
    want.export_end = 5;
    want.oldest = 1;
    want.latest = 9;
    want.current = 7;
    want.recorded_graphics = false;
    want.playing = true;
    want.forward = true;
    EXPECT_EQ(view.status(), want);
    // The option byte holds three answers: 0 is false, 1 is true, and another value, such as 2 or
    // 255, means there is no choice to show.
    const std::pair<uint8_t, std::optional<bool>> options[] = {{0, false}, {1, true}, {2, std::nullopt},
                                                               {255, std::nullopt}};
    for (const auto& [option, recorded] : options) {
        view.option = option;
        view.direction = debug::RewindView::kBackward;
        view.preview = true;
        // Reading through an empty optional is undefined, so this is asserted before the three
        // checks that use ->.
        ASSERT_TRUE(view.status());
        EXPECT_EQ(view.status()->recorded_graphics, recorded) << int(option);
        EXPECT_FALSE(view.status()->forward);
        EXPECT_TRUE(view.status()->preview);
    }
}

// The floating panel over a screen `width` wide.
struct Panel {
    GuiHarness gui;
    debug::Debug tools = debug::Debug::defaults();
    std::vector<Edit> edits;
    explicit Panel(float width) : gui(width, 500) {}
    GuiHarness::Body body() {
        // Unlike the timeline, the overlay opens its own window, so there is no Begin or End
        // around it.
        return [this] { overlay(*gui.context(), tools, edits); };
    }
    ImGuiWindow* window() {
        // A window sized by its contents knows its size only after a frame has measured them, and
        // its place depends on that size. A few frames let both settle.
        for (int i = 0; i < 3; ++i) gui.frame(body());
        ImGuiWindow* w = gui.window("##rewind-panel");
        // ImGui keeps a window it has once created, so finding it is not enough: Active tells
        // whether it was drawn in the latest frame.
        return w && w->Active ? w : nullptr;
    }
};

TEST(RewindPanel, OnlyWhilePlayingOrPreviewing) {
    const debug::RewindView idle{0, 90, 0, 90, 45, 2, false, false, debug::RewindView::kBackward, 10};
    struct Case {
        const char* name;
        bool playing, preview, suppressed, absent;
        bool shown;
    };
    const Case cases[] = {
        {"running normally", false, false, false, false, false},
        {"playing", true, false, false, false, true},
        {"holding a preview", false, true, false, false, true},
        {"the studio presents", true, true, true, false, false},
        {"an empty history", true, true, false, true, false},
    };
    for (const Case& c : cases) {
        Panel panel(700);
        panel.tools.rewind_view = idle;
        panel.tools.rewind_view.playing = c.playing;
        panel.tools.rewind_view.preview = c.preview;
        panel.tools.studio_presentation = c.suppressed;
        // Set last, over the direction from idle. Without a history there is no status, so playing
        // and preview no longer matter.
        if (c.absent) panel.tools.rewind_view.direction = debug::RewindView::kAbsent;
        EXPECT_EQ(panel.window() != nullptr, c.shown) << c.name;
    }
}

TEST(RewindPanel, WidthAndPlace) {
    // The width is the screen's less 48, held between 250 and 640: 297 - 48 = 249 is raised to
    // 250, 500 - 48 gives 452, 688 - 48 is exactly 640, and 700 stays at 640.
    EXPECT_EQ(panel_width(290), 250);
    EXPECT_EQ(panel_width(297), 250);
    EXPECT_EQ(panel_width(500), 452);
    EXPECT_EQ(panel_width(688), 640);
    EXPECT_EQ(panel_width(700), 640);
    for (const float width : {290.0f, 700.0f}) {
        Panel panel(width);
        panel.tools.rewind_view = debug::RewindView{0, 90, 0, 90, 45, 2, true, false, debug::RewindView::kBackward, 10};
        ImGuiWindow* w = panel.window();
        ASSERT_NE(w, nullptr);
        // ContentSize leaves out the window's padding, so this is the width given to the contents;
        // the panel itself is wider.
        EXPECT_EQ(w->ContentSize.x, panel_width(width)) << width;
        EXPECT_NEAR(w->Pos.y + w->Size.y, 500 - 20, 0.5f) << "20 points above the bottom";
        EXPECT_NEAR(w->Pos.x + w->Size.x / 2, width / 2, 0.5f) << "centred";
        // The transport row: one line in the wide panel, wrapped in the
        // narrow one rather than clipped.
        const GuiHarness::Sweep sweep = panel.gui.sweep("##rewind-panel", panel.body());
        const auto at = [&](const char* label) { return sweep.at(GuiHarness::id(w, label)).at; };
        if (width > 600) {
            EXPECT_NEAR(at("Resume here (F3)").y, at("Oldest").y, 4) << "one line";
        } else {
            EXPECT_GT(at("Resume here (F3)").y, at("Oldest").y + 10) << "wrapped";
            // The wrapped button must also react inside the panel's right edge, since a row that
            // runs out of the panel could not be clicked there.
            EXPECT_LT(at("Resume here (F3)").x, w->Pos.x + w->Size.x);
        }
        EXPECT_GT(at("End here").y, at("Resume here (F3)").y);
    }
}

// Pausing playback leaves every control above the playing line where it
// was: the panel grows upwards, so a line that came and went would move them
// under the pointer between two clicks.
TEST(RewindPanel, TheControlsStayWherePlaybackLeftThem) {
    for (const float width : {290.0f, 700.0f}) {
        // Indexed by the playing flag: seen[1] holds the positions while playing, seen[0] those
        // while paused.
        std::map<std::string, ImVec2> seen[2];
        for (const bool playing : {true, false}) {
            Panel panel(width);
            panel.tools.rewind_view =
                debug::RewindView{0, 90, 0, 90, 45, 2, playing, !playing, debug::RewindView::kBackward, 10};
            ImGuiWindow* w = panel.window();
            ASSERT_NE(w, nullptr);
            const GuiHarness::Sweep sweep = panel.gui.sweep("##rewind-panel", panel.body());
            for (const char* label : {"##rewind-position", "Oldest", kMinusFrame, "+1 frame", "Latest"})
                seen[playing].emplace(label, sweep.at(GuiHarness::id(w, label)).at);
        }
        for (const auto& [label, at] : seen[1]) {
            // Both axes are compared, with half a point left for rounding.
            EXPECT_NEAR(seen[0].at(label).x, at.x, 0.5f) << width << " " << label;
            EXPECT_NEAR(seen[0].at(label).y, at.y, 0.5f) << width << " " << label;
        }
    }
}

}  // namespace rewind_test
}  // namespace morvek_pc::settings::overlay::rewind
