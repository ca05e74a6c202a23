// The main game's text screens built from a campaign on the kit's game: the
// screen chosen, every line's place, colour and text through the program
// font's list, and the game-font panel without one.
#include "pc/ui/ui.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pc/campaign/campaign.h"
#include "pc/fonts/paint.h"
#include "pc/visuals/effects/presented.h"
#include "tests/support/gui_harness.h"
#include "tests/support/kit_font.h"
#include "tests/support/mission_kit.h"

namespace {

namespace campaign = morvek_pc::campaign;
namespace fonts = morvek_pc::fonts;
namespace ui = morvek_pc::ui;
using morvek_pc::render_effects::Geometry;

// Puts a copy of one shared campaign into a chosen state, runs ui::build on it and compares the
// resulting lines of text with literal expectations. Screens::on picks the screen and mission,
// lines turns the font list into Shown values and checks size and width on the way, and texts
// keeps just the strings where place and colour don't matter. The base campaign is made once for
// the suite, so a test changes its own copy. The later tests call ui::build directly, to count
// vertices and to paint the list in a headless GUI.
const std::array<uint8_t, 4> kTitle = fonts::color(1.0f, 0.8f, 0.4f);
const std::array<uint8_t, 4> kBody = fonts::color(1.0f, 1.0f, 1.0f);
const std::array<uint8_t, 4> kHint = fonts::color(0.55f, 0.6f, 0.65f);

// A title's x is its centre.
struct Shown {
    // Units from the middle of the frame, y growing downward. The paint test below adds 160 and
    // 120 to get points from the top left of a 320 by 240 frame.
    float x, y;
    std::string text;
    std::array<uint8_t, 4> color;
    // The default lets a left-aligned line be written with four values; centred titles pass true.
    bool centred = false;
    // Floats are compared exactly, which works here because the places expected are whole numbers.
    bool operator==(const Shown&) const = default;
};
// gtest finds this by argument-dependent lookup, so it has to stay in Shown's namespace. Colour
// and centring are not printed: a mismatch in those alone shows two lines that look the same.
void PrintTo(const Shown& s, std::ostream* os) { *os << "(" << s.x << ", " << s.y << ") \"" << s.text << "\""; }

class Screens : public ::testing::Test {
protected:
    // gtest calls this once before the first test of the suite, so the kit's game is fetched here
    // and not again for each test.
    static void SetUpTestSuite() {
        base_ = new campaign::Campaign();
        base_->game = morvek_test::MissionKit::shared();
    }
    static void TearDownTestSuite() { delete base_; }

    // A campaign on mission `mission` in `screen`.
    static campaign::Campaign on(campaign::Screen screen, uint64_t mission = 3) {
        // A copy: setting the screen, the mission or `randomized` on the result leaves base_ as it
        // was for the next test.
        campaign::Campaign c = *base_;
        c.screen = std::move(screen);
        c.options.mission = mission;
        return c;
    }
    // The lines as the program font gets them, each raised 3 units back to
    // its line; the size, width and alignment checked on the way.
    static std::vector<Shown> lines(const campaign::Campaign& c, bool paused = false, bool circle = false,
                                    std::optional<std::string_view> stop = std::nullopt) {
        // Passing a list sends the text there instead of into the geometry, so `out` is filled and
        // then dropped.
        Geometry out;
        std::vector<fonts::Text> texts;
        ui::build(out, c, paused, circle, stop, &texts);
        std::vector<Shown> shown;
        for (const fonts::Text& t : texts) {
            EXPECT_EQ(t.size, 12.0f) << t.text;
            // A left-aligned line may run as far as x = 160: from -140 it gets 300 units, from
            // -130 it gets 290, and a value at 92 gets 300 - 232 = 68. A centred title gets the
            // full 300.
            EXPECT_EQ(t.max_width, t.centred ? 300.0f : 300.0f - (t.x + 140.0f)) << t.text;
            // A line expected at -102 reaches the font at -105; adding the 3 back lets the tests
            // state the line's own place.
            shown.push_back({t.x, t.y + 3.0f, t.text, t.color, t.centred});
        }
        return shown;
    }
    static std::vector<std::string> texts(const std::vector<Shown>& shown) {
        std::vector<std::string> out;
        for (const Shown& s : shown) out.push_back(s.text);
        return out;
    }
    static campaign::Report report() {
        campaign::Report r;
        // The first five are the rows of the results screen in order, and they add up: 40 + 10 -
        // 30 + 300 = 320.
        r.breakdown = {40, 10, -30, 300, 320, 3};
        // At 30 updates a second, 1830 updates are 61 seconds, shown as 1:01.
        r.result.clock = 1830;
        // The stored best has its own counts and is scored separately, so its total, 460, differs
        // from this run's 320.
        r.stored.enemies = 2;
        r.stored.criticals = 3;  // 60 + the undetected 400
        return r;
    }

