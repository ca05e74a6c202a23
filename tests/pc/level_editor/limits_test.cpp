// The authoring budget: its JSON form with every key optional, the limits
// window's row, whose drag editor stays between the use (or the minimum) and
// the maximum, and the window: its rows by map kind, the default limits kept
// only when the project fits them, the extended limits, the lock and the
// one undo step a frame's change makes.
#include "pc/level_editor/limits.h"

#include <gtest/gtest.h>

#include <imgui.h>

#include "pc/level_editor/editor.h"
#include "tests/support/gui_harness.h"
#include "tests/support/json_checks.h"
#include "tests/support/studio_project.h"
#include "tests/support/studio_workspace.h"

namespace morvek_pc::level_editor::limits {
namespace {

TEST(AuthoringLimits, JsonKeysAreOptional) {
    Limits events300;
    events300.events = 300;
    // The initialisers follow the order of the struct's fields. The two checks below pin both the
    // maxima and the defaults as plain numbers, so that a changed constant fails here and not only
    // in a saved project.
    const Limits maxima{kMaxCharacters, kMaxProps, kMaxPickups, kMaxTerrain, kMaxScenery, kMaxEvents, kMaxCues};
    EXPECT_EQ(maxima, (Limits{256, 16384, 4096, 32768, 8192, 4096, 1024}));
    EXPECT_EQ(Limits{}, (Limits{64, 8192, 256, 8192, 512, 256, 128}));
    // A missing key leaves its field at the default, so {"events": 300} still has 64 characters
    // and 128 cues. The keys may come in any order, and an unknown one is skipped together with
    // its nested value.
    morvek_test::expect_json_reads<Limits>({
        {"{}", Limits{}},
        {R"({"events": 300})", events300},
        {R"({"cues": 1024, "scenery": 8192, "terrain": 32768, "pickups": 4096, "props": 16384, "characters": 256,)"
         R"( "events": 4096, "unknown": {"x": 1}})",
         maxima},
    });
    // Each column is the last character read when the error is found. In the first text the second
    // "events" key fills columns 15 to 22, so the duplicate is reported at its closing quote,
    // before its value is read.
    morvek_test::expect_json_refused<Limits>({
        {R"({"events": 1, "events": 2})", "duplicate field `events` at line 1 column 22"},
        {R"({"cues": -1})", "invalid value: integer `-1`, expected u64 at line 1 column 11"},
        {R"({"props": "many"})", "invalid type: string \"many\", expected u64 at line 1 column 16"},
    });
    // Writing is not symmetrical with reading: every key is written, in field order, even when it
    // holds its default.
    EXPECT_EQ(morvek_assets::codec::compact(morvek_assets::codec::to_json(Limits{})),
              R"({"characters":64,"props":8192,"pickups":256,"terrain":8192,"scenery":512,"events":256,"cues":128})");
}

// Drags the row's editor far to the left and then far to the right: the
// value stops at either end of its range.
struct DragRange {
    uint64_t lowest = 0;
    uint64_t highest = 0;
    std::string text;
};

// Starts from the stored value given and returns the two ends reached, together with the text
// drawn before any dragging.
DragRange drag(uint64_t use, uint64_t minimum, uint64_t maximum, uint64_t start) {
    morvek_test::GuiHarness gui(1600, 400);
    // Lives outside the body and is captured by reference, so what one frame's drag changes is
    // what the next frame starts from.
    uint64_t value = start;
    const auto body = [&] {
        // Position and size are fixed so that the grab point below always falls on the editor.
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1600, 400));
        ImGui::Begin("Limits", nullptr, ImGuiWindowFlags_NoDecoration);
        if (ImGui::BeginTable("##limits", 3)) {
            row(*gui.context(), "Patrol points", use, value, minimum, maximum);
            ImGui::EndTable();
        }
        ImGui::End();
    };
    DragRange range;
    range.text = gui.text(body);
    gui.frame(body);
    // The editor fills the third column: from about 1,070 to 1,600 pixels.
    const ImVec2 grab(1300, 10);
    // One whole drag: a frame of hovering, the press, steps of 100 pixels with the button held,
    // then the release at the far end. To -3000 from 1300 the loop runs 44 frames. The direction
    // follows from which side of the grab point the target lies on.
    const auto sweep = [&](float to) {
        gui.frame(body, grab, false);
        gui.frame(body, grab, true);
        for (float x = grab.x; to < grab.x ? x >= to : x <= to; x += to < grab.x ? -100 : 100)
            gui.frame(body, ImVec2(x, grab.y), true);
        gui.frame(body, ImVec2(to, grab.y), true);
        gui.frame(body, ImVec2(to, grab.y), false);
    };
    // The order matters: the left end has to be stored before the second sweep moves the same
    // value away from it.
    sweep(-3000);
    range.lowest = value;
    sweep(4000);
    range.highest = value;
    return range;
}

