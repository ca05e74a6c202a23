/*
 * Checks how a story scene's on-screen state advances one update at a time. The scene tests build
 * a scene from a length and a list of timed commands, step a Presentation through rising frame
 * numbers, and compare both the returned PresentationFrame and the state kept in the Presentation.
 * That state carries over between updates, so frames have to be fed in order and a later
 * expectation depends on the earlier calls of its test. The last test sends a state and a frame
 * through the codec.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "assets/codec.h"
#include "core/morvek2/story/presentation.h"

namespace morvek_core::morvek2::story::presentation {
namespace {

namespace resources = morvek_assets::morvek2::story::resources;
namespace commands = morvek_assets::morvek2::story::commands;
using commands::TimedCommand;

// Sets only the length and the command list; the rest of Resources keeps its defaults. The list is
// stored in the given order without sorting, which the test with an out-of-order command relies
// on.
resources::Resources scene(uint16_t length, std::vector<TimedCommand> list) {
    resources::Resources r;
    r.script.duration = length;
    r.script.commands = std::move(list);
    return r;
}

// The first overlay's grey level per update from `from` to `to`, none when
// there is no overlay.
std::vector<std::optional<int16_t>> fade_levels(Presentation& p, const resources::Resources& r, int16_t from,
                                                int16_t to) {
    std::vector<std::optional<int16_t>> out;
    for (int16_t f = from; f <= to; ++f) {
        const PresentationFrame frame = p.update(r, f, true);
        // A running fade is listed ahead of a persistent overlay, so index 0 is the fade. One
        // channel is enough because the fade is grey.
        out.push_back(frame.overlays.empty() ? std::nullopt : std::optional<int16_t>(frame.overlays[0].colour[0]));
    }
    return out;
}

// The level is 255 minus the whole part of 255 * age / 8: age 1 gives 255 - 31 = 224 and age 8
// gives 0. One further update overshoots to -31 before the fade is dropped, so levels are signed
// and can leave the range 0 to 255.
TEST(Morvek2StoryPresentation, ANewSceneFadesInFromFullCover) {
    const auto r = scene(100, {});
    Presentation p = Presentation::create();
    EXPECT_EQ(p.style, 1);
    const auto levels = fade_levels(p, r, 0, 11);
    EXPECT_EQ(levels, (std::vector<std::optional<int16_t>>{255, 224, 192, 160, 128, 96, 64, 32, 0, -31, std::nullopt,
                                                           std::nullopt}));
    // A default-constructed state already carries the opening fade, without create().
    Presentation q;
    const auto first = q.update(r, 0, true);
    EXPECT_EQ(first.overlays[0], (Overlay{{255, 255, 255}, true, 2}));
}

// The command replaces the opening fade within its own update, so the first level is 0 and not
// 255. The level is the whole part of 255 * age / 8: age 3 gives 95 and age 9 gives 286. Unlike a
// fade-in, a finished fade-out is not dropped; it swings between ages 8 and 9 and so keeps the
// screen covered.
TEST(Morvek2StoryPresentation, AHeldFadeOutAlternatesBetween255And286) {
    const auto r = scene(100, {{0, commands::Fade{8, true, true}}});
    Presentation p;
    const auto levels = fade_levels(p, r, 0, 13);
    EXPECT_EQ(levels, (std::vector<std::optional<int16_t>>{0, 31, 63, 95, 127, 159, 191, 223, 255, 286, 255, 286, 255,
                                                           286}));
    // `colour` swaps the blend.
    EXPECT_FALSE(p.update(r, 14, true).overlays[0].blend);
}

// The level divides by the length, so a length of zero has to be turned into one before it is
// used.
TEST(Morvek2StoryPresentation, AFadeOfLengthZeroRunsAsLengthOne) {
    for (const bool out : {false, true}) {
        const auto zero = scene(100, {{0, commands::Fade{0, false, out}}});
        const auto one = scene(100, {{0, commands::Fade{1, false, out}}});
        Presentation a, b;
        const auto za = fade_levels(a, zero, 0, 6);
        EXPECT_EQ(za, fade_levels(b, one, 0, 6)) << out;
        EXPECT_EQ(za[0], std::optional<int16_t>(out ? 0 : 255)) << out;
        // Seven updates are enough for the short fade-in to finish and be dropped, while the
        // fade-out is held in the state.
        EXPECT_EQ(a.fade.has_value(), out) << out;
        EXPECT_EQ(a, b) << out;
    }
}

// Effects are reported as positions in the command list, not by their argument: Effect{4} and
// Effect{5} come back as 0 and 3. Frame 3 sets a tint and then clears it, so none is left; frame 4
// clears first and then sets, so its tint stays.
TEST(Morvek2StoryPresentation, CommandsOfOneFrameRunInOrderAndAPassedOneBlocksTheRest) {
    const auto r = scene(100, {{3, commands::Effect{4}},
                               {3, commands::Tint{false, 1, 2, 3}},
                               {3, commands::ClearTint{}},
                               {3, commands::Effect{5}},
                               {4, commands::ClearTint{}},
                               {4, commands::Tint{true, 9, 8, 7}},
                               {6, commands::Toggle{false}},
                               {5, commands::Value{90}},
                               {7, commands::Value{45}}});
    Presentation p;
    for (int16_t f = 0; f < 3; ++f) EXPECT_TRUE(p.update(r, f, true).effects.empty());
    EXPECT_EQ(p.update(r, 3, true).effects, (std::vector<size_t>{0, 3}));
    EXPECT_FALSE(p.overlay);
    const auto four = p.update(r, 4, true);
    EXPECT_EQ(p.overlay, (Overlay{{9, 8, 7}, true, 1}));
    EXPECT_EQ(four.overlays.back(), *p.overlay);  // the persistent overlay after the fade
    for (int16_t f = 5; f < 20; ++f) (void)p.update(r, f, true);
    // The roll of frame 5 is listed after frame 6: it and everything after
    // it never run.
    EXPECT_EQ(p.style, 0);
    EXPECT_EQ(p.roll, 0);
    // The cursor stands at entry 7, whose frame 5 had already gone by when entry 6 ran at frame 6.
    // A command runs only in an update for its own frame, so the cursor cannot get past it and the
    // entry for frame 7 is not reached.
    EXPECT_EQ(p.cursor, 7u);
}

TEST(Morvek2StoryPresentation, TheOtherHandlers) {
    const auto r = scene(100, {{0, commands::Setting{-7, true}},
                               {0, commands::Value{-90}},
                               {0, commands::Toggle{true}},
                               {1, commands::Cut{}},
                               {2, commands::Portrait{3, 12}},
                               {2, commands::Fade{20, true, false}}});
    Presentation p;
    (void)p.update(r, 0, true);
    EXPECT_EQ(p.warp, (Warp{true, -7}));
    EXPECT_EQ(p.roll, -90);
    EXPECT_EQ(p.style, 1);
    (void)p.update(r, 1, true);
    // Cut removes the warp and also the opening fade, which would otherwise still be running this
    // early.
    EXPECT_FALSE(p.warp);
    EXPECT_FALSE(p.fade);
    (void)p.update(r, 2, true);
    // The count is still the full 12 because a picture starts to show in the update after its
    // command. The fade started in the same frame does not wait and is already at age 1.
    EXPECT_EQ(p.picture, (Picture{3, 12, 12}));
    EXPECT_EQ(p.fade, (Fade{true, false, 20, 1}));
}

// Counting from 20 down to 0 inclusive takes 21 updates, starting one after the command. Opacity
// is 16 times the distance to the nearer end, capped at 128: the sixth shown update is 5 steps in
// and gives 80, the fourteenth has 7 left and gives 112.
TEST(Morvek2StoryPresentation, APictureOfLength20ShowsFrom101To121) {
    const auto r = scene(200, {{100, commands::Portrait{2, 20}}});
    Presentation p;
    for (int16_t f = 0; f <= 100; ++f) EXPECT_FALSE(p.update(r, f, true).picture) << f;
    std::vector<int16_t> opacity;
    for (int16_t f = 101; f <= 121; ++f) {
        const auto frame = p.update(r, f, true);
        ASSERT_TRUE(frame.picture) << f;
        EXPECT_EQ(frame.picture->picture, 2u);
        opacity.push_back(frame.picture->opacity);
    }
    EXPECT_EQ(opacity, (std::vector<int16_t>{0, 16, 32, 48, 64, 80, 96, 112, 128, 128, 128, 128, 128, 112, 96, 80, 64,
                                             48, 32, 16, 0}));
    EXPECT_FALSE(p.update(r, 122, true).picture);
    EXPECT_FALSE(p.picture);
}

// While rising, opacity is 16 * age - 1, so age 1 gives 15 and age 8 gives 127. While falling it
// is 16 * (90 - age), so age 82 gives 128 and age 90 gives 0.
TEST(Morvek2StoryPresentation, AShownPortraitFadesInAndAHiddenOneOut) {
    const auto r = scene(200, {{0, commands::ShowPicture{1, -40, 50}}, {39, commands::HidePicture{1}},
                               {60, commands::ShowPicture{6, 0, 0}}});
    Presentation p;
    std::vector<int> opacity;
    for (int16_t f = 0; f <= 48; ++f) {
        const auto frame = p.update(r, f, true);
        if (frame.portraits.empty()) {
            // Keeps an update without a portrait apart from one that still lists a portrait at
            // opacity 0.
            opacity.push_back(-1);
            continue;
        }
        EXPECT_EQ(frame.portraits[0].slot, 1u);
        EXPECT_EQ(frame.portraits[0].portrait.position, (std::array<int16_t, 2>{-40, 50}));
        opacity.push_back(frame.portraits[0].opacity);
    }
    // In its own update at 15, rising to 127, then 128 until hidden at age
    // 40, which jumps to 82: 128, then eight steps down to 0.
    const std::vector<int> rising{15, 31, 47, 63, 79, 95, 111, 127};
    EXPECT_TRUE(std::equal(rising.begin(), rising.end(), opacity.begin()));
    EXPECT_EQ(opacity[38], 128);
    EXPECT_EQ(std::vector<int>(opacity.begin() + 39, opacity.end()),
              (std::vector<int>{128, 112, 96, 80, 64, 48, 32, 16, 0, -1}));
    // Age 0 marks a free slot.
    EXPECT_EQ(p.portraits[1].age, 0);
    // Left alone, a portrait lives 90 updates.
    size_t shown = 0;
    // Slot 6 has age 1 at frame 60 and age 90 at frame 149, so the loop runs well past its end.
    for (int16_t f = 49; f < 200; ++f) shown += !p.update(r, f, true).portraits.empty();
    EXPECT_EQ(shown, 90u);
}

// Caption a shows in frames 10, 11 and 12, its own frame included. Caption b would last through
// frame 69, but the zero length at frame 22 removes it and shows nothing in its place.
TEST(Morvek2StoryPresentation, CaptionsRunTheirDurationAndZeroClears) {
    const auto r = scene(100, {{10, commands::Caption{"a", 3}}, {20, commands::Caption{"b", 50}},
                               {22, commands::Caption{"c", 0}}});
    Presentation p;
    std::vector<std::optional<size_t>> shown;
    for (int16_t f = 9; f <= 23; ++f) shown.push_back(p.update(r, f, true).caption);
    const std::optional<size_t> none;
    EXPECT_EQ(shown, (std::vector<std::optional<size_t>>{none, 0, 0, 0, none, none, none, none, none, none, none, 1, 1,
                                                         none, none}));
}

TEST(Morvek2StoryPresentation, AtTheSceneLengthOnlyTheTimersMove) {
    const auto r = scene(10, {{5, commands::Caption{"a", 100}}, {5, commands::ShowPicture{0, 0, 0}},
                              {5, commands::Fade{8, false, true}}, {10, commands::Tint{false, 1, 1, 1}}});
    Presentation p;
    for (int16_t f = 0; f < 10; ++f) (void)p.update(r, f, true);
    // update changes p in place, so the state before the final update has to be copied.
    const Presentation before = p;
    const auto last = p.update(r, 10, true);
    EXPECT_FALSE(last.caption);
    EXPECT_FALSE(p.overlay);
    EXPECT_EQ(p.cursor, 3u);
    EXPECT_EQ(p.caption, before.caption);
    // The fade began at frame 5 and goes from age 5 to 6 here. That is short of 8, where a held
    // fade begins to swing, so the age grows by exactly one.
    EXPECT_EQ(p.fade->age, before.fade->age + 1);
    EXPECT_EQ(p.portraits[0].age, before.portraits[0].age + 1);
    EXPECT_EQ(last.overlays.size(), 1u);
    EXPECT_EQ(last.portraits.size(), 1u);
}

TEST(Morvek2StoryPresentation, WithoutAnimationTheTimersMoveButNothingShows) {
    const auto r = scene(100, {{0, commands::ShowPicture{0, 0, 0}}, {0, commands::Caption{"a", 4}},
                               {0, commands::Portrait{0, 10}}, {0, commands::Effect{0}}});
    Presentation p;
    const auto frame = p.update(r, 0, false);
    // Commands still run with drawing off, and the effect at position 3 is still reported.
    EXPECT_EQ(frame, (PresentationFrame{{}, {}, std::nullopt, std::nullopt, {3}, 0}));
    EXPECT_EQ(p.fade->age, 1);
    // A new portrait starts at age 1 and is advanced in the same update, so the state holds the
    // age for the next one.
    EXPECT_EQ(p.portraits[0].age, 2);
    EXPECT_EQ(p.caption->remaining, 4);     // the caption only counts while shown
    EXPECT_EQ(p.picture->remaining, 10);    // nor does the picture
}

// The values differ from the defaults, so a field left out of the codec would show as a mismatch.
// 300 does not fit in one byte, -70000 does not fit in 16 bits, and the negative counts need a
// signed form.
TEST(Morvek2StoryPresentation, RoundTrips) {
    Presentation p;
    p.cursor = 9;
    p.fade = Fade{true, true, 300, -2};
    p.overlay = Overlay{{-1, 256, 7}, true, 1};
    p.warp = Warp{true, -70000};
    p.portraits[3] = Portrait{{-5, 6}, 88};
    p.picture = Picture{2, 30, -1};
    p.caption = Caption{11, 65535 - 65536};
    p.roll = -900;
    p.style = 0;
    EXPECT_EQ(morvek_assets::codec::decode<Presentation>(morvek_assets::codec::encode(p)).value(), p);
    PresentationFrame f{{{{1, 2, 3}, false, 2}, {{255, 255, 255}, true, 1}},
                        {{2, Portrait{{1, 1}, 4}, 63}},
                        ShownPicture{1, 128},
                        size_t(12),
                        {0, 3},
                        32};
    EXPECT_EQ(morvek_assets::codec::decode<PresentationFrame>(morvek_assets::codec::encode(f)).value(), f);
}

}  // namespace
}  // namespace morvek_core::morvek2::story::presentation