    // Filled in SetUpTestSuite rather than by an initialiser, so the kit isn't asked for its game
    // during static initialisation.
    static inline campaign::Campaign* base_ = nullptr;
};

TEST_F(Screens, TheResultsScreen) {
    campaign::Report r = report();
    // Adds " (new)" after the best score; the next test leaves it unset and expects no suffix.
    r.replaced = true;
    // Counted from 0: place 2 is shown as "#3".
    r.placement = 2;
    const int16_t best = r.stored.score(base_->game.assets.stage.index).total;
    // Checked first, so that a change in the scoring rules fails here and not as a puzzling
    // difference in the "Best 460" text.
    ASSERT_EQ(best, 460);
    EXPECT_THAT(lines(on(campaign::screen::Results{r})),
                testing::ElementsAre(Shown{-140, -102, "MISSION COMPLETE", kTitle},
                                     Shown{-140, -80, "Master Ninja", kTitle},
                                     Shown{-140, -55, "Stealth kills", kBody}, Shown{92, -55, "40", kBody},
                                     Shown{-140, -37, "Other kills", kBody}, Shown{92, -37, "10", kBody},
                                     Shown{-140, -19, "Civilian penalty", kBody}, Shown{92, -19, "-30", kBody},
                                     Shown{-140, -1, "Undetected bonus", kBody}, Shown{92, -1, "300", kBody},
                                     Shown{-140, 17, "Total score", kBody}, Shown{92, 17, "320", kBody},
                                     Shown{-140, 40, "Time 1:01   Best 460 (new)", kBody},
                                     Shown{-140, 59, "Training record: #3", kTitle},
                                     Shown{-140, 88, "Enter/South: next  R/West: retry", kHint},
                                     Shown{-140, 104, "Esc/East: menu  Progress saved", kHint}));
}

TEST_F(Screens, ResultHintsByRunAndButtons) {
    struct Case {
        const char* name;
        uint64_t mission;
        bool randomized;
        bool circle;
        std::string first, second;
    };
    // The circle flag swaps South and East in the hints and leaves the keys and West alone.
    // Mission 0 selects the training wording, and a randomized run overrides that again although
    // its mission is also 0.
    const Case cases[] = {
        {"mission", 4, false, false, "Enter/South: next  R/West: retry", "Esc/East: menu  Progress saved"},
        {"mission, circle", 4, false, true, "Enter/East: next  R/West: retry", "Esc/South: menu  Progress saved"},
        {"training", 0, false, false, "Enter/South: train  Esc/East: menu", "Esc/East: menu  Progress saved"},
        {"training, circle", 0, false, true, "Enter/East: train  Esc/South: menu", "Esc/South: menu  Progress saved"},
        {"randomizer", 0, true, false, "Enter/South: next roll  R/West: retry", "Esc: randomizer  Campaign unchanged"},
    };
    for (const Case& c : cases) {
        campaign::Campaign shown = on(campaign::screen::Results{report()}, c.mission);
        // A default roll is enough: its presence, not its contents, selects the randomizer's
        // hints.
        if (c.randomized) shown.randomized.emplace();
        const auto all = texts(lines(shown, false, c.circle));
        // The unsigned size() - 2 below would wrap round on a shorter list.
        ASSERT_GE(all.size(), 2u) << c.name;
        EXPECT_EQ(all[all.size() - 2], c.first) << c.name;
        EXPECT_EQ(all.back(), c.second) << c.name;
        // No new best and no training place: neither suffix nor record line.
        EXPECT_EQ(all[12], "Time 1:01   Best 460") << c.name;
        // Two headings, five rows of label and value, the time and two hints make 15; the training
        // record would be the sixteenth.
        EXPECT_EQ(all.size(), 15u) << c.name;
    }
}

TEST_F(Screens, FailedCompleteAndOtherStates) {
    EXPECT_THAT(lines(on(campaign::screen::GameOver{}, 2)),
                testing::ElementsAre(Shown{0, -40, "MISSION FAILED", kTitle, true},
                                     Shown{-140, 4, "Enter/South: retry  Esc/East: menu", kBody},
                                     Shown{-130, 32, "Carried items were lost.", kHint}));
    EXPECT_EQ(texts(lines(on(campaign::screen::GameOver{}, 0), false, true))[1],
              "Enter/East: retry  Esc/South: menu");
    // The third line follows the kind of run: lost items on a mission, reset equipment in training
    // and, below, the repeat of a roll, which wins over the mission number.
    EXPECT_EQ(texts(lines(on(campaign::screen::GameOver{}, 0)))[2], "Training equipment resets.");
    campaign::Campaign roll = on(campaign::screen::GameOver{}, 2);
    roll.randomized.emplace();
    EXPECT_EQ(texts(lines(roll))[2], "Retry repeats this exact roll.");

    EXPECT_THAT(lines(on(campaign::screen::Complete{}), false, true),
                testing::ElementsAre(Shown{0, -50, "CAMPAIGN COMPLETE", kTitle, true},
                                     Shown{-130, -10, "All ten missions completed.", kBody},
                                     Shown{-130, 14, "Ending movie unavailable.", kHint},
                                     Shown{-130, 60, "Enter/East: return to launcher", kBody}));
    // These screens get no text from ui::build, not even Ending, which carries a report like
    // Results does.
    for (const campaign::Screen& s :
         {campaign::Screen(campaign::screen::Frontend{}), campaign::Screen(campaign::screen::Launcher{}),
          campaign::Screen(campaign::screen::Inventory{}), campaign::Screen(campaign::screen::DeathHold{}),
          campaign::Screen(campaign::screen::Ending{report()})})
        EXPECT_TRUE(lines(on(s)).empty()) << campaign::report_name(s);
}

TEST_F(Screens, PauseOverEveryStateAndTheStopOverThePause) {
    const std::vector<Shown> pause = {Shown{0, -20, "Paused", kTitle, true},
                                      Shown{-140, 12, "P/Start/South: resume", kBody},
                                      Shown{-140, 32, "Esc/East: abandon attempt", kHint},
                                      Shown{-140, 52, "Returns to the item shop", kHint}};
    // The whole list is compared, so the pause has to replace the text of the screen beneath
    // rather than be added to it.
    for (const campaign::Screen& s :
         {campaign::Screen(campaign::screen::Playing{}), campaign::Screen(campaign::screen::Results{report()}),
          campaign::Screen(campaign::screen::GameOver{}), campaign::Screen(campaign::screen::Launcher{})})
        EXPECT_EQ(lines(on(s), true), pause) << campaign::report_name(s);
    campaign::Campaign roll = on(campaign::screen::Playing{});
    roll.randomized.emplace();
    EXPECT_THAT(texts(lines(roll, true, true)),
                testing::ElementsAre("Paused", "P/Start/East: resume", "Esc/South: abandon attempt",
                                     "Opens randomizer controls"));

    // Paused, on the results screen and stopped all at once: the stop message wins, and no line of
    // the other two remains.
    EXPECT_THAT(lines(on(campaign::screen::Results{report()}), true, true, "Out of memory"),
                testing::ElementsAre(Shown{-140, -90, "Gameplay stopped", kTitle},
                                     Shown{-140, -60, "Out of memory", kBody},
                                     Shown{-140, 92, "F5/West: retry  Esc/South: item shop", kHint}));
}

TEST_F(Screens, TheStopMessageInPiecesOfFortyTwoBytes) {
    const campaign::Campaign c = on(campaign::screen::Playing{});
    // 100 bytes split into 42, 42 and 16; with the heading and the hint that makes five lines. The
    // pieces stand 16 units apart, from -60 down.
    const std::string hundred(100, 'a');
    const auto shown = lines(c, false, false, hundred);
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[1], (Shown{-140, -60, std::string(42, 'a'), kBody}));
    EXPECT_EQ(shown[2], (Shown{-140, -44, std::string(42, 'a'), kBody}));
    EXPECT_EQ(shown[3], (Shown{-140, -28, std::string(16, 'a'), kBody}));
    // 400 bytes would need ten pieces, but the message ends after eight, the last at -60 + 112 =
    // 52. This keeps it clear of the hint at 92.
    const auto long_one = lines(c, false, false, std::string(400, 'b'));
    ASSERT_EQ(long_one.size(), 10u);
    EXPECT_EQ(long_one[8].y, -60.0f + 16 * 7);
    EXPECT_EQ(long_one[8].text, std::string(42, 'b'));
    // "é" across the cut: a replacement character at both ends.
    const std::string split = std::string(41, 'c') + "\u00e9" + "d";
    const auto cut = texts(lines(c, false, false, split));
    // The letter's two bytes are numbers 42 and 43 of the message, so each piece holds half of it.
    // Neither half is valid UTF-8 alone, and each becomes U+FFFD.
    EXPECT_EQ(cut[1], std::string(41, 'c') + "\uFFFD");
    EXPECT_EQ(cut[2], "\uFFFDd");
    // An exact 42 bytes is one piece.
    EXPECT_EQ(lines(c, false, false, std::string(42, 'e')).size(), 3u);
}