TEST(AuthoringLimits, RowEditsBetweenUseOrMinimumAndMaximum) {
    // The floor is the larger of use and minimum. Here that is max(70, 0) = 70, and in the second
    // drag max(1, 3) = 3.
    const DragRange seventy = drag(70, 0, 256, 100);
    EXPECT_EQ(seventy.lowest, 70u);
    EXPECT_EQ(seventy.highest, 256u);
    EXPECT_NE(seventy.text.find("Patrol points"), std::string::npos) << seventy.text;
    // None of the minimum, the maximum and the starting value contains these digits, so they can
    // only be the use.
    EXPECT_NE(seventy.text.find("70"), std::string::npos) << seventy.text;
    const DragRange three = drag(1, 3, 256, 10);
    EXPECT_EQ(three.lowest, 3u);
    EXPECT_EQ(three.highest, 256u);
    // A stored value outside the range shows and stores in it.
    EXPECT_EQ(drag(70, 0, 256, 2).lowest, 70u);
    // Starting at 5000, above the maximum, the value is still 1024 after the drag to the right.
    EXPECT_EQ(drag(0, 2, 1024, 5000).highest, 1024u);
}

namespace studio = morvek_test::studio;
using mission_limits = morvek_assets::trial::mission::Limits;

constexpr const char* kRefused = "Remove excess objects before restoring default limits; nothing was deleted.";
// The table's name is the first step in the id of each row's editor; see Window::limit.
constexpr const char* kGrid = "##project-limits";

// The row's label followed by its use, however the log spaces the cells.
bool shows_row(const std::string& text, const std::string& label, const std::string& used) {
    const size_t at = text.find(label);
    if (at == std::string::npos) return false;
    // Skips the spaces, bars and line breaks that the text log puts between cells: in "Longest
    // patrol | 2" the search starts after the label and stops at the 2.
    const size_t next = text.find_first_not_of(" |\n", at + label.size());
    return next != std::string::npos && text.compare(next, used.size(), used) == 0;
}

struct Window : morvek_test::StudioPage {
    explicit Window(bool campaign = false)
        : StudioPage([](Editor& e, ImGuiContext& c) { e.limits_window(c); }, 540, 900) {
        const auto opened = campaign ? w.open_campaign() : e.select(studio::tile_project(), morvek_test::studio_disc());
        // EXPECT and not ASSERT, because a fatal assertion returns from its function with a value
        // and so does not compile in a constructor.
        EXPECT_TRUE(opened.ok()) << opened.error();
    }
    // An editor's id is its row's label behind "##", inside the table, so a label passed here must
    // match the row's text exactly.
    ImGuiID limit(const char* label) { return id({kGrid, ("##" + std::string(label)).c_str()}); }
    // Far to the left: the row's lowest value.
    void lowest(const char* label) { drag(limit(label), -2000); }
    project::Project& p() { return e.project; }
};

TEST(LimitsWindow, ListsTheRowsOfTheMapsKindWithTheirUse) {
    struct Case {
        bool campaign;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {false, {"Characters incl. player", "Terrain ornaments", "Longest patrol", "Added scenery", "Events",
                 "Largest cue queue"}},
        {true, {"Characters (plus player)", "Source props", "Pickups", "Edited surfaces", "Longest patrol",
                "Added scenery", "Events", "Largest cue queue"}},
    };
    for (const Case& c : cases) {
        Window w(c.campaign);
        const std::string shown = w.text();
        // The search starts at the table's heading, so words in the text above it cannot pass for
        // a row.
        size_t at = shown.find("Category");
        ASSERT_NE(at, std::string::npos) << shown;
        // Each search begins where the last row was found, which checks the order as well as the
        // presence. After a miss the position stays put, so the rows that follow are still looked
        // for.
        for (const std::string& row : c.rows) {
            const size_t next = shown.find(row, at);
            EXPECT_NE(next, std::string::npos) << row << "\n" << shown;
            at = next == std::string::npos ? at : next;
        }
        EXPECT_EQ(shown.find(c.campaign ? "Terrain ornaments" : "Source props"), std::string::npos);
        // No custom assets: the count 0 and the size 0.0.
        EXPECT_NE(shown.find("Bundled assets: 0/128 \xC2\xB7 0.0/64 MiB."), std::string::npos) << shown;
        EXPECT_NE(shown.find("Saved views: 0/16 \xC2\xB7 Stamps: 0/32"), std::string::npos) << shown;
    }
    // The tile fixture: four placements, one route of two waypoints.
    Window w;
    studio::add_view(w.p());
    const std::string shown = w.text();
    EXPECT_TRUE(shows_row(shown, "Characters incl. player", "4")) << shown;
    EXPECT_TRUE(shows_row(shown, "Longest patrol", "2")) << shown;
    EXPECT_NE(shown.find("Saved views: 1/16"), std::string::npos) << shown;
}

