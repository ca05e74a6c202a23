/*
 * Drives a mission selection screen one frame at a time by feeding pad values to Selection::step,
 * then checks the events each frame returns and the state left behind. The helpers at the top
 * build the fixed slot table, the starting progress and the pad scripts, and the tests combine
 * them through run. Because step changes the Selection in place, successive run calls continue one
 * session, and a pad left held at the end of one script still counts at the start of the next.
 * Several tests copy the Selection first, edit the fields that should change and compare whole
 * objects, so an unexpected change elsewhere fails too. The last tests cover the stored forms and
 * a cursor outside the list.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/codec.h"
#include "assets/codec_json.h"
#include "assets/json_read.h"
#include "core/morvek2/selection.h"
#include "tests/support/codec_checks.h"

namespace morvek_core::morvek2::selection {
namespace {

namespace codec = morvek_assets::codec;
using progress::kClosed;
using progress::kOpen;
using progress::Progress;
using progress::Record;

// One bit per button, so buttons held together are ORed: kL1 | kR1 is 0x0C00, which a sequence
// compares as a value of its own, different from either button alone.
constexpr uint16_t kL1 = 0x0400;
constexpr uint16_t kR1 = 0x0800;
constexpr uint16_t kTriangle = 0x1000;
constexpr uint16_t kSquare = 0x8000;

using Events = std::vector<std::vector<uint8_t>>;

// Newest entry first, as the screen compares them; no value twice in a row.
constexpr std::array<uint16_t, 26> kFirst = {kL1,       0, kR1,      0, kTriangle, 0, kSquare, 0, kL1, kL1 | kR1, kR1, 0,
                                             kSelect,   0, kUp,      0, kSquare,   0, kTriangle, 0, kL1, 0,       kR1, 0,
                                             kTriangle, kSquare};
// Played from right to left. Near the end Triangle goes down, Square joins it and both are
// released, so that part has no 0 between its two values.
constexpr std::array<uint16_t, 18> kSecond = {kSquare, 0, kSquare | kTriangle, kTriangle, 0, kR1, 0, kL1, 0,
                                              kSelect, 0, kR1,                 0,         kR1, 0, kL1, 0, kSquare};

// Hero 0 offers slots 0 to 5 and 7 to 10 (6 is empty), hero 1 slots 0 to 3,
// hero 2 every slot.
Rules rules() {
    // A slot left unassigned keeps its default and counts as empty. Offered slots get distinct
    // numbers across the heroes: 0 to 10, then 11 to 14, then 22 to 32.
    Rules r;
    for (size_t s = 0; s < kSlots; ++s) {
        if (s != 6) r.slots[0][s] = static_cast<uint8_t>(s);
        if (s < 4) r.slots[1][s] = static_cast<uint8_t>(11 + s);
        r.slots[2][s] = static_cast<uint8_t>(22 + s);
    }
    r.first_sequence = kFirst;
    r.second_sequence = kSecond;
    return r;
}

// Hero 0 has played missions 0 to 2 and opened 3 to 7 (6 behind the empty
// slot); hero 1 has played mission 0 and opened 1; hero 2 only mission 0.
Progress opened() {
    // A record that is not touched here stays closed, such as missions 2 and up of hero 1; the
    // tests on closed missions depend on that.
    Progress p;
    p.records[0][0] = {6, 3, 900, 4321};
    p.records[0][1] = {2, 0, 120, 9000};
    p.records[0][2] = {4, 1, 300, 12000};
    // Mission 6 is opened on purpose although slot 6 is empty, which lets a test show that the
    // empty slot alone stops the cursor.
    for (size_t m = 3; m <= 7; ++m) p.records[0][m].time_tenths = kOpen;
    p.records[1][0] = {1, 0, -40, 30000};
    p.records[1][1].time_tenths = kOpen;
    return p;
}

Selection opening(size_t hero, bool unrestricted = false, const Progress& p = opened()) {
    auto s = Selection::make(hero, p, unrestricted);
    EXPECT_TRUE(s.ok()) << s.error();
    return *s;
}

// Returns one inner list per pad value, empty for a silent frame, so the index of an entry is the
// frame it came from. The state carries over in s to the next call.
Events run(Selection& s, const std::vector<uint16_t>& pads, const Rules& r = rules()) {
    Events events;
    for (uint16_t pad : pads) events.push_back(s.step(pad, r));
    return events;
}

// Presses each button for one frame, releasing it for the next.
std::vector<uint16_t> taps(std::initializer_list<uint16_t> buttons) {
    // Each button costs two frames, so five taps make ten pads and ten event lists. The final 0
    // leaves the pad released, which makes the first button of a following script a fresh press.
    std::vector<uint16_t> pads;
    for (uint16_t b : buttons) {
        pads.push_back(b);
        pads.push_back(0);
    }
    return pads;
}

// Sequences are stored newest first but must be played oldest first, hence the reversal. As
// neighbouring values differ, each frame adds exactly one change to the history.
std::vector<uint16_t> entering(std::span<const uint16_t> sequence) {
    return {sequence.rbegin(), sequence.rend()};
}

// Drops the frame boundaries. Comparing the result with a single event proves it occurred once in
// the whole run, but not in which frame; tests that care also look at events.back().
std::vector<uint8_t> all(const Events& events) {
    std::vector<uint8_t> flat;
    for (const auto& e : events) flat.insert(flat.end(), e.begin(), e.end());
    return flat;
}

TEST(Morvek2Selection, OpensOnItsHeroAndRefusesAFourth) {
    const Selection s = opening(1, true);
    EXPECT_EQ(s.hero, 1u);
    EXPECT_EQ(s.shown, 1u);
    EXPECT_EQ(s.progress, opened());
    EXPECT_TRUE(s.unrestricted);
    // Three heroes are numbered 0 to 2, so 3 is the first index that make refuses.
    EXPECT_EQ(Selection::make(3, opened(), false).error(), "Invalid Morvek 2 selection hero");
}

// Where the cursor and the list stand after a pad script, and the events
// of every frame.
struct CursorCase {
    const char* what;
    size_t hero;
    bool unrestricted;
    std::vector<uint16_t> pads;
    size_t cursor;
    // The row at the top of the visible list. Four rows fit: with the cursor on 5 the list starts
    // at 2, and with the cursor on 10 it starts at 7.
    size_t first;
    Events events;
};

TEST(Morvek2Selection, CursorMovesOnFreshPressesToOpenOfferedSlots) {
    // Going down, the list scrolls once the cursor leaves its fourth row. Going up from cursor 5
    // with the list at 2, rows 4, 3 and 2 are still visible, so first changes only when the cursor
    // reaches 1.
    const std::vector<CursorCase> cases = {
        {"holding Down moves once", 0, false, {kDown, kDown, kDown}, 1, 0, {{kMove}, {}, {}}},
        {"a release and a new press move again", 0, false, {kDown, kDown, 0, kDown}, 2, 0, {{kMove}, {}, {}, {kMove}}},
        {"a new press on top of a held one is no fresh press", 0, false, {kDown, kDown | kUp}, 1, 0, {{kMove}, {}}},
        {"the list follows from the fifth row", 0, false, taps({kDown, kDown, kDown, kDown, kDown}), 5, 2,
         {{kMove}, {}, {kMove}, {}, {kMove}, {}, {kMove}, {}, {kMove}, {}}},
        {"Up keeps the list until the cursor passes its top", 0, false,
         taps({kDown, kDown, kDown, kDown, kDown, kUp, kUp, kUp, kUp}), 1, 1,
         {{kMove}, {}, {kMove}, {}, {kMove}, {}, {kMove}, {}, {kMove}, {}, {kMove}, {}, {kMove}, {}, {kMove}, {},
          {kMove}, {}}},
        {"Up at the top is silent", 0, false, {kUp}, 0, 0, {{}}},
        {"an empty slot stops the cursor although its record is open", 0, false, taps({kDown, kDown, kDown, kDown,
                                                                                     kDown, kDown}),
         5, 2, {{kMove}, {}, {kMove}, {}, {kMove}, {}, {kMove}, {}, {kMove}, {}, {}, {}}},
        {"an empty slot stops an unrestricted cursor too", 0, true, taps({kDown, kDown, kDown, kDown, kDown, kDown}),
         5, 2, {{kMove}, {}, {kMove}, {}, {kMove}, {}, {kMove}, {}, {kMove}, {}, {}, {}}},
        {"a closed mission stops the cursor", 1, false, taps({kDown, kDown}), 1, 0, {{kMove}, {}, {}, {}}},
        {"unrestricted passes closed missions to the last offered slot", 1, true, taps({kDown, kDown, kDown, kDown}),
         3, 0, {{kMove}, {}, {kMove}, {}, {kMove}, {}, {}, {}}},
        {"unrestricted reaches the eleventh slot and no further", 2, true,
         taps({kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown}), 10, 7,
         {{kMove}, {}, {kMove}, {}, {kMove}, {}, {kMove}, {}, {kMove}, {}, {kMove}, {}, {kMove}, {}, {kMove}, {},
          {kMove}, {}, {kMove}, {}, {}, {}}},
    };
    for (const CursorCase& c : cases) {
        SCOPED_TRACE(c.what);
        Selection s = opening(c.hero, c.unrestricted);
        // Taken before the run, so hero, progress, turn, angles and fade must all come out
        // unchanged.
        Selection expected = s;
        EXPECT_EQ(run(s, c.pads), c.events);
        expected.cursor = c.cursor;
        expected.first = c.first;
        expected.previous = c.pads.back();
        // Silent frames count too: five taps give 10.
        expected.frames = static_cast<int32_t>(c.pads.size());
        expected.history = s.history;  // checked on its own
        EXPECT_EQ(s, expected);
    }
}

// unlocked goes into the progress, while unrestricted is a property of the screen; either one is
// enough to reach the third hero.
struct HeroCase {
    const char* what;
    size_t from;
    uint16_t button;
    bool unlocked;
    bool unrestricted;
    size_t to;
};

TEST(Morvek2Selection, RightAndLeftTurnToTheNextHeroSkippingTheLockedThird) {
    const std::vector<HeroCase> cases = {
        {"Right from hero 0", 0, kRight, false, false, 1},
        {"Right from hero 1 skips the locked third to hero 0", 1, kRight, false, false, 0},
        {"Left from hero 0 skips the locked third to hero 1", 0, kLeft, false, false, 1},
        {"Left from hero 1", 1, kLeft, false, false, 0},
        {"Right from hero 1 reaches the unlocked third", 1, kRight, true, false, 2},
        {"Left from hero 0 reaches the unlocked third", 0, kLeft, true, false, 2},
        {"unrestricted reaches the third without the unlock", 1, kRight, false, true, 2},
        {"Right from the third", 2, kRight, true, false, 0},
        {"Left from the third", 2, kLeft, true, false, 1},
        {"Right and Left together: Right only", 0, kRight | kLeft, false, false, 1},
    };
    for (const HeroCase& c : cases) {
        SCOPED_TRACE(c.what);
        Progress p = opened();
        p.brennomar_unlocked = c.unlocked;
        Selection s = opening(c.from, c.unrestricted, p);
        // Non-zero values make the reset to the top of the list visible when the hero changes.
        s.cursor = 2;
        s.first = 1;
        Selection expected = s;
        EXPECT_EQ(s.step(c.button, rules()), std::vector<uint8_t>{kMove});
        expected.hero = c.to;
        expected.cursor = 0;
        expected.first = 0;
        // One frame of turning is 128. The new hero comes in from 2048 and stands at 1920 after
        // this frame, while the old one leaves from 0; Left and Right give the same signs. shown
        // is not edited, as it still names the old hero until the turn ends.
        expected.turn = 128;
        expected.angles[c.to] = 2048 - 128;
        expected.angles[c.from] = -128;
        expected.frames = 1;
        expected.previous = c.button;
        expected.history[0] = c.button;
        EXPECT_EQ(s, expected);
    }
}

TEST(Morvek2Selection, TheCarouselTurnsForSixteenFramesAndIgnoresRightMeanwhile) {
    Selection s = opening(0);
    // The second Right and the Left are fresh presses, each after a release, so only the running
    // turn can be what holds them back.
    std::vector<uint16_t> pads = {kRight, 0, kRight, 0, kLeft};
    // Stops one frame short of the full turn: 2048 / 128 is 16 frames.
    pads.resize(15, 0);
    const Events events = run(s, pads);
    EXPECT_EQ(all(events), std::vector<uint8_t>{kMove});
    EXPECT_EQ(s.hero, 1u);
    EXPECT_EQ(s.shown, 0u);
    EXPECT_EQ(s.turn, 15 * 128);

    EXPECT_TRUE(s.step(0, rules()).empty());
    EXPECT_EQ(s.shown, 1u);
    EXPECT_EQ(s.turn, 2048);
    // The hero that arrived rests at 0 and the one that left at -2048.
    EXPECT_EQ(s.angles, (std::array<int16_t, 3>{-2048, 0, 0}));

    // Turned round: the next press turns on, and only a whole turn ends it.
    EXPECT_EQ(s.step(kLeft, rules()), std::vector<uint8_t>{kMove});
    EXPECT_EQ(s.hero, 0u);
    // Hero 0 rested at -2048 and is put back to 2048 before it moves, so it enters from the same
    // side again.
    EXPECT_EQ(s.angles, (std::array<int16_t, 3>{2048 - 128, -128, 0}));
    run(s, std::vector<uint16_t>(14, 0));
    EXPECT_EQ(s.shown, 1u);
    run(s, {0});
    EXPECT_EQ(s.shown, 0u);
    // turn adds up across turns instead of restarting at 0, so the second one ends at 2 * 2048.
    EXPECT_EQ(s.turn, 4096);
    EXPECT_EQ(s.angles, (std::array<int16_t, 3>{0, -2048, 0}));
    EXPECT_EQ(s.frames, 32);
}

TEST(Morvek2Selection, CircleOnAnOpenOfferedSlotFadesOutAndEnds) {
    Selection s = opening(0);
    run(s, taps({kDown, kDown}));
    const Selection before = s;
    // The slot under the cursor is 2, a played mission. The press frame already brings the fade to
    // -16, and each later frame takes off another 8.
    EXPECT_EQ(s.step(kCircle, rules()), std::vector<uint8_t>{kAccept});
    EXPECT_EQ(s.fade, -16);
    EXPECT_FALSE(s.cancelled);
    // Buttons wait for the fade; its frames are silent.
    const Events events = run(s, {0, kDown, 0, kCross, kRight});
    EXPECT_TRUE(all(events).empty());
    EXPECT_EQ(s.cursor, 2u);
    EXPECT_EQ(s.hero, 0u);
    EXPECT_FALSE(s.cancelled);
    // With the 5 frames above this makes 28 after the press: -16 - 28 * 8 = -240, one frame before
    // the end.
    run(s, std::vector<uint16_t>(23, 0));
    EXPECT_FALSE(s.done);
    EXPECT_EQ(s.fade, -240);
    run(s, {0});
    EXPECT_TRUE(s.done);
    // 29 frames counted since the press: the press itself, 5 and 23. The frame that sets done is
    // the thirtieth.
    EXPECT_EQ(s.fade, -248);
    // The last frame ends before it counts.
    EXPECT_EQ(s.frames, before.frames + 29);
    // Once done, step leaves everything alone, even the frame count, the previous pad and the
    // history, so the whole object can be compared.
    const Selection finished = s;
    EXPECT_TRUE(s.step(kCircle, rules()).empty());
    EXPECT_TRUE(s.step(kCross, rules()).empty());
    EXPECT_EQ(s, finished);
}

// A fade of 0 means the press had no effect. Cancelling returns the same kAccept event as
// confirming, so only cancelled tells the two apart.
struct ConfirmCase {
    const char* what;
    size_t hero;
    size_t cursor;
    bool unrestricted;
    uint16_t pad;
    int16_t fade;
    bool cancelled;
    std::vector<uint8_t> events;
};

TEST(Morvek2Selection, CircleNeedsAnOpenOfferedSlotAndCrossAlwaysCancels) {
    const std::vector<ConfirmCase> cases = {
        {"Circle on a played mission", 0, 1, false, kCircle, -16, false, {kAccept}},
        {"Circle on an opened mission", 0, 4, false, kCircle, -16, false, {kAccept}},
        {"Circle on a closed mission", 1, 2, false, kCircle, 0, false, {}},
        {"Circle on a closed mission, unrestricted", 1, 2, true, kCircle, -16, false, {kAccept}},
        {"Circle on an empty slot", 0, 6, false, kCircle, 0, false, {}},
        {"Circle on an empty slot, unrestricted", 0, 6, true, kCircle, 0, false, {}},
        {"Cross", 1, 2, false, kCross, -16, true, {kAccept}},
        {"Circle and Cross: Cross", 0, 1, false, kCircle | kCross, -16, true, {kAccept}},
        {"Circle with a held button", 0, 1, false, kCircle | kSquare, -16, false, {kAccept}},
    };
    for (const ConfirmCase& c : cases) {
        SCOPED_TRACE(c.what);
        Selection s = opening(c.hero, c.unrestricted);
        // Set directly because presses could not bring the cursor to some of these rows, such as
        // the empty slot 6.
        s.cursor = c.cursor;
        EXPECT_EQ(s.step(c.pad, rules()), c.events);
        EXPECT_EQ(s.fade, c.fade);
        EXPECT_EQ(s.cancelled, c.cancelled);
        EXPECT_FALSE(s.done);
    }
    // A Circle after a cancel is not seen: the fade runs.
    Selection s = opening(0);
    run(s, {kCross, 0, kCircle});
    EXPECT_TRUE(s.cancelled);
}

TEST(Morvek2Selection, TheSecondSequenceOpensEveryClosedMissionAndKeepsPlayedRecords) {
    Selection s = opening(1);
    const Events events = run(s, entering(kSecond));
    EXPECT_EQ(all(events), std::vector<uint8_t>{kAccept});
    EXPECT_EQ(events.back(), std::vector<uint8_t>{kAccept});
    Progress expected = opened();
    // The change reaches the records of all heroes, not only the selected one, and touches only
    // those still closed; played times and open marks stay.
    for (auto& hero : expected.records)
        for (Record& r : hero)
            if (r.time_tenths == kClosed) r.time_tenths = kOpen;
    EXPECT_EQ(s.progress, expected);
    EXPECT_EQ(s.progress.records[0][0], (Record{6, 3, 900, 4321}));
    EXPECT_FALSE(s.progress.brennomar_unlocked);
    // The unlock sound is the same kAccept that leaving the screen gives, so the fade shows that
    // the screen stays.
    EXPECT_EQ(s.fade, 0);
    // Now the closed missions let the cursor pass.
    run(s, {0});
    run(s, taps({kDown, kDown, kDown}));
    EXPECT_EQ(s.cursor, 3u);
    // Holding the last value neither repeats the sound nor the change.
    Selection again = opening(1);
    // The repeated value is no change, so it adds nothing to the history and the sequence is not
    // matched a second time.
    std::vector<uint16_t> pads = entering(kSecond);
    pads.push_back(pads.back());
    EXPECT_EQ(all(run(again, pads)), std::vector<uint8_t>{kAccept});
}

TEST(Morvek2Selection, TheFirstSequenceUnlocksTheThirdHero) {
    Selection s = opening(1);
    const Events events = run(s, entering(kFirst));
    EXPECT_EQ(events.back(), std::vector<uint8_t>{kAccept});
    // The sequence contains a fresh Up, which stays silent because the cursor is on the top row.
    // The one event is the unlock.
    EXPECT_EQ(all(events), std::vector<uint8_t>{kAccept});
    Progress expected = opened();
    expected.brennomar_unlocked = true;
    EXPECT_EQ(s.progress, expected);
    // A release first, as L1 is still held. Right from hero 1 would skip to hero 0 if the third
    // were still locked.
    run(s, {0, kRight});
    EXPECT_EQ(s.hero, 2u);
}

TEST(Morvek2Selection, ASequenceWithAWrongValueOrBeforeItsEndUnlocksNothing) {
    std::vector<uint16_t> wrong = entering(kFirst);
    // Replaces the release between Up and Select. The new value differs from both neighbours, so
    // the number of changes stays 26 and only the content is wrong.
    wrong[12] = kSquare | kL1;
    std::vector<uint16_t> short_of_one = entering(kSecond);
    short_of_one.pop_back();
    for (const auto& pads : {wrong, short_of_one}) {
        Selection s = opening(1);
        EXPECT_TRUE(all(run(s, pads)).empty());
        EXPECT_EQ(s.progress, opened());
    }
    // The newest values count, whatever came before them.
    Selection s = opening(1);
    // Six extra changes come before the 18 of the sequence, so a match must look at the newest
    // entries alone.
    std::vector<uint16_t> pads = taps({kSquare, kTriangle, kR1});
    const std::vector<uint16_t> sequence = entering(kSecond);
    pads.insert(pads.end(), sequence.begin(), sequence.end());
    EXPECT_EQ(all(run(s, pads)), std::vector<uint8_t>{kAccept});
}

TEST(Morvek2Selection, HistoryKeepsTheLastThirtyChangesNewestFirst) {
    Selection s = opening(0);
    std::vector<uint16_t> pads;
    // 31 distinct values, each held for two frames, and a final release make 32 changes, two more
    // than the history keeps.
    for (uint16_t i = 1; i <= 31; ++i) {
        pads.push_back(static_cast<uint16_t>(i << 8));
        pads.push_back(static_cast<uint16_t>(i << 8));  // held: no change
    }
    pads.push_back(0);
    run(s, pads);
    std::array<uint16_t, kHistory> expected{};
    expected[0] = 0;
    // Entry 1 is 31 << 8 and entry 29 is 3 << 8; the two oldest values, 1 << 8 and 2 << 8, have
    // dropped out.
    for (size_t k = 1; k < kHistory; ++k) expected[k] = static_cast<uint16_t>((32 - k) << 8);
    EXPECT_EQ(s.history, expected);
}

TEST(Morvek2Selection, BinaryAndJsonFormsRoundTripAndRefuseImpossibleSlots) {
    Selection s = opening(0, false);
    run(s, taps({kDown, kDown, kDown, kDown, kDown}));
    // Saves in the middle of a turn, where hero is 1 but shown is still 0 and the angles are not
    // at rest, so mixed-up fields would show after reading back.
    run(s, {kRight, 0, 0});
    s.step(kCross, rules());
    const auto bytes = codec::encode(s);
    const auto back = codec::decode<Selection>(bytes);
    // ASSERT rather than EXPECT, because the next line dereferences the result and must not run
    // after a failed decode.
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, s);
    morvek_test::expect_truncations_end_early<Selection>(bytes);
    // Hero, then the shown hero, the cursor and the first row.
    morvek_test::expect_refused<Selection>(bytes, {
                                                      {"hero 3", 0, 3, "Invalid Morvek 2 selection hero or mission slot"},
                                                      {"shown 3", 1, 3, "Invalid Morvek 2 selection hero or mission slot"},
                                                      {"cursor 11", 2, 11, "Invalid Morvek 2 selection hero or mission slot"},
                                                      {"first 11", 3, 11, "Invalid Morvek 2 selection hero or mission slot"},
                                                  });
    const std::string json = codec::compact(codec::to_json(s));
    const auto read = codec::read_json<Selection>(std::string_view(json));
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(*read, s);
}

TEST(Morvek2Selection, AScreenOutsideItsListStepsAsFinished) {
    Selection s = opening(0);
    // One past the last row, 10. The press must neither give an event nor change any field, just
    // as on a screen that is done.
    s.cursor = 11;
    const Selection before = s;
    EXPECT_TRUE(s.step(kCircle, rules()).empty());
    EXPECT_EQ(s, before);
}

}  // namespace
}  // namespace morvek_core::morvek2::selection