// The kit's game font drawn where the screens put their lines: every line's
// ink stays inside the 320 units of a 4:3 frame (and so of a wider one).
TEST_F(Screens, EveryLineInTheKitFontFitsAFourByThreeFrame) {
    const morvek_test::KitFont font = morvek_test::kit_font();
    campaign::Report placed = report();
    // Place 0 brings in the training record line, so its width is measured too.
    placed.placement = 0;
    campaign::Campaign roll = on(campaign::screen::Results{report()});
    roll.randomized.emplace();
    campaign::Campaign failed_roll = on(campaign::screen::GameOver{}, 2);
    failed_roll.randomized.emplace();
    campaign::Campaign paused_roll = on(campaign::screen::Playing{});
    paused_roll.randomized.emplace();
    struct Case {
        const char* name;
        campaign::Campaign campaign;
        bool paused, circle;
        std::optional<std::string_view> stop;
    };
    // One case for each set of texts, with both button layouts among them. The stop message is 80
    // bytes long and so is measured as two pieces, 42 and 38.
    const Case cases[] = {
        {"results", on(campaign::screen::Results{placed}, 0), false, false, {}},
        {"results, circle", on(campaign::screen::Results{report()}, 4), false, true, {}},
        {"results of a roll", roll, false, false, {}},
        {"failed", on(campaign::screen::GameOver{}, 2), false, false, {}},
        {"failed training, circle", on(campaign::screen::GameOver{}, 0), false, true, {}},
        {"failed roll", failed_roll, false, false, {}},
        {"complete", on(campaign::screen::Complete{}), false, true, {}},
        {"pause", on(campaign::screen::Playing{}), true, false, {}},
        {"pause of a roll, circle", paused_roll, true, true, {}},
        {"stopped", on(campaign::screen::Playing{}), false, true,
         "Unsupported action: the guard's throw reads an unknown motion (kind 12, clip 40)"},
    };
    for (const Case& c : cases) {
        const std::vector<Shown> shown = lines(c.campaign, c.paused, c.circle, c.stop);
        // With no lines the loop below would pass without measuring anything.
        ASSERT_FALSE(shown.empty()) << c.name;
        for (const Shown& line : shown) {
            // Each byte advances by its width; the last one ends at its ink.
            float advance = 0;
            for (const char ch : line.text) advance += float(font.widths[size_t(uint8_t(ch) - 32)]);
            // A centred line starts half its advance to the left, cut to a whole unit: an advance
            // of 101 starts 50 units before the centre.
            const float left = line.centred ? line.x - float(int(advance) / 2) : line.x;
            const char last = line.text.back();
            // The gap after the last glyph is not ink. If that glyph advances 8 units and its ink
            // is 6 wide, the line ends 2 units before the sum of the advances.
            const float right =
                left + advance - float(font.widths[size_t(uint8_t(last) - 32)] - morvek_test::kit_glyph(last).width);
            EXPECT_GE(left, -160.0f) << c.name << ": " << line.text;
            EXPECT_LE(right, 160.0f) << c.name << ": " << line.text;
        }
    }
}