TEST(LimitsWindow, DefaultLimitsAreRestoredOnlyWhenTheProjectFits) {
    Window w;
    auto& m = w.p().mission;
    // Eleven characters are one more than the default limit allows. Taking one away further down
    // is enough to make the project fit.
    m.limits.characters = 11;
    while (m.placements.size() < 11) m.placements.push_back({studio::kGuardKind, {3, 3}, {}});
    // The drag cannot take the limit below the eleven in use, so it stays where it was.
    w.lowest("Characters incl. player");
    EXPECT_EQ(m.limits.characters, 11u);
    w.e.commit();
    const project::Project before = w.p();
    w.click(w.id({"Default limits"}));
    EXPECT_EQ(w.e.status, kRefused);
    EXPECT_EQ(w.p(), before);
    m.placements.pop_back();
    // Cleared by hand, so that the empty status after the next click shows that no new refusal was
    // written.
    w.e.status.clear();
    w.click(w.id({"Default limits"}));
    EXPECT_EQ(w.e.status, "");
    // The limits are kept in two places, the mission's own and the project's, and the button has
    // to restore both.
    EXPECT_EQ(m.limits, mission_limits{});
    EXPECT_EQ(w.p().limits, Limits{});
}

TEST(LimitsWindow, TheFloorsHoldOnAnEmptyMap) {
    Window w;
    auto& m = w.p().mission;
    m.placements.resize(2);  // the player and the lord
    for (auto& placement : m.placements) placement.route.clear();
    // Both limits start well above their floors, so the drags have to bring them down. Two
    // characters and no patrol are in use, yet the values stop at 3 and 2: the minimum wins over
    // the smaller use.
    m.limits.characters = 50;
    m.limits.patrol = 50;
    w.lowest("Characters incl. player");
    w.lowest("Longest patrol");
    EXPECT_EQ(m.limits.characters, 3u);
    EXPECT_EQ(m.limits.patrol, 2u);
}

TEST(LimitsWindow, ExtendedLimitsAreTheMaximaOnEitherMap) {
    for (const bool campaign : {false, true}) {
        Window w(campaign);
        w.click(w.id({"Extended limits"}));
        // Both sets go to their maxima whatever the map's kind, including limits whose rows that
        // kind does not list.
        EXPECT_EQ(w.p().mission.limits, (mission_limits{256, 1024, 1024})) << campaign;
        EXPECT_EQ(w.p().limits, (Limits{256, 16384, 4096, 32768, 8192, 4096, 1024})) << campaign;
    }
}

TEST(LimitsWindow, ALockedProjectShowsItsCountsButChangesNothing) {
    Window w;
    // The lock greys the controls out but leaves the counts to be read. The clicks and the drag
    // below are made all the same, to show that a disabled control ignores them.
    w.e.unlocked = false;
    const project::Project before = w.p();
    EXPECT_TRUE(shows_row(w.text(), "Characters incl. player", "4"));
    for (const char* button : {"Default limits", "Extended limits"}) {
        EXPECT_FALSE(w.enabled(w.id({button}))) << button;
        w.click(w.id({button}));
    }
    EXPECT_FALSE(w.enabled(w.limit("Events")));
    w.lowest("Events");
    EXPECT_EQ(w.p(), before);
    // With nothing changed there is no step to record, and commit says so by returning false.
    EXPECT_FALSE(w.e.commit());
}

TEST(LimitsWindow, AFrameThatChangesALimitIsOneUndoStep) {
    Window w;
    // Moves the limits off their defaults first. On a fresh project the default button would
    // change nothing and leave no step to count.
    w.click(w.id({"Extended limits"}));
    const uint64_t revision = w.e.revision;
    const size_t steps = w.e.history.undo.size();
    ASSERT_GE(steps, 1u);
    w.click(w.id({"Default limits"}));
    EXPECT_EQ(w.e.history.undo.size(), steps + 1);
    EXPECT_EQ(w.e.revision, revision + 1);
    EXPECT_EQ(w.p().limits, Limits{});
    w.e.undo(false);
    EXPECT_EQ(w.p().limits, (Limits{256, 16384, 4096, 32768, 8192, 4096, 1024}));
    EXPECT_EQ(w.p().mission.limits, (mission_limits{256, 1024, 1024}));
    // A stored limit below its use is pulled up when drawn and committed.
    w.p().mission.limits.patrol = 1;
    w.frame();
    EXPECT_EQ(w.p().mission.limits.patrol, 2u);
    // The undo above took the count back to its old value, and the correction made while drawing
    // adds one step again.
    EXPECT_EQ(w.e.history.undo.size(), steps + 1);
}

}  // namespace
}  // namespace morvek_pc::level_editor::limits
