// The campaign panels: the sources of the connected discs, the position and
// facing controls, and the corners of a surface in world space.
#include "pc/level_editor/campaign/ui.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>
#include <fstream>

#include "assets/format.h"
#include "assets/game/game_assets.h"
#include "pc/level_editor/campaign/viewport.h"
#include "pc/morvek2_disc/discs.h"
#include "pc/source/disc_source.h"
#include "tests/support/env.h"
#include "tests/support/gui_harness.h"
#include "tests/support/mission_kit.h"
#include "tests/support/morvek2_files.h"
#include "tests/support/morvek2_kit.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::level_editor::campaign::panel_checks {
namespace {

namespace fs = std::filesystem;
using morvek_assets::format;
using morvek_assets::terrain::Node;

// Collapses a result to one string, so a failed comparison with "ok" prints the error text instead
// of a bare false.
template <class T>
std::string text_of(const morvek_assets::Result<T>& r) {
    return r.ok() ? "ok" : r.error();
}

TEST(CampaignViewport, CornersFollowEachGamesRampCodes) {
    using Heights = std::array<float, 4>;
    struct Case {
        const char* what;
        Node node;
        bool second_game;
        Heights heights;
    };
    // `top` is the two-bit ramp code and lands in bits 14 and 15; the low bits carry a fixed
    // pattern that must not affect the heights. A `top` of 2 gives 0x8123.
    const auto node = [](int16_t y, int16_t dy, std::array<int16_t, 4> bounds, uint16_t top) {
        return Node{y, dy, bounds, uint16_t(top << 14 | 0x0123), 0xFFFF};
    };
    // Heights are ten times the node's units, and `dy` is the rise over the whole ramp: y 2 with
    // dy 4 runs from 20 to 60. A ramp along x lifts corners 1 and 2, one along z lifts corners 2
    // and 3. The same code means different things in the two games: code 2 is along z in the first
    // and along x in the second.
    const Case cases[] = {
        {"first game, along x", node(0, 5, {0, 0, 0, 0}, 1), false, {0, 50, 50, 0}},
        {"first game, along z", node(0, 5, {0, 0, 0, 0}, 2), false, {0, 0, 50, 50}},
        {"first game, flat", node(-7, 5, {0, 0, 3, 3}, 0), false, {-70, -70, -70, -70}},
        {"first game, code 11 flat", node(-7, 5, {0, 0, 3, 3}, 3), false, {-70, -70, -70, -70}},
        {"second game, along x", node(2, 4, {1, 2, 3, 4}, 2), true, {20, 60, 60, 20}},
        {"second game, along z", node(2, 4, {1, 2, 3, 4}, 3), true, {20, 20, 60, 60}},
        {"second game, code 01 flat", node(2, 4, {1, 2, 3, 4}, 1), true, {20, 20, 20, 20}},
        // No extent along the ramp: drawn flat rather than divided by zero.
        {"second game, no width", node(2, 4, {1, 2, 1, 4}, 2), true, {20, 20, 20, 20}},
    };
    for (const Case& test : cases) {
        const auto corners = viewport::corners(test.node, test.second_game);
        for (size_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(corners[i][1], test.heights[i]) << test.what << " corner " << i;
    }
    // The corner order and the first game's extra cell.
    const auto first = viewport::corners(node(0, 0, {0, 0, 0, 0}, 0), false);
    EXPECT_EQ(first[0], (viewport::Corner{0, 0, 0}));
    EXPECT_EQ(first[1], (viewport::Corner{10, 0, 0}));
    EXPECT_EQ(first[2], (viewport::Corner{10, 0, 10}));
    EXPECT_EQ(first[3], (viewport::Corner{0, 0, 10}));
    // Second-game bounds are plain edges, so {1, 2, 3, 4} spans x 10 to 30 and z 20 to 40. The
    // first game's bounds include their last cell, which is why all-zero bounds above still span
    // 10.
    const auto second = viewport::corners(node(0, 0, {1, 2, 3, 4}, 0), true);
    EXPECT_EQ(second[0], (viewport::Corner{10, 0, 20}));
    EXPECT_EQ(second[2], (viewport::Corner{30, 0, 40}));
}

// The panel window of the control tests.
struct Panel {
    morvek_test::GuiHarness gui{1600, 400};
    // The controls under test. Set it before the first frame, because `body` calls it
    // unconditionally and an empty std::function throws.
    std::function<void()> inside;
    // Captures `this`, so a copied Panel would still draw through the one it was copied from; each
    // test builds its own in place.
    const std::function<void()> body = [this] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1600, 400));
        ImGui::Begin("Panel", nullptr, ImGuiWindowFlags_NoDecoration);
        inside();
        ImGui::End();
    };
    // Drags from the widget's grab point by `dx` in steps of 50 points.
    void drag(ImVec2 at, float dx) {
        // Two presses in quick succession would be a double click, which
        // types instead.
        gui.io().MouseDoubleClickTime = 0.0f;
        // Hovers with the button up first, so that ImGui already knows the widget under the
        // pointer when the press arrives.
        gui.frame(body, at, false);
        gui.frame(body, at, true);
        for (float x = 0; std::abs(x) < std::abs(dx); x += dx < 0 ? -50 : 50)
            gui.frame(body, ImVec2(at.x + x, at.y), true);
        // The stepping loop stops short of `dx`, so this frame sets the exact end point: a drag of
        // 40 goes from 0 straight to 40. The release then happens at the same place and adds no
        // movement.
        gui.frame(body, ImVec2(at.x + dx, at.y), true);
        gui.frame(body, ImVec2(at.x + dx, at.y), false);
    }
    // Ctrl+click turns an ImGui drag or slider into a text field with its content selected, so the
    // typed text replaces the old value and Enter commits it.
    void type(ImVec2 at, const char* text) {
        gui.io().KeyMap[ImGuiKey_Enter] = 13;
        gui.io().KeyCtrl = true;
        gui.click(at, body);
        // Ctrl must be up before the characters arrive, as an ImGui text field ignores typed
        // characters while it is held.
        gui.io().KeyCtrl = false;
        gui.io().AddInputCharactersUTF8(text);
        // The text gets a frame of its own before Enter is pressed, so the commit sees the full
        // number.
        gui.frame(body);
        gui.key(13, true);
        gui.frame(body);
        // Releasing Enter lets the next call produce a new key press.
        gui.key(13, false);
        gui.frame(body);
    }
    // Finds a widget by the hash of its label under `scope`. A missing widget is recorded as a
    // failure and yields (0, 0), so the test runs on instead of dereferencing the end iterator.
    ImVec2 at(ImGuiID scope, const char* label) {
        const auto sweep = gui.sweep("Panel", body);
        const auto found = sweep.find(ImHashStr(label, 0, scope));
        EXPECT_NE(found, sweep.end()) << label;
        return found == sweep.end() ? ImVec2() : found->second.at;
    }
};

