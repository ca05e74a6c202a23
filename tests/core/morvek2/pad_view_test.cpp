/*
 * Checks the virtual pad, the byte form of the feedback record and the camera's visibility rules
 * against fixed expected values. The pad tests drive one Pad through update, issue or consume and
 * then read back its history, its count of quiet frames and its held buttons. The feedback test
 * sends a record through the codec and clears it. The view tests ask a View about effects, objects
 * and actors, with many positions placed just inside or just outside a limit so that a shifted
 * comparison shows up.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "assets/codec.h"
#include "core/morvek2/feedback.h"
#include "core/morvek2/input.h"
#include "core/morvek2/visibility.h"
#include "core/visibility.h"
#include "tests/support/codec_checks.h"
#include "tests/support/math_tables.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2 {
namespace {

namespace codec = morvek_assets::codec;
using morvek_assets::Bytes;
using morvek_assets::morvek2::commands::Command;
using History = std::array<uint16_t, input::kHistory>;

TEST(Morvek2Pad, UpdateRecordsNewPressesOnly) {
    input::Pad pad;
    pad.update(0x4000);
    pad.update(0x4000);  // held: no new entry
    pad.update(0);       // released: nothing recorded
    pad.update(0x2000);
    // History is newest first and empty slots are 0. The release between the two presses leaves no
    // entry, so 0x4000 moves directly to the second slot.
    EXPECT_EQ(pad.history, (History{0x2000, 0x4000}));
    EXPECT_EQ(pad.time, 0);
    EXPECT_EQ(pad.held, 0x2000);
    EXPECT_EQ(pad.previous, 0);

    // The press of 0x2000 left time at 0, so seven held frames count it to 7 with the history
    // intact. A release is quiet too: update(0) brings the count to 8 and empties the history.
    for (int frame = 1; frame <= 7; ++frame) pad.update(0x2000);
    EXPECT_EQ(pad.time, 7);
    EXPECT_EQ(pad.history[0], 0x2000);
    pad.update(0);  // the eighth quiet frame forgets
    EXPECT_EQ(pad.time, 8);
    EXPECT_EQ(pad.history, History{});
    EXPECT_EQ(pad.previous, 0x2000);
}

TEST(Morvek2Pad, IssueWritesAPatternAsIfPressed) {
    const std::vector<Command> commands{{273, {0x8000, 0x0010, 0x0040}}, {300, {}}, {273, {0x1000}},
                                        {2320, {0x8000, 0, 0, 0, 0}}, {2321, {0x8000, 0, 0, 0}},
                                        {2322, {0x8000, 0x4000}}};
    struct Case {
        const char* name;
        int16_t id;
        int16_t time;
        History history;  // after
        int16_t time_after;
        uint16_t held;
    };
    const History old{0x0100, 0x0200};
    // The pad starts with held 0x0020, previous 0x0010 and the old history. A pattern lists its
    // newest press first, as the history does, so 273 lands in front of 0x0100 unchanged. Its
    // other entry {0x1000} shows that the first match by id wins. Times 6 and 7 straddle the point
    // at which the old presses are forgotten.
    const Case cases[] = {
        {"three presses, newest first", 273, 3, {0x8000, 0x0010, 0x0040, 0x0100, 0x0200}, 0, 0x8000},
        {"four gaps forget what came before", 2320, 0, {0x8000}, 0, 0x8000},
        {"three gaps do not", 2321, 0, {0x8000, 0x0100, 0x0200}, 0, 0x8000},
        {"a pad seven frames quiet forgets at the first entry", 2322, 7, {0x8000, 0x4000}, 0, 0x8000},
        {"six frames quiet keeps it", 2322, 6, {0x8000, 0x4000, 0x0100, 0x0200}, 0, 0x8000},
        {"a missing code changes nothing", 999, 5, old, 5, 0x0020},
        {"an empty pattern changes nothing", 300, 5, old, 5, 0x0020},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        input::Pad pad{0x0020, 0x0010, c.time, old};
        const uint16_t held = pad.issue(commands, c.id);
        EXPECT_EQ(held, c.held);
        EXPECT_EQ(pad.held, c.held);
        EXPECT_EQ(pad.history, c.history);
        EXPECT_EQ(pad.time, c.time_after);
        // A written pattern leaves previous at 0. The two cases that change nothing keep the held
        // 0x0020, which marks them here, and so also keep the previous 0x0010.
        EXPECT_EQ(pad.previous, c.held == 0x0020 ? 0x0010 : 0);
    }
}

// The control driver reads back what the camera's virtual pad issued: the
// issued command is recognised once, before a table entry sharing its start.
TEST(Morvek2Pad, AnIssuedCommandIsConsumedOnce) {
    // After issue the history begins 0x8000, 0x0010, 0x0040. Command 274 would also match its
    // first two entries, so 273 has to be found first; 2322 fails on its second entry.
    const std::vector<Command> commands{{2322, {0x8000, 0x4000}}, {273, {0x8000, 0x0010, 0x0040}},
                                        {274, {0x8000, 0x0010}}};
    input::Pad pad{0x0020, 0x0010, 3, History{0x0100}};
    pad.issue(commands, 273);
    EXPECT_EQ(pad.consume(commands), 273);
    EXPECT_EQ(pad.consume(commands), -1);
}

TEST(Morvek2Feedback, BinaryFormAndClear) {
    const feedback::Feedback busy{1, 200, -3, ::morvek_core::effects::RumbleAction::Landing};
    const Bytes bytes = codec::encode(busy);
    // The signed -3 is stored as 5 and, below, 2 as 4: the zigzag form, where n >= 0 becomes 2n
    // and a negative n becomes -2n - 1. The optional action takes a presence byte, 1 here, before
    // its value.
    EXPECT_EQ(bytes, (Bytes{1, 200, 5, 1, 12}));
    EXPECT_EQ(codec::decode<feedback::Feedback>(bytes).value(), busy);
    const feedback::Feedback quiet{0, 7, 2, std::nullopt};
    EXPECT_EQ(codec::encode(quiet), (Bytes{0, 7, 4, 0}));
    EXPECT_EQ(codec::decode<feedback::Feedback>(codec::encode(quiet)).value(), quiet);
    // Offset 3 is the presence byte. Only 0 and 1 are valid there, so a 2 must be refused and not
    // read as present.
    morvek_test::expect_refused<feedback::Feedback>(bytes, {{"action option 2", 3, 2, "Invalid option byte 2"}});
    morvek_test::expect_truncations_end_early<feedback::Feedback>(bytes);

    feedback::Feedback f = busy;
    f.clear();
    EXPECT_EQ(f, feedback::Feedback{});
}

using morvek_test::camera_view;

TEST(Morvek2View, EffectsByRangeKindAndDirection) {
    const math::Math& math = morvek_test::synthetic_math();
    visibility::View down = camera_view();
    down.target = {0, 1000, 100};  // 2000 below the eye
    visibility::View up = camera_view();
    up.target = {0, -3000, 100};
    struct Case {
        const char* name;
        visibility::View view;
        math::Vector3<int32_t> position;
        int16_t kind;
        bool visible;
    };
    // Y grows downward, with the eye at -1000. Kinds 16 and 17 show even behind the eye, where
    // kind 5 does not, but 17 still obeys the distance limit. The last two rows test the angle:
    // 1700 across at 1000 ahead is about 59.5 degrees, 577 about 30.
    const Case cases[] = {
        {"ahead", camera_view(), {0, -1000, 4000}, 5, true},
        {"behind", camera_view(), {0, -1000, -2000}, 5, false},
        {"a glow behind", camera_view(), {0, -1000, -2000}, 17, true},
        {"a flash behind", camera_view(), {0, -1000, -2000}, 16, true},
        {"beyond three quarters of the range", camera_view(), {0, -1000, 17001}, 17, false},
        {"at three quarters of the range", camera_view(), {0, -1000, 17000}, 17, true},
        {"looking down, above the eye", down, {0, -1500, 100}, 5, false},
        {"looking down, below the eye", down, {0, 0, 50}, 5, true},
        {"looking up, below the eye and away from the focus", up, {0, -500, 100}, 5, false},
        {"looking up, above the eye", up, {0, -5000, 200}, 5, true},
        {"about 60 degrees off the view", camera_view(), {1700, -1000, 1000}, 5, false},
        {"about 30 degrees off the view", camera_view(), {577, -1000, 1000}, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.view.effect(c.position, c.kind, math), c.visible);
    }
}

TEST(Morvek2View, ObjectsNearTheFocusShowFromAnyDirection) {
    visibility::View down = camera_view();
    down.target = {0, 1000, 100};
    struct Case {
        const char* name;
        visibility::View view;
        math::Vector3<int32_t> position;
        int32_t height;
        bool visible;
    };
    // Height extends an object upward. At y 5000 a height of 6000 puts the top at -1000, level
    // with the eye, so it shows although its base is off the screen.
    const Case cases[] = {
        {"behind the eye, within 3000 of the focus", camera_view(), {0, -1000, -900}, 100, true},
        {"low, above the eye, looking down", down, {0, -1500, 1000}, 699, false},
        {"tall, above the eye, looking down", down, {0, -1500, 1000}, 700, true},
        {"far ahead on screen", camera_view(), {5000, -1000, 5500}, 0, true},
        {"far ahead off screen", camera_view(), {7000, -1000, 5500}, 0, false},
        {"far below, off the bottom of the screen", camera_view(), {0, 5000, 6000}, 0, false},
        {"far below, its top on the screen", camera_view(), {0, 5000, 6000}, 6000, true},
        {"beyond three quarters of the range", camera_view(), {0, -1000, 19001}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.view.object(c.position, c.height), c.visible);
    }
}

TEST(Morvek2View, ActorsOnScreenInFrontOfTheEye) {
    visibility::View view;  // identity: view space is world space
    view.range = 4000;
    auto at = [](int32_t x, int32_t y, int32_t z) {
        math::Matrix m;
        m.translation = {x, y, z};
        return m;
    };
    // At depth 300 the projection is one to one.
    ASSERT_EQ(::morvek_core::visibility::project_origin(at(320, 0, 300)).screen_x(), 320);
    EXPECT_TRUE(view.actor(at(320, 0, 300)));
    EXPECT_FALSE(view.actor(at(321, 0, 300)));
    EXPECT_TRUE(view.actor(at(-320, 240, 300)));
    EXPECT_FALSE(view.actor(at(0, -241, 300)));
    EXPECT_FALSE(view.actor(at(0, 0, 15)));  // depth / 16 is 0
    EXPECT_TRUE(view.actor(at(0, 0, 16)));
    // Depth is compared in whole sixteenths: 4015 / 16 truncates to 250, equal to 4000 / 16, while
    // 4016 gives 251. The last visible depth is therefore 15 units past the range itself.
    EXPECT_TRUE(view.actor(at(0, 0, 4015)));   // 250 sixteenths
    EXPECT_FALSE(view.actor(at(0, 0, 4016)));  // 251
    EXPECT_FALSE(view.actor(at(0, 0, -300)));
}

}  // namespace
}  // namespace morvek_core::morvek2
