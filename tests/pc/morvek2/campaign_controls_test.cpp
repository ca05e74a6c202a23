// The native campaign's on-screen controls and inspection window through
// one headless ImGui pass at a time: the labels by confirm button, the
// actions clicks give, what each content shows and when.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "pc/randomizer/generate.h"
#include "pc/morvek2/native/campaign/controls.h"
#include "pc/morvek2/native/campaign/inspect.h"
#include "pc/morvek2/native/campaign/playback.h"
#include "pc/morvek2/native/presentation.h"
#include "pc/morvek2/native/presentation/results/drawing.h"
#include "tests/support/gui_harness.h"
#include "tests/support/morvek2_world.h"

namespace morvek_pc::morvek2::native::campaign {
namespace {

using morvek_test::GuiHarness;
using morvek_test::randomizer_playback;

// Screen size for most tests here. The notes test picks its own sizes, since it measures where
// things land on the screen.
constexpr float kWidth = 1280, kHeight = 720;
// These are ImGui window names, and sweep and window look windows up by them, so they must match
// the names the controls open their windows with. ImGui does not draw what follows "##", but the
// name still identifies the window.
constexpr const char* kResultsArea = "##jp-results-controls";
constexpr const char* kDeathArea = "##jp-death-controls";

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Builds a results content around an otherwise default sheet. With nullopt no choice has been made
// and the buttons can be used; with a value a choice is already stored.
Content results_content(std::optional<uint8_t> stored) {
    results::Results sheet;
    sheet.pending = stored;
    return Content{content::Results{sheet}};
}

// Runs the same sheet under both confirm settings. The setting swaps Cross and Circle between the
// first and last label, while Start keeps its place in the middle: false gives "Enter / Cross"
// first and "Circle" last, true the reverse. Each label must be drawn and also belong to an
// enabled button.
TEST(Morvek2CampaignControls, TheResultsButtonsNameTheConfirmButtonFirstAndTheCancelButtonLast) {
    struct Case {
        bool circle_confirm;
        std::string first, third;
    };
    for (const Case& c : {Case{false, "Continue \u00b7 Enter / Cross", "Leave mission \u00b7 Circle"},
                          Case{true, "Continue \u00b7 Enter / Circle", "Leave mission \u00b7 Cross"}}) {
        SCOPED_TRACE(c.circle_confirm);
        GuiHarness gui(kWidth, kHeight);
        const Content results = results_content(std::nullopt);
        // Any action is dropped here, because this test only looks at the labels and the enabled
        // state.
        const auto body = [&] { (void)results.controls(*gui.context(), c.circle_confirm, false); };
        const std::string text = gui.text(body);
        EXPECT_TRUE(contains(text, c.first)) << text;
        EXPECT_TRUE(contains(text, "Retry mission \u00b7 Start")) << text;
        EXPECT_TRUE(contains(text, c.third)) << text;
        const GuiHarness::Sweep sweep = gui.sweep(kResultsArea, body);
        // The window is looked up after the sweep has run the body, since ImGui creates a window
        // on the first pass that opens it. The assert guards the dereferences below.
        const ImGuiWindow* area = gui.window(kResultsArea);
        ASSERT_TRUE(area);
        for (const std::string& label : {c.first, std::string("Retry mission \u00b7 Start"), c.third}) {
            // ImGui derives an item's ID from its window and its label, so a button whose wording
            // changed is not found here. Checking count before at makes a missing button fail with
            // its label printed.
            ASSERT_TRUE(sweep.count(GuiHarness::id(area, label.c_str()))) << label;
            EXPECT_TRUE(sweep.at(GuiHarness::id(area, label.c_str())).enabled) << label;
        }
    }
}

// A stored choice must not be replaced by a later click. The three buttons are still drawn, so the
// sweep finds them, but they are disabled and clicking them yields no action.
TEST(Morvek2CampaignControls, AStoredResultsChoiceDisablesTheButtons) {
    GuiHarness gui(kWidth, kHeight);
    const Content results = results_content(uint8_t(1));
    std::optional<Action> answered;
    // Only a pass that returns an action writes to answered. ImGui reports a button press on a
    // single pass, so plain assignment would let a later empty pass wipe out the answer.
    const auto body = [&] {
        if (auto a = results.controls(*gui.context(), false, false)) answered = a;
    };
    const GuiHarness::Sweep sweep = gui.sweep(kResultsArea, body);
    const ImGuiWindow* area = gui.window(kResultsArea);
    ASSERT_TRUE(area);
    const std::vector<std::string> labels = {"Continue \u00b7 Enter / Cross", "Retry mission \u00b7 Start",
                                             "Leave mission \u00b7 Circle"};
    for (const std::string& label : labels) {
        ASSERT_TRUE(sweep.count(GuiHarness::id(area, label.c_str()))) << label;
        const GuiHarness::Item item = sweep.at(GuiHarness::id(area, label.c_str()));
        EXPECT_FALSE(item.enabled) << label;
        gui.click(item.at, body);
    }
    // Checked once after all three clicks, as answered would still hold an action from any of
    // them.
    EXPECT_FALSE(answered);
}

TEST(Morvek2CampaignControls, TheResultsButtonsGiveTheirActions) {
    GuiHarness gui(kWidth, kHeight);
    const Content results = results_content(std::nullopt);
    std::optional<Action> answered;
    const auto body = [&] {
        if (auto a = results.controls(*gui.context(), true, false)) answered = a;
    };
    const GuiHarness::Sweep sweep = gui.sweep(kResultsArea, body);
    const ImGuiWindow* area = gui.window(kResultsArea);
    ASSERT_TRUE(area);
    // The number is the position of the expected alternative in the Action variant, so reordering
    // those alternatives changes what this table must say. Labels are those of the Circle-confirm
    // setting, matching the true passed to controls above.
    const std::vector<std::pair<std::string, size_t>> cases = {
        {"Continue \u00b7 Enter / Circle", 0}, {"Retry mission \u00b7 Start", 1}, {"Leave mission \u00b7 Cross", 2}};
    for (const auto& [label, index] : cases) {
        SCOPED_TRACE(label);
        // Without the reset, an action left from the previous button would satisfy the assert even
        // if this click gave nothing.
        answered.reset();
        gui.click(sweep.at(GuiHarness::id(area, label.c_str())).at, body);
        ASSERT_TRUE(answered);
        EXPECT_EQ(answered->index(), index);
    }
}

// The notes ("New personal best", "Unlocked item 2") stacked above the
// buttons reached up over the sheet's NEXT and LEAVE icons.
TEST(Morvek2CampaignControls, TheResultsNotesKeepOffTheSheetsIconsAndTheButtons) {
    // Two 16:9 screens of different size and one 4:3 screen, so the placement is checked both when
    // the scale changes and when the proportions do.
    for (const ImVec2 screen : {ImVec2(1280, 720), ImVec2(1024, 768), ImVec2(1920, 1080)}) {
        SCOPED_TRACE(testing::Message() << screen.x << " x " << screen.y);
        GuiHarness gui(screen.x, screen.y, GuiHarness::kProgramFonts);
        results::Results sheet;
        sheet.results.new_best = true;
        sheet.results.unlocked_item = 2;
        const Content results{content::Results{sheet}};
        const auto body = [&] { (void)results.controls(*gui.context(), false, false); };
        const GuiHarness::Sweep sweep = gui.sweep(kResultsArea, body);
        // ImGui rebuilds its draw lists on each pass. This extra pass makes the list read below
        // that of a plain frame after the sweep.
        gui.frame(body);
        const ImGuiWindow* area = gui.window(kResultsArea);
        ASSERT_TRUE(area);
        // The notes' background is recognised by its colour alone, black at the panels' frame
        // alpha, and the last matching quad is the one kept. The pointer refers into commands, so
        // that vector has to outlive it and the loops must go by reference.
        const GuiHarness::Quad* fill = nullptr;
        const std::vector<GuiHarness::Command> commands = GuiHarness::commands(*area->DrawList);
        for (const auto& command : commands)
            for (const auto& quad : command.quads)
                if (quad.color == IM_COL32(0, 0, 0, panels::kFrameAlpha)) fill = &quad;
        ASSERT_TRUE(fill);
        // Below the icons' row as the sheet is placed on this screen.
        const std::array<float, 4> canvas = presentation::canvas_rect({0, 0, screen.x, screen.y}, false);
        const auto& icons = presentation::results::kButtonIcons;
        // Screen pixels per canvas unit, from the height of the placed canvas. An edge at canvas
        // height y then lies at canvas[1] + y * scale on the screen; leaving out canvas[1] would
        // misplace it wherever the canvas does not start at the top.
        const float scale = (canvas[3] - canvas[1]) / float(presentation::kCanvasHeight);
        // Screen y grows downwards, so the top of the notes has to be at least as large as the
        // bottom edge of the icons. The next two checks keep the panel from leaving the screen at
        // the bottom or on the left.
        EXPECT_GE(fill->min.y, canvas[1] + float(icons.y + icons.size[1]) * scale);
        EXPECT_LE(fill->max.y, screen.y);
        EXPECT_GE(fill->min.x, 0.0f);
        // Before the buttons on their row, none of them under the notes.
        for (const char* label : {"Continue \u00b7 Enter / Cross", "Retry mission \u00b7 Start",
                                  "Leave mission \u00b7 Circle"}) {
            SCOPED_TRACE(label);
            ASSERT_TRUE(sweep.count(GuiHarness::id(area, label)));
            // This is the point where the sweep reports the button, not its full rectangle. It
            // must lie to the right of the notes and within their height, give or take one pixel
            // for rounding.
            const ImVec2 at = sweep.at(GuiHarness::id(area, label)).at;
            EXPECT_GT(at.x, fill->max.x);
            EXPECT_GE(at.y, fill->min.y - 1);
            EXPECT_LE(at.y, fill->max.y + 1);
        }
    }
}

// Both panels offer the same three buttons and differ in their title, which is also the ImGui
// window name used for the sweep. Retry and Back give the same Action positions, 1 and 2, as Retry
// and Leave on the results sheet; Mission selection gives 5.
TEST(Morvek2CampaignControls, TheEndPanelsOfferRetrySelectionAndBack) {
    struct Case {
        Content content;
        const char* title;
    };
    for (const Case& c : {Case{Content{content::MissionFailed{}}, "Mission failed"},
                          Case{Content{content::CampaignComplete{}}, "Campaign complete"}}) {
        SCOPED_TRACE(c.title);
        GuiHarness gui(kWidth, kHeight);
        std::optional<Action> answered;
        const auto body = [&] {
            if (auto a = c.content.controls(*gui.context(), false, false)) answered = a;
        };
        const std::string text = gui.text(body);
        for (const char* line : {"Retry mission \u00b7 Enter / Cross", "Mission selection", "Back \u00b7 Circle",
                                 "Esc: leave preview"})
            EXPECT_TRUE(contains(text, line)) << line << "\n" << text;
        const GuiHarness::Sweep sweep = gui.sweep(c.title, body);
        const ImGuiWindow* window = gui.window(c.title);
        ASSERT_TRUE(window);
        const std::vector<std::pair<std::string, size_t>> buttons = {
            {"Retry mission \u00b7 Enter / Cross", 1}, {"Mission selection", 5}, {"Back \u00b7 Circle", 2}};
        for (const auto& [label, index] : buttons) {
            SCOPED_TRACE(label);
            answered.reset();
            ASSERT_TRUE(sweep.count(GuiHarness::id(window, label.c_str())));
            gui.click(sweep.at(GuiHarness::id(window, label.c_str())).at, body);
            ASSERT_TRUE(answered);
            EXPECT_EQ(answered->index(), index);
        }
    }
}

// While something is playing, controls must neither draw text nor return an action. The second
// content is the gameplay of the randomizer playback, the others are default-constructed.
TEST(Morvek2CampaignControls, PlayingContentsHaveNoControls) {
    Playback p = randomizer_playback();
    const std::vector<Content> contents = {Content{content::TitleMovie{}}, p.content, Content{content::Introduction{}},
                                           Content{content::Movie{}}};
    for (const Content& c : contents) {
        SCOPED_TRACE(int(c.tag()));
        GuiHarness gui(kWidth, kHeight);
        std::optional<Action> answered;
        const std::string text = gui.text([&] { answered = c.controls(*gui.context(), false, false); });
        EXPECT_FALSE(answered);
        EXPECT_EQ(text, "");
    }
}

// The button needs a pending hold and controls that are not hidden. Of the three cases only
// pending without hidden shows it; pending with hidden draws nothing, although the hold is still
// there.
TEST(Morvek2CampaignControls, TheDeathButtonShowsOnlyDuringAHoldAndNotHidden) {
    struct Case {
        bool pending, hidden, shown;
    };
    for (const Case& c : {Case{false, false, false}, Case{true, true, false}, Case{true, false, true}}) {
        SCOPED_TRACE(std::to_string(c.pending) + std::to_string(c.hidden));
        Playback p = randomizer_playback();
        // A hold counts as running as soon as pending has a value.
        if (c.pending)
            p.hold.pending = death::Pending{.run = p.run,
                                            .destination = morvek_core::morvek2::campaign::destination::MissionFailed{}};
        GuiHarness gui(kWidth, kHeight);
        // Unlike a content's controls, death_controls returns nothing here: a click puts its
        // action into the playback's own action field, which is why the checks below read
        // p.action.
        const auto body = [&] { p.death_controls(*gui.context(), c.hidden); };
        const std::string text = gui.text(body);
        EXPECT_EQ(contains(text, "Continue \u00b7 Enter / Confirm / Start"), c.shown) << text;
        if (!c.shown) {
            EXPECT_FALSE(p.action);
            continue;
        }
        const GuiHarness::Sweep sweep = gui.sweep(kDeathArea, body);
        // With exactly one item in the area, the first entry of the sweep must be the button, so
        // no label is needed to find it.
        ASSERT_EQ(sweep.size(), 1u);
        gui.click(sweep.begin()->second.at, body);
        ASSERT_TRUE(p.action);
        EXPECT_TRUE(std::holds_alternative<action::Continue>(*p.action));
    }
}

// The inspection window's text for one content, the window open.
std::string window_text(const Content& content, const Run& run) {
    GuiHarness gui(kWidth, kHeight);
    bool open = true, paused = false;
    // The empty message together with hidden set to true keeps the status overlay away, so the
    // text returned comes from the window alone.
    return gui.text([&] { content.inspect(*gui.context(), run, open, paused, "", {}, true); });
}

// Each content is checked for lines it must show and for lines that belong to others. In this
// table the mission line goes with the title movie and the failure panel, and the skip hint with
// the movie and the introduction; gameplay shows neither of them.
TEST(Morvek2CampaignInspection, EachContentShowsItsOwnLines) {
    const Playback p = randomizer_playback();
    // The sequence is read from the run instead of being written out, while the mission number is
    // expected to be 0 for this playback.
    const std::string mission = "Mission 0 \u00b7 sequence " + std::to_string(p.run.sequence);
    const std::string hint = "Start / Circle: skip \u00b7 Start + Select: leave preview";
    struct Case {
        std::string name;
        Content content;
        std::vector<std::string> shown, hidden;
    };
    const std::vector<Case> cases = {
        {"title movie", Content{content::TitleMovie{}}, {mission}, {"Movie frame", hint}},
        {"movie", Content{content::Movie{}}, {"Movie frame 0 \u00b7 disc audio absent", hint}, {mission}},
        {"introduction", Content{content::Introduction{}}, {"Chapter introduction \u00b7 ", " \u00b7 narration tick 0", hint},
         {mission}},
        {"mission failed", Content{content::MissionFailed{}}, {mission}, {hint}},
        {"gameplay", p.content, {"Objective: ", "Player position: ", "; water: ", "Unconnected events observed: "},
         {mission, hint}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = window_text(c.content, p.run);
        EXPECT_TRUE(contains(text, "Modern lighting and some effects are still being connected.")) << text;
        EXPECT_TRUE(contains(text, "Pause simulation")) << text;
        for (const std::string& line : c.shown) EXPECT_TRUE(contains(text, line)) << line << "\n" << text;
        for (const std::string& line : c.hidden) EXPECT_FALSE(contains(text, line)) << line << "\n" << text;
    }
}

// Kinds print as two lowercase hexadecimal digits and actions as three, padded with zeros: 0x2A
// gives 2a, 0x05 gives 05, 0x1F0 gives 1f0 and 0x003 gives 003. Health stays decimal, so 37 prints
// as 37.
TEST(Morvek2CampaignInspection, ActorLinesPrintKindAndActionInHexadecimal) {
    Playback p = randomizer_playback();
    // A reference into the playback's own content, so the edits below reach the world that the
    // window prints.
    auto& world = std::get<content::Gameplay>(p.content.value).session.world;
    ASSERT_GE(world.agents.size(), 2u);
    auto& guard = world.agents[1].actor;
    guard.kind = 0x2A;
    guard.motion.action = 0x1F0;
    guard.health = 37;
    // The hidden flag is what the window turns into "active false". Actor 0 has it cleared
    // explicitly, so its line does not depend on how the world was generated.
    guard.flags |= morvek_core::morvek2::actor::kHidden;
    world.agents[0].actor.kind = 0x05;
    world.agents[0].actor.motion.action = 0x003;
    world.agents[0].actor.flags &= ~morvek_core::morvek2::actor::kHidden;
    const std::string text = window_text(p.content, p.run);
    EXPECT_TRUE(contains(text, "1: kind 2a \u00b7 ")) << text;
    EXPECT_TRUE(contains(text, " \u00b7 HP 37 \u00b7 action 1f0 \u00b7 voice ")) << text;
    EXPECT_TRUE(contains(text, "0: kind 05 \u00b7 ")) << text;
    EXPECT_TRUE(contains(text, " \u00b7 action 003 \u00b7 ")) << text;
    // Cutting the text where each actor's line begins ties the active value to the right actor. A
    // search through the whole text would also succeed with the two values swapped.
    const size_t first = text.find("0: kind 05");
    const size_t second = text.find("1: kind 2a");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    EXPECT_TRUE(contains(text.substr(first, second - first), "active true")) << text;
    EXPECT_TRUE(contains(text.substr(second), "active false")) << text;
}

// The overlay shows for any message, even when hidden; without a message it needs an open or
// paused inspection that is not hidden. So an open, paused, hidden case shows nothing, while
// "Saved" with everything else off but hidden still shows. The window itself follows only the open
// flag.
TEST(Morvek2CampaignInspection, TheStatusOverlayShowsForAMessageOrAnOpenOrPausedInspection) {
    struct Case {
        std::string message;
        bool hidden, open, paused, shown;
    };
    const std::vector<Case> cases = {
        {"", false, false, false, false}, {"", false, true, false, true},   {"", false, false, true, true},
        {"", true, true, true, false},    {"Saved", true, false, false, true},
    };
    const Playback p = randomizer_playback();
    // This readout line marks the overlay: finding its text means the overlay was drawn.
    const std::vector<panels::Line> readout = {panels::Line("JP sequence 4")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message + std::to_string(c.hidden) + std::to_string(c.open) + std::to_string(c.paused));
        GuiHarness gui(kWidth, kHeight);
        bool open = c.open, paused = c.paused;
        const auto body = [&] { p.content.inspect(*gui.context(), p.run, open, paused, c.message, readout, c.hidden); };
        gui.frame(body);  // new windows take their place first
        const std::string text = gui.text(body);
        EXPECT_EQ(contains(text, "JP sequence 4"), c.shown) << text;
        const ImGuiWindow* window = gui.window(inspect::kWindowTitle);
        // The lookup may give null when the window was not opened, so the pointer is tested before
        // Active.
        EXPECT_EQ(window && window->Active, c.open);
    }
}

TEST(Morvek2CampaignInspection, ThePauseSwitchAndTheWindowsFlagAreTheHosts) {
    const Playback p = randomizer_playback();
    GuiHarness gui(kWidth, kHeight);
    // Both flags live in the caller and inspect works on them by reference. The click on the
    // switch therefore has to change this very paused variable, with no action or return value in
    // between.
    bool open = true, paused = false;
    const auto body = [&] { p.content.inspect(*gui.context(), p.run, open, paused, "", {}, false); };
    const GuiHarness::Sweep sweep = gui.sweep(inspect::kWindowTitle, body);
    const ImGuiWindow* window = gui.window(inspect::kWindowTitle);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->Size.x, inspect::kWindowWidth);
    EXPECT_EQ(window->Size.y, inspect::kWindowHeight);
    ASSERT_TRUE(sweep.count(GuiHarness::id(window, "Pause simulation")));
    gui.click(sweep.at(GuiHarness::id(window, "Pause simulation")).at, body);
    EXPECT_TRUE(paused);
}

}  // namespace
}  // namespace morvek_pc::morvek2::native::campaign