TEST(CampaignControls, CoordinatesStayWithinTheCampaignRange) {
    Panel p;
    Point position{1000, -2000, 3000};
    p.inside = [&] { ui::coordinates(*p.gui.context(), "start", position); };
    const std::string text = p.gui.text(p.body);
    for (const char* expected : {"X", "Y", "Z", "1000", "-2000", "3000",
                                 "1000 units = 1 metre \xC2\xB7 Y increases downward"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " in " << text;
    p.gui.frame(p.body);
    // The coordinate fields sit under the id "start", so their ids are hashed from this scope and
    // not from the window itself.
    const ImGuiID grid = ImHashStr("start", 0, p.gui.window("Panel")->ID);
    p.type(p.at(grid, "##X"), "400000");
    // A typed value past the range is pulled to the nearest limit, and the other two axes keep
    // their values.
    EXPECT_EQ(position, (Point{320000, -2000, 3000}));
    p.type(p.at(grid, "##Z"), "-400000");
    EXPECT_EQ(position[2], -320000);
    // 100 units a point: 50 points move y by 5,000.
    p.drag(p.at(grid, "##Y"), 50);
    // From -2000, 5,000 units lead to 3000; the tolerance of 200 allows for two points of pointer
    // travel.
    EXPECT_NEAR(position[1], 3000, 200);
    p.drag(p.at(grid, "##Y"), 8000);
    // 8,000 points ask for 800,000 units, far past the limit, so y stops at 320000.
    EXPECT_EQ(position[1], 320000);
}

TEST(CampaignControls, AFacingStopsAtEitherEndOfTheTurn) {
    Panel p;
    int16_t value = 4000;
    bool changed = false;
    // The call stands left of `||` on purpose: on the right it would be skipped once `changed` is
    // true, and the control would no longer be drawn.
    p.inside = [&] { changed = ui::facing(*p.gui.context(), value) || changed; };
    EXPECT_NE(p.gui.text(p.body).find("Facing 4000"), std::string::npos);
    const ImVec2 at = p.at(p.gui.window("Panel")->ID, "##facing");
    // Several frames have been drawn by now, so drawing alone must not report a change.
    EXPECT_FALSE(changed);
    // A quarter unit a point.
    p.drag(at, 40);
    EXPECT_NEAR(value, 4010, 2);
    EXPECT_TRUE(changed);
    p.drag(at, 3000);
    // 3,000 points are 750 units, which would reach about 4760. The value stops at 4095 and does
    // not wrap round to a small facing; the long drag back likewise stops at 0.
    EXPECT_EQ(value, 4095);
    p.drag(at, -40000);
    EXPECT_EQ(value, 0);
}

// The main kit (every stage carried) and second-game discs registered in a
// registry of the test's own.
class CampaignSources : public ::testing::Test {
protected:
    // Builds the game assets once for the whole suite; the tests share them through the static
    // pointer until TearDownTestSuite deletes them.
    static void SetUpTestSuite() {
        morvek_test::MissionKit kit;
        // The tests count on 33 first-game entries, which is 11 stages with three layouts each.
        kit.every_stage = true;
        game = new morvek_assets::game::GameAssets(kit.game_assets().value());
    }
    static void TearDownTestSuite() { delete game; }

    // Writes a disc image into the test's folder and registers its cue sheet. The returned path
    // lets a test delete or overwrite the sheet while the registration stays.
    fs::path connect(const morvek_test::Morvek2Disc& disc, const morvek_test::Morvek2Disc::Files& files,
                     const std::string& stem) {
        const fs::path cue = disc.write(folder.path(), files, morvek_test::SectorFormat::Mode2, stem).cue;
        EXPECT_TRUE(morvek2::discs::remember(cue).ok()) << cue;
        return cue;
    }
    // Takes the Japanese disc's profile and fills in its European part from the European disc. The
    // work is done when the returned function is called, not here.
    static Morvek2Profile profile() {
        return [] {
            const auto& jp = morvek_test::Morvek2Sandbox::shared();
            const auto& eu = morvek_test::Morvek2Sandbox::europe();
            morvek_assets::morvek2::BuildProfile p = jp.game.profile(jp.files);
            p.europe = eu.game.profile(eu.files).europe;
            return morvek_assets::Result<morvek_assets::morvek2::BuildProfile>(p);
        };
    }
    // Skips the 33 first-game entries at the head of the list; a list with no more than those
    // gives an empty result.
    static std::vector<std::string> second_game_labels(const std::vector<ui::Entry>& entries) {
        std::vector<std::string> out;
        for (size_t i = 33; i < entries.size(); ++i) out.push_back(entries[i].second);
        return out;
    }

    static inline morvek_assets::game::GameAssets* game = nullptr;
    morvek_test::TempDir folder;
    // Must stay declared after `folder`: members are initialised in declaration order, and this
    // value is built from the folder's path.
    morvek_test::ScopedEnv env{{{"MORVEK_M2_CONFIG", (folder.path() / "morvek2-disc.json").string()}}};
};

TEST_F(CampaignSources, WithoutASecondGameDiscTheFirstGamesLayoutsOneToThree) {
    const auto listed = ui::campaign_sources(*game, profile());
    ASSERT_EQ(text_of(listed), "ok");
    const auto& entries = listed.value();
    ASSERT_EQ(entries.size(), 33u);
    const auto stages = game->stages().value();
    for (size_t i = 0; i < entries.size(); ++i) {
        // Layouts run fastest: entry 10 is stage 3, layout 2.
        const size_t stage = i / 3;
        const uint64_t layout = i % 3 + 1;
        EXPECT_EQ(entries[i].first, (Source{sources::Morvek{stage, layout}}));
        EXPECT_EQ(entries[i].second, format("M1 · {} · layout {}", stages[stage].title, layout));
    }
    // The label check above would also pass with blank titles on both sides, so one title is
    // checked to have text.
    EXPECT_FALSE(stages[3].title.empty());
}

TEST_F(CampaignSources, EachDiscsLayoutsWithItsEditionEuropeFirstAndNeverMapSeven) {
    // The Japanese disc also holds a sequence of map 7.
    morvek_test::Morvek2Disc japan = morvek_test::Morvek2Sandbox::shared().game;
    // `japan` is a copy of the shared sandbox disc, so the planted sequence does not reach other
    // tests.
    japan.plant_sequence(40, 0x36, 7);
    japan.volume.add(std::string(morvek_assets::morvek2::layout::kFolder),
                     morvek_assets::morvek2::layout::file_name(40), morvek_test::layout_file({.start = {0, 0, 0}}));
    const auto japan_files = japan.files();
    // Japan is registered before Europe, the reverse of the expected order, so the list cannot
    // pass by merely following registration.
    connect(japan, japan_files, "japan");
    const auto& europe = morvek_test::Morvek2Sandbox::europe();
    connect(europe.game, europe.files, "europe");
    const auto jp_profile = japan.profile(japan_files);
    const Morvek2Profile both = [&] {
        morvek_assets::morvek2::BuildProfile p = jp_profile;
        p.europe = europe.game.profile(europe.files).europe;
        return morvek_assets::Result<morvek_assets::morvek2::BuildProfile>(p);
    };
    const auto listed = ui::campaign_sources(*game, both);
    ASSERT_EQ(text_of(listed), "ok");
    const auto& entries = listed.value();
    // Each disc's own list less map 7, the European first.
    const auto available = [&](const morvek_test::Morvek2Disc& disc, const morvek_test::Morvek2Disc::Files& files) {
        return morvek_assets::morvek2::layout::Layout::available(disc.input(files)).value();
    };
    std::vector<std::string> expected;
    std::vector<Source> expected_sources;
    for (const auto& [edition, layouts] :
         {std::pair{Edition::Europe, available(europe.game, europe.files)},
          std::pair{Edition::Japan, available(japan, japan_files)}})
        for (const auto& layout : layouts) {
            if (layout.map == 7) continue;
            expected.push_back(format("M2 {} · map {} · sequence {}", morvek_assets::morvek2::edition::label(edition),
                                      layout.map, layout.sequence));
            expected_sources.push_back(sources::Morvek2{layout.map, layout.sequence, edition});
        }
    EXPECT_EQ(second_game_labels(entries), expected);
    // Checked before the loop below, which indexes past the first 33 entries.
    ASSERT_EQ(entries.size(), 33 + expected.size());
    for (size_t i = 0; i < expected_sources.size(); ++i) EXPECT_EQ(entries[33 + i].first, expected_sources[i]);
    // The expected labels come from the same disc reader as the list. This known layout makes sure
    // they are not all missing from both.
    EXPECT_NE(std::find(expected.begin(), expected.end(),
                        format("M2 Morvek 2 (Japan) · map {} · sequence {}", morvek_test::kSandboxMap,
                               morvek_test::kSandboxSequence)),
              expected.end());
    // The planted map-7 layout is on the disc, only not listed.
    const auto japanese = available(japan, japan_files);
    EXPECT_TRUE(std::any_of(japanese.begin(), japanese.end(), [](const auto& l) { return l.map == 7; }));
}

TEST_F(CampaignSources, AMissingDiscIsSkippedAndAnUnreadableOneFailsTheList) {
    const auto& disc = morvek_test::Morvek2Sandbox::shared();
    const fs::path cue = connect(disc.game, disc.files, "japan");
    // The registration outlives the file, so the list meets a remembered disc whose cue sheet is
    // gone.
    fs::remove(cue);
    const auto skipped = ui::campaign_sources(*game, profile());
    ASSERT_EQ(text_of(skipped), "ok");
    EXPECT_EQ(skipped.value().size(), 33u);

    std::ofstream(cue) << "not a cue sheet\n";
    // The opener is asked for its own message, and the list must pass that text on unchanged.
    const std::string opener = morvek_pc::source::platform::open_disc_recording(cue, nullptr).error();
    EXPECT_EQ(text_of(ui::campaign_sources(*game, profile())), opener);
}

}  // namespace
}  // namespace morvek_pc::level_editor::campaign::panel_checks
