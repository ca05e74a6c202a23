/*
 * Drives two per-frame state machines, Introduction and Prologue, with scripted pad words and
 * compares the state they leave with hand-worked sequences. An Introduction goes from Title to
 * Narration or straight to Finished; a Prologue runs until its done flag is set. Both keep the
 * previous pad word, so the result of a step depends on the steps before it, and frame numbers
 * here are zero-based step indices. Small helpers build the expected fade ramps and run a title to
 * its end. The last test takes half-run states through the binary and JSON codecs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "assets/codec.h"
#include "assets/codec_json.h"
#include "assets/json_read.h"
#include "core/morvek2/introduction.h"
#include "tests/support/codec_checks.h"

namespace morvek_core::morvek2::introduction {
namespace {

namespace codec = morvek_assets::codec;

constexpr uint16_t kStart = 0x0008;
constexpr uint16_t kCircle = 0x2000;
constexpr uint16_t kSquare = 0x8000;
using Lines = std::vector<Line>;

// The title card stepped with `pads`, then with no buttons until it ends:
// the fade level of each frame.
struct TitleRun {
    std::vector<int16_t> levels;
    Introduction last;
};

// The copy of the introduction is stepped, so the caller's stays as it was. The limit of 2000
// frames stops a title that never leaves its phase from hanging the test; the longest run here
// takes 356 frames, 100 down to 0 and then up to 255.
TitleRun run_title(Introduction intro, const std::vector<uint16_t>& pads) {
    TitleRun run;
    for (size_t i = 0; intro.phase == Phase::Title && i < 2000; ++i) {
        intro.step(i < pads.size() ? pads[i] : 0, false);
        EXPECT_TRUE(intro.title_visible);
        EXPECT_TRUE(intro.lines.empty());
        run.levels.push_back(intro.fade_level);
    }
    run.last = intro;
    return run;
}

// Both ends are included when the step divides the span: counting(8, 260, 4) gives 8, 12 and so on
// to 260. The sign of the step picks the direction, so a falling ramp needs a negative one, and a
// step of 0 must not be passed.
std::vector<int16_t> counting(int16_t from, int16_t to, int16_t by = 1) {
    std::vector<int16_t> v;
    for (int16_t x = from; by > 0 ? x <= to : x >= to; x = static_cast<int16_t>(x + by)) v.push_back(x);
    return v;
}

std::vector<int16_t> joined(std::vector<int16_t> a, const std::vector<int16_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(Morvek2Introduction, TheTitleCardFadesInAndOutThenTheNarrationBegins) {
    const TitleRun run = run_title(Introduction::make(3, 12, true), {});
    // The level is the distance of a falling counter from zero: 3, 2, 1, 0 while fading in, then 1
    // to 255 as the counter runs on to -255. Zero appears once, which is why the second ramp
    // starts at 1.
    EXPECT_EQ(run.levels, joined(counting(3, 0, -1), counting(1, 255)));
    // The first argument is the title's counter, which ends one past the last level shown, at
    // -256. The 12 is the narration's own fade and is untouched by the title.
    Introduction expected = Introduction::make(-256, 12, true);
    expected.phase = Phase::Narration;
    expected.title_visible = true;
    expected.fade_level = 255;
    EXPECT_EQ(run.last, expected);  // no narration frame counted yet

    // With the last argument false the card fades exactly the same way, but Finished follows it in
    // place of Narration.
    const TitleRun silent = run_title(Introduction::make(3, 12, false), {});
    EXPECT_EQ(silent.levels, run.levels);
    EXPECT_EQ(silent.last.phase, Phase::Finished);
}

struct InterruptCase {
    const char* what;
    std::vector<uint16_t> pads;
    bool interrupted;
    bool skipped;
    std::vector<int16_t> levels;
    Phase after;
};

// An interrupt turns the fade round at the level of that frame. With Circle on the tenth frame,
// nine frames show 100 to 92, the tenth still shows 91, and the next shows 92. Start and Circle
// need a fresh press, which a held Square prevents; Select and Start together work even after
// another button.
TEST(Morvek2Introduction, AnInterruptedTitleFadesOutFromWhereItStoodAndNeverNarrates) {
    const std::vector<uint16_t> tenth_circle = {0, 0, 0, 0, 0, 0, 0, 0, 0, kCircle};
    const std::vector<InterruptCase> cases = {
        {"Circle", tenth_circle, true, false, joined(counting(100, 92, -1), counting(91, 255)), Phase::Finished},
        {"Start held on", {kStart, kStart, kStart}, true, false, counting(100, 255), Phase::Finished},
        {"Select and Start skip", {0, 0, kSkipPad}, true, true, joined({100, 99}, counting(98, 255)),
         Phase::Finished},
        {"Select and Start after another button still skip", {kSquare, kSkipPad}, true, true,
         joined({100, 99}, counting(100, 255)),
         Phase::Finished},
        {"a Circle on a held button is no fresh confirm", {kSquare, kSquare | kCircle}, false, false,
         joined(counting(100, 0, -1), counting(1, 255)), Phase::Narration},
        {"Cross does not interrupt", {0x4000}, false, false, joined(counting(100, 0, -1), counting(1, 255)),
         Phase::Narration},
    };
    for (const InterruptCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TitleRun run = run_title(Introduction::make(100, 0, true), c.pads);
        EXPECT_EQ(run.levels, c.levels);
        EXPECT_EQ(run.last.interrupted, c.interrupted);
        EXPECT_EQ(run.last.skipped, c.skipped);
        EXPECT_EQ(run.last.phase, c.after);
    }
    // Once the card fades out on its own, a confirm changes nothing.
    std::vector<uint16_t> late(150, 0);
    // Frame 150 is well into the fade-out, which began after level 0 on frame 100, so this press
    // comes too late to count.
    late.push_back(kCircle);
    const TitleRun run = run_title(Introduction::make(100, 0, true), late);
    EXPECT_FALSE(run.last.interrupted);
    EXPECT_EQ(run.last.phase, Phase::Narration);
}

// Starts directly in the narration, with the counter where a finished title leaves it. A fade of 0
// means there is no fade-in to wait for.
Introduction narrating(int16_t fade = 0) {
    Introduction intro = Introduction::make(-256, fade, true);
    intro.phase = Phase::Narration;
    return intro;
}

TEST(Morvek2Introduction, NarrationLinesStartEveryFortyFramesAndScrollForThreeHundredTwentyCounts) {
    Introduction intro = narrating();
    std::vector<Lines> seen;
    for (int i = 0; i < 1100; ++i) {
        intro.step(0, false);
        EXPECT_FALSE(intro.title_visible);
        seen.push_back(intro.lines);
    }
    EXPECT_TRUE(seen[39].empty());
    EXPECT_EQ(seen[40], (Lines{{0, -159, 4}}));
    EXPECT_EQ(seen[41], (Lines{{0, -158, 8}}));
    EXPECT_EQ(seen[199], (Lines{{0, 0, 128}, {1, -40, 128}, {2, -80, 128}, {3, -120, 128}}));
    EXPECT_EQ(seen[359].front(), (Line{0, 160, 0}));
    EXPECT_EQ(seen[360].front().line, 1u);
    EXPECT_EQ(seen[640].back(), (Line{15, -159, 4}));
    // The last line, 15, begins on frame 640 and has its final offset 319 frames later.
    EXPECT_EQ(seen[959], (Lines{{15, 160, 0}}));
    for (size_t f = 960; f < seen.size(); ++f) EXPECT_TRUE(seen[f].empty()) << f;
    // Counters return to zero once their lines have passed, while the frame count goes on and the
    // phase stays Narration: running out of lines does not end it.
    EXPECT_EQ(intro.counters, (std::array<int16_t, kNarrationLines>{}));
    EXPECT_EQ(intro.frames, 1100);
    EXPECT_EQ(intro.phase, Phase::Narration);
}

// A narration screen's fade levels for a pad script, until it finishes.
struct FadeCase {
    const char* what;
    int16_t fade;
    std::vector<uint16_t> pads;
    std::vector<bool> done;
    std::vector<int16_t> levels;
    bool skipped;
};

TEST(Morvek2Introduction, NarrationFadesInThenOutAndFinishes) {
    // A fade-out moves by 4 a frame, but its first frame is already 8 above the level it started
    // from, so 0 gives 8 and 100 gives 108. The screen finishes on the frame that reaches 260.
    const std::vector<int16_t> out = counting(8, 260, 4);
    const std::vector<FadeCase> cases = {
        {"a fade-in alone", 12, {}, {}, {8, 4, 0, 0, 0}, false},
        {"Circle fades out", 0, {kCircle}, {}, out, false},
        {"Start fades out", 0, {kStart}, {}, out, false},
        {"the narration's end fades out", 0, {}, {false, true}, joined({0}, out), false},
        {"Select and Start fade out as a skip", 0, {kSkipPad}, {}, out, true},
        {"a fade-out during the fade-in starts from its level", 100, {kCircle}, {},
         counting(108, 260, 4), false},
        {"a held Circle is no fresh confirm", 0, {kSquare, kSquare | kCircle}, {}, {0, 0, 0, 0, 0}, false},
        {"a second confirm does not restart the fade-out", 0, {kCircle, 0, kCircle, 0, kCircle}, {}, out, false},
    };
    for (const FadeCase& c : cases) {
        SCOPED_TRACE(c.what);
        Introduction intro = narrating(c.fade);
        std::vector<int16_t> levels;
        const size_t frames = std::max<size_t>(c.levels.size(), 5);
        for (size_t i = 0; i < frames && intro.phase != Phase::Finished; ++i) {
            // The second argument reports the end of the narration and starts the same fade-out as
            // a confirm, without marking a skip.
            intro.step(i < c.pads.size() ? c.pads[i] : 0, i < c.done.size() && c.done[i]);
            levels.push_back(intro.fade_level);
        }
        EXPECT_EQ(levels, c.levels);
        EXPECT_EQ(intro.skipped, c.skipped);
        EXPECT_EQ(intro.phase == Phase::Finished, c.levels.back() == 260);
    }
}

TEST(Morvek2Introduction, AFinishedIntroductionOnlyKeepsThePad) {
    Introduction intro = narrating();
    for (int i = 0; i < 50; ++i) intro.step(i == 45 ? kCircle : 0, false);
    while (intro.phase != Phase::Finished) intro.step(0, false);
    ASSERT_FALSE(intro.lines.empty());
    Introduction expected = intro;
    intro.step(kCircle, true);
    expected.lines.clear();
    expected.previous = kCircle;
    EXPECT_EQ(intro, expected);
}

TEST(Morvek2Prologue, LinesStartEveryThirtyFramesUpToTheTwentiethAndHidePast159) {
    Prologue prologue;
    std::vector<Lines> seen;
    for (int i = 0; i < 1300; ++i) {
        prologue.step(0, false);
        seen.push_back(prologue.lines);
    }
    EXPECT_EQ(seen[0], (Lines{{0, -160, 0}}));
    EXPECT_EQ(seen[30], (Lines{{0, -130, 120}, {1, -160, 0}}));
    EXPECT_EQ(seen[160].front(), (Line{0, 0, 128}));
    EXPECT_EQ(seen[319].front(), (Line{0, 159, 4}));
    EXPECT_EQ(seen[320].front().line, 1u);
    EXPECT_EQ(seen[570].back(), (Line{19, -160, 0}));
    EXPECT_EQ(seen[889], (Lines{{19, 159, 4}}));
    for (size_t f = 890; f < seen.size(); ++f) EXPECT_TRUE(seen[f].empty()) << f;
    // Each line begins exactly once, at its own frame.
    for (size_t i = 0; i < kPrologueLines; ++i) {
        size_t begins = 0;
        for (size_t f = 0; f < seen.size(); ++f)
            for (const Line& l : seen[f])
                if (l.line == i && l.offset == -160) {
                    ++begins;
                    EXPECT_EQ(f, 30 * i);
                }
        EXPECT_EQ(begins, 1u) << i;
    }
    EXPECT_EQ(prologue.counters, Prologue::hidden());
    EXPECT_EQ(prologue.frames, 1300u);
    EXPECT_EQ(prologue.fade_level, 0);
    EXPECT_FALSE(prologue.done);
}

struct PrologueFadeCase {
    const char* what;
    std::vector<uint16_t> pads;
    std::vector<bool> skips;
    // Must be the last frame of the script or lie past it, since the check on the script expects a
    // fade of -8 from this frame on and a further step would move it to -16.
    size_t start;  // the frame the fade starts; none past the script
};

TEST(Morvek2Prologue, ASkipOrAFreshConfirmFadesOutAndEnds) {
    const std::vector<PrologueFadeCase> cases = {
        {"skip", {}, {false, false, true}, 2},
        {"Circle", {0, kCircle}, {}, 1},
        {"Start", {kStart}, {}, 0},
        {"a held Circle", {kSquare, kSquare | kCircle, kSquare | kCircle}, {}, 3},
    };
    for (const PrologueFadeCase& c : cases) {
        SCOPED_TRACE(c.what);
        Prologue prologue;
        const size_t script = std::max(c.pads.size(), c.skips.size());
        for (size_t i = 0; i < script; ++i) {
            prologue.step(i < c.pads.size() ? c.pads[i] : 0, i < c.skips.size() && c.skips[i]);
            EXPECT_EQ(prologue.fade, i < c.start ? 0 : -8) << i;
            EXPECT_EQ(prologue.fade_level, 0);
        }
        if (c.start >= script) continue;
        std::vector<int16_t> levels;
        Prologue before_end;
        while (!prologue.done) {
            before_end = prologue;
            prologue.step(0, false);
            levels.push_back(prologue.fade_level);
        }
        // The frame that starts the fade sets it to -8 but leaves the level at 0, so the first
        // level seen is 16. The ending frame takes the fade from -240 to -248 without updating the
        // level, which repeats 240.
        EXPECT_EQ(levels, joined(counting(16, 240, 8), {240}));
        // The last frame ends before it scrolls or counts.
        Prologue expected = before_end;
        expected.fade = -248;
        expected.done = true;
        EXPECT_EQ(prologue, expected);
        // A finished prologue ignores its input altogether; not even the previous pad changes, as
        // it does in a finished introduction.
        prologue.step(kCircle, true);
        EXPECT_EQ(prologue, expected);
    }
}

TEST(Morvek2FrontScreens, BinaryAndJsonFormsRoundTrip) {
    Introduction intro = narrating(40);
    for (int i = 0; i < 90; ++i) intro.step(i == 60 ? kSkipPad : 0, false);
    ASSERT_EQ(intro.lines.size(), 2u);
    const auto bytes = codec::encode(intro);
    EXPECT_EQ(codec::decode<Introduction>(bytes).value(), intro);
    morvek_test::expect_truncations_end_early<Introduction>(bytes);
    // Relies on the phase being the last encoded byte; a field encoded after it would move the
    // offset. Indices 0 to 2 are taken by the phases, so 3 is the first to be refused.
    morvek_test::expect_refused<Introduction>(bytes, {{"phase 3", bytes.size() - 1, 3, "Unknown variant index 3"}});
    const std::string json = codec::compact(codec::to_json(intro));
    EXPECT_EQ(codec::read_json<Introduction>(std::string_view(json)).value(), intro);

    Prologue prologue;
    // The press on frame 70 leaves the fade at -40 after frame 74, with three lines on screen and
    // the prologue not yet done.
    for (int i = 0; i < 75; ++i) prologue.step(i == 70 ? kCircle : 0, false);
    const auto prologue_bytes = codec::encode(prologue);
    EXPECT_EQ(codec::decode<Prologue>(prologue_bytes).value(), prologue);
    morvek_test::expect_truncations_end_early<Prologue>(prologue_bytes);
    const std::string prologue_json = codec::compact(codec::to_json(prologue));
    EXPECT_EQ(codec::read_json<Prologue>(std::string_view(prologue_json)).value(), prologue);
}

}  // namespace
}  // namespace morvek_core::morvek2::introduction