TEST(ScreenTime, MinutesAndTwoDigitSeconds) {
    // 30 updates make a second and the rest is dropped: 59 updates are still 0:01. Minutes run on
    // past an hour, so 108000 updates read 60:00.
    const std::pair<int32_t, const char*> cases[] = {
        {0, "0:00"}, {59, "0:01"}, {1799, "0:59"}, {1830, "1:01"}, {107970, "59:59"}, {108000, "60:00"}};
    for (const auto& [updates, text] : cases) EXPECT_EQ(ui::time(updates), text) << updates;
}

TEST_F(Screens, OutputsOfTheTwoFonts) {
    const campaign::Campaign c = on(campaign::screen::GameOver{}, 2);
    // The game's font: the backdrop and one glyph quad per byte.
    Geometry drawn;
    // A null list selects the game's font, whose glyphs go into the geometry.
    ui::build(drawn, c, false, false, std::nullopt, nullptr);
    size_t bytes = 0;
    for (const char* t : {"MISSION FAILED", "Enter/South: retry  Esc/East: menu", "Carried items were lost."})
        bytes += std::strlen(t);
    // Six vertices, two triangles, for each quad. The three texts hold 14 + 34 + 24 = 72 bytes,
    // spaces included, so 6 + 432 = 438 vertices.
    EXPECT_EQ(drawn.vertices.size(), 6 + 6 * bytes);
    // The program font: the backdrop alone in the geometry, after what the
    // output already held.
    Geometry backdrop;
    std::vector<fonts::Text> texts;
    ui::build(backdrop, c, false, false, std::nullopt, &texts);
    EXPECT_EQ(backdrop.vertices.size(), 6u);
    EXPECT_EQ(texts.size(), 3u);
    // A second build into the same outputs has to append, doubling both counts, and not clear what
    // is there.
    ui::build(backdrop, c, false, false, std::nullopt, &texts);
    EXPECT_EQ(backdrop.vertices.size(), 12u);
    EXPECT_EQ(texts.size(), 6u);
    // Playing: the presented frame, no text.
    Geometry played;
    std::vector<fonts::Text> none;
    ui::build(played, on(campaign::screen::Playing{}), false, false, std::nullopt, &none);
    EXPECT_TRUE(none.empty());
    // `c` is on another screen, but both campaigns hold the game copied from base_, so the two
    // builds have the same input.
    EXPECT_EQ(played.vertices, morvek_pc::render_effects::build(c.game).vertices);
}

