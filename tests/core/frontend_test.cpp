/*
 * Steps the title screen and the movie captions one tick or one frame at a time and checks the
 * exact counts at which they change. The Title tests run a new Title through its intro or start
 * from Title::at_menu(), then mix tick() with navigate(), which both act on the same state, cursor
 * and idle count. The Captions tests pass frame numbers to a short command list and watch which
 * sprites come back and where position stops. The last test encodes both machines half way and
 * runs the decoded copies beside the originals.
 */
#include "core/frontend.h"

#include <gtest/gtest.h>

#include <map>

#include "assets/codec.h"

namespace morvek_core::frontend {
namespace {

namespace caption = morvek_assets::frontend::caption;

TEST(Title, IntroTimeline) {
    Title t;
    std::map<uint32_t, std::vector<int16_t>> sounds;
    std::map<int16_t, uint32_t> entered;  // state -> tick
    for (uint32_t tick = 1; tick <= 701; ++tick) {
        const int16_t before = t.state;
        auto heard = t.tick();
        if (!heard.empty()) sounds[tick] = heard;
        if (t.state != before) entered[t.state] = tick;
        if (tick <= 15) {
            EXPECT_EQ(t.fade, 128 - 8 * int32_t(tick)) << tick;
        }
    }
    // Indexing a state that was not entered inserts 0, which matches none of these ticks, so a
    // missed state fails as well.
    EXPECT_EQ(entered[1], 16u);
    EXPECT_EQ(entered[2], 120u);
    EXPECT_EQ(entered[10], 700u);
    EXPECT_EQ(entered[Title::kMenu], 701u);
    EXPECT_EQ(t.state, Title::kMenu);
    // Reaching the menu state does not open the menu; that takes a press.
    EXPECT_FALSE(t.menu);
    const std::map<uint32_t, std::vector<int16_t>> expected = {{611, {31}}, {621, {1}}};
    EXPECT_EQ(sounds, expected);
    EXPECT_EQ(t.fade, 0);
    // B started on tick 650 and F on tick 700; the others are full.
    const std::array<uint32_t, 7> ends = {128, 51, 200, 30, 10, 1, 28};
    // A timer reads 0 on the tick that starts it, so after tick 701 B holds 701 - 650 = 51 and F
    // holds 701 - 700 = 1.
    EXPECT_EQ(t.timers, ends);
}

TEST(Title, TurningElementSlowsOnceTimerCIsFull) {
    Title t;
    for (int i = 0; i < 120; ++i) (void)t.tick();
    EXPECT_EQ(t.angle, 0u);  // still until timer C starts on tick 120
    (void)t.tick();
    EXPECT_EQ(t.angle, 50u);
    for (int i = 121; i < 320; ++i) (void)t.tick();
    EXPECT_EQ(t.timers[Title::C], 200u);
    EXPECT_EQ(t.speed, 49);  // full on tick 320, a tenth tick
    (void)t.tick();
    EXPECT_EQ(t.speed, 49);
    // The speed drops on ticks divisible by ten: 49 from tick 320 to 329, then 48 on tick 330.
    for (int i = 322; i <= 329; ++i) (void)t.tick();
    EXPECT_EQ(t.speed, 49);
    (void)t.tick();
    EXPECT_EQ(t.speed, 48);
    // One step per ten ticks brings 49 on tick 320 down to 5 on tick 760; the rest of the run
    // shows that it stops there.
    for (int i = 331; i <= 3000; ++i) (void)t.tick();
    EXPECT_EQ(t.speed, 5);
    // The 200 ticks to tick 320 alone add about 200 * 50 = 10000, so the angle has to wrap to stay
    // in range.
    EXPECT_LT(t.angle, 4096u);
}

TEST(Title, IdleMenuFadesOut) {
    Title t;
    // The intro counts towards the idle time: the limit is 3000 ticks from the start, not from
    // entering the menu on tick 701.
    for (uint32_t tick = 1; tick <= 3000; ++tick) (void)t.tick();
    EXPECT_EQ(t.state, Title::kMenu);
    (void)t.tick();
    EXPECT_EQ(t.state, Title::kFadingOut);
    EXPECT_FALSE(t.menu);
    // From 0 by 8 a tick; faded is judged on the level before the step.
    for (int i = 1; i <= 15; ++i) (void)t.tick();
    EXPECT_EQ(t.fade, 120);
    EXPECT_FALSE(t.faded);
    (void)t.tick();
    EXPECT_TRUE(t.faded);
    EXPECT_EQ(t.fade, 128);
    (void)t.tick();
    // The level holds at 128 instead of stepping on to 136.
    EXPECT_EQ(t.fade, 128);
    EXPECT_TRUE(t.navigate(1));  // a press while fading changes nothing
    EXPECT_EQ(t.state, Title::kFadingOut);
}

TEST(Title, NavigationRestartsTheIdleTimeOut) {
    Title t = Title::at_menu();
    for (int i = 0; i < 2000; ++i) (void)t.tick();
    EXPECT_TRUE(t.navigate(1));
    // The press sets the count back to 0, so the 2000 ticks before it no longer matter and a full
    // 3000 pass before the fade.
    for (int i = 0; i < 3000; ++i) (void)t.tick();
    EXPECT_EQ(t.state, Title::kMenu);
    EXPECT_TRUE(t.menu);
    (void)t.tick();
    EXPECT_EQ(t.state, Title::kFadingOut);
    EXPECT_FALSE(t.menu);
}

TEST(Title, PressDuringTheIntroSkipsToTheMenu) {
    Title t;
    for (int i = 0; i < 300; ++i) (void)t.tick();
    // A cursor off the first entry shows that the skip resets it rather than moving it by the
    // step.
    t.cursor = 2;
    EXPECT_TRUE(t.navigate(1));
    EXPECT_TRUE(t.menu);
    EXPECT_EQ(t.cursor, 0u);
    EXPECT_EQ(t.frame, 0u);
    EXPECT_EQ(t.state, Title::kMenu);
    EXPECT_EQ(t.fade, 0);
    // The skip fills the timers at once, B to 96 included, but leaves F unstarted; at_menu() must
    // give the same set.
    const std::array<uint32_t, 7> ends = {128, 96, 200, 30, 10, Title::kNotStarted, 28};
    EXPECT_EQ(t.timers, ends);
    Title direct = Title::at_menu();
    EXPECT_EQ(direct.timers, ends);
    EXPECT_EQ(direct.speed, 50);
    EXPECT_TRUE(direct.menu);
    // No sound after a skip: timers E and G are already at their ends.
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(t.tick().empty());
}

TEST(Title, FirstPressAfterALonelyIntroOpensTheMenu) {
    Title t;
    for (int i = 0; i < 701; ++i) (void)t.tick();
    t.cursor = 3;
    // The press is spent on opening the menu: the cursor goes to 0, not from 3 to 2.
    EXPECT_TRUE(t.navigate(-1));
    EXPECT_TRUE(t.menu);
    EXPECT_EQ(t.cursor, 0u);
}

TEST(Title, MenuCursor) {
    struct Case {
        uint32_t from;
        int32_t step;
        uint32_t to;
        bool changed;
    };
    // The cursor is clamped to 0..3, so 1 + 5 lands on 3 and 1 - 100 on 0. The result tells
    // whether it moved.
    const Case cases[] = {{0, -1, 0, false}, {1, 5, 3, true}, {3, 1, 3, false}, {2, -1, 1, true}, {1, -100, 0, true}};
    for (const Case& c : cases) {
        Title t = Title::at_menu();
        t.cursor = c.from;
        t.frame = 77;
        EXPECT_EQ(t.navigate(c.step), c.changed) << c.from << " " << c.step;
        EXPECT_EQ(t.cursor, c.to);
        // Even a press that leaves the cursor in place restarts the idle count.
        EXPECT_EQ(t.frame, 0u);
    }
    // A confirmed entry fades out with the menu still on: presses are ignored.
    Title t = Title::at_menu();
    t.state = Title::kFadingOut;
    t.frame = 5;
    EXPECT_FALSE(t.navigate(1));
    EXPECT_EQ(t.frame, 5u);
    EXPECT_EQ(t.cursor, 0u);
}

TEST(Captions, FollowTheMovieFrame) {
    Captions c = Captions::make({caption::Wait{10}, caption::Sprite{3}, caption::Wait{20}, caption::Wait{0}});
    const std::vector<uint16_t> none;
    EXPECT_EQ(c.frame(9), none);
    EXPECT_EQ(c.frame(10), none);  // the wait passes here
    EXPECT_EQ(c.frame(11), std::vector<uint16_t>{3});
    // A sprite is returned just for the frame that reaches it. Frame 20 passes the second wait,
    // which leaves position on the last one.
    for (uint32_t f = 12; f <= 20; ++f) EXPECT_EQ(c.frame(f), none) << f;
    EXPECT_EQ(c.position, 3u);
    EXPECT_EQ(c.frame(0xFFFFFFFFu), none);
    EXPECT_EQ(c.position, 3u);  // the final wait never passes
}

TEST(Captions, ShowsGatherUntilTheNextWait) {
    Captions c = Captions::make({caption::Sprite{1}, caption::Sprite{2}, caption::Text{{'h', 'i'}}, caption::Wait{5},
                                 caption::Sprite{4}});
    EXPECT_EQ(c.frame(0), (std::vector<uint16_t>{1, 2}));
    EXPECT_EQ(c.text, (morvek_assets::Bytes{'h', 'i'}));
    EXPECT_EQ(c.frame(5), std::vector<uint16_t>{});
    EXPECT_EQ(c.frame(6), std::vector<uint16_t>{4});  // the end of the list
    EXPECT_EQ(c.frame(7), std::vector<uint16_t>{});
}

TEST(Captions, ClearEmptiesTheText) {
    Captions c = Captions::make({caption::Text{{'a'}}, caption::Clear{}, caption::Wait{0}});
    (void)c.frame(1);
    EXPECT_TRUE(c.text.empty());
    EXPECT_EQ(c.position, 2u);
}

// Stored mid-way and read back, both machines carry on exactly as before.
TEST(Frontend, StoredFormContinuesTheSame) {
    using morvek_assets::codec::decode;
    using morvek_assets::codec::encode;
    Title t;
    // Tick 615 lies between the sounds of ticks 611 and 621, so the copy must still play the
    // second one and reach the menu by itself.
    for (int i = 0; i < 615; ++i) (void)t.tick();
    auto title = decode<Title>(encode(t));
    ASSERT_TRUE(title.ok()) << title.error();
    for (int i = 0; i < 400; ++i) ASSERT_EQ(title->tick(), t.tick()) << i;
    EXPECT_EQ(*title, t);

    // The zero byte checks that the text is stored by length and not cut at a terminator.
    Captions c = Captions::make({caption::Text{{'x', 0}}, caption::Wait{4}, caption::Sprite{9}, caption::Clear{},
                                 caption::Wait{0}});
    (void)c.frame(1);
    auto captions = decode<Captions>(encode(c));
    ASSERT_TRUE(captions.ok()) << captions.error();
    EXPECT_EQ(*captions, c);
    // Frame 4 is left out: a wait passes on the first frame at or after its number, and the sprite
    // follows one call later.
    EXPECT_EQ(captions->frame(5), c.frame(5));
    EXPECT_EQ(captions->frame(6), std::vector<uint16_t>{9});
    EXPECT_EQ(c.frame(6), std::vector<uint16_t>{9});
    EXPECT_EQ(*captions, c);
}

}  // namespace
}  // namespace morvek_core::frontend
