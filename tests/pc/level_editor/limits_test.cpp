// The authoring budget: its JSON form with every key optional, and the
// limits window's row, whose drag editor stays between the use (or the
// minimum) and the maximum.
#include "pc/level_editor/limits.h"

#include <gtest/gtest.h>

#include <imgui.h>

#include "tests/support/gui_harness.h"
#include "tests/support/json_checks.h"

namespace morvek_pc::level_editor::limits {
namespace {

TEST(AuthoringLimits, JsonKeysAreOptional) {
    Limits events300;
    events300.events = 300;
    const Limits maxima{kMaxCharacters, kMaxProps, kMaxPickups, kMaxTerrain, kMaxScenery, kMaxEvents, kMaxCues};
    EXPECT_EQ(maxima, (Limits{256, 16384, 4096, 32768, 8192, 4096, 1024}));
    EXPECT_EQ(Limits{}, (Limits{64, 8192, 256, 8192, 512, 256, 128}));
    morvek_test::expect_json_reads<Limits>({
        {"{}", Limits{}},
        {R"({"events": 300})", events300},
        {R"({"cues": 1024, "scenery": 8192, "terrain": 32768, "pickups": 4096, "props": 16384, "characters": 256,)"
         R"( "events": 4096, "unknown": {"x": 1}})",
         maxima},
    });
    morvek_test::expect_json_refused<Limits>({
        {R"({"events": 1, "events": 2})", "duplicate field `events` at line 1 column 22"},
        {R"({"cues": -1})", "invalid value: integer `-1`, expected u64 at line 1 column 11"},
        {R"({"props": "many"})", "invalid type: string \"many\", expected u64 at line 1 column 16"},
    });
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

DragRange drag(uint64_t use, uint64_t minimum, uint64_t maximum, uint64_t start) {
    morvek_test::GuiHarness gui(1600, 400);
    uint64_t value = start;
    const auto body = [&] {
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
    const auto sweep = [&](float to) {
        gui.frame(body, grab, false);
        gui.frame(body, grab, true);
        for (float x = grab.x; to < grab.x ? x >= to : x <= to; x += to < grab.x ? -100 : 100)
            gui.frame(body, ImVec2(x, grab.y), true);
        gui.frame(body, ImVec2(to, grab.y), true);
        gui.frame(body, ImVec2(to, grab.y), false);
    };
    sweep(-3000);
    range.lowest = value;
    sweep(4000);
    range.highest = value;
    return range;
}

TEST(AuthoringLimits, RowEditsBetweenUseOrMinimumAndMaximum) {
    const DragRange seventy = drag(70, 0, 256, 100);
    EXPECT_EQ(seventy.lowest, 70u);
    EXPECT_EQ(seventy.highest, 256u);
    EXPECT_NE(seventy.text.find("Patrol points"), std::string::npos) << seventy.text;
    EXPECT_NE(seventy.text.find("70"), std::string::npos) << seventy.text;
    const DragRange three = drag(1, 3, 256, 10);
    EXPECT_EQ(three.lowest, 3u);
    EXPECT_EQ(three.highest, 256u);
}

}  // namespace
}  // namespace morvek_pc::level_editor::limits