TEST_F(Screens, ProgramFontRunsFitTheirWidths) {
    campaign::Report r = report();
    r.placement = 0;
    std::vector<fonts::Text> texts;
    Geometry out;
    ui::build(out, on(campaign::screen::Results{r}), false, false, std::nullopt, &texts);
    morvek_test::GuiHarness gui(640, 480, morvek_test::GuiHarness::kProgramFonts);
    // The frame is 320 by 240 points, so a unit is a point and the widths can be compared without
    // scaling.
    gui.frame([&] { fonts::paint(*gui.context(), fonts::Rect{0, 0, 320, 240}, texts); });
    // At one unit per point, each run's glyphs (shadow and face) stay
    // inside its line's width from its left edge.
    const auto commands = gui.background();
    std::vector<morvek_test::GuiHarness::Quad> quads;
    for (const auto& command : commands) quads.insert(quads.end(), command.quads.begin(), command.quads.end());
    ASSERT_FALSE(quads.empty());
    for (const morvek_test::GuiHarness::Quad& q : quads) {
        const fonts::Text* owner = nullptr;
        // A label at -140 and its value at 92 share a row. Of the lines that start at or before
        // the quad, the one furthest right is its owner, so a value's glyphs are held to the
        // value's width and not the label's.
        for (const fonts::Text& t : texts)
            if (q.min.y >= t.y + 120.0f - 1.0f && q.max.y <= t.y + 120.0f + 16.0f &&
                q.min.x >= t.x + 160.0f - 1.0f && (!owner || t.x > owner->x))
                owner = &t;
        // Stops here when a quad lies in no line's band, since owner is dereferenced next.
        ASSERT_TRUE(owner) << q.min.x << ", " << q.min.y;
        EXPECT_LE(q.max.x, owner->x + 160.0f + owner->max_width + 1.0f) << owner->text;
    }
}

}  // namespace
