/*
 * Drives Ranged::update and Dog::update one frame at a time and pins the buttons, forced turn and
 * state that come out. Small setters compose a change to a default stage, and table rows pair that
 * change with the values expected from it. Each loop applies the change, builds the context from
 * the finished stage and runs the update. Yaw, selected item and visibility are read back from the
 * stage, while the thrown flag and the waiting counter live in the Ranged or Dog object. Two tests
 * keep one such object over several frames to show what carries over.
 */
#include "core/morvek2/ai/combat/ranged.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/morvek2/ai/combat/context.h"
#include "core/morvek2/ai/decision.h"
#include "core/morvek2/input.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::ai::combat {
namespace ranged_test {

namespace draw = morvek_test::draw;
using behavior::Decision;
using morvek_test::CombatStage;
using morvek_test::Draw;
using morvek_test::seed_where;

using input::kDown;
using input::kLeft;
using input::kRight;
using input::kSquare;
using input::kTriangle;
using input::kUp;
using steering::ForcedInput;
constexpr int16_t kArcher = morvek_test::kCombatArcherKind;
constexpr int16_t kGunner = morvek_test::kCombatGunnerKind;

// A change to the default stage: the guard 6000 from its target, facing it
// straight (facing 0, angle 0), difficulty 2, nothing carried.
using Set = std::function<void(CombatStage&)>;

// Runs the setters in the order given, so a later one overrides an earlier one on the same field:
// all({retreat, at(1499)}) keeps the facing and angle of 40 and replaces only the distance. The
// list is captured by value because the parameter ends with this call, while the returned function
// runs later in the test loop.
Set all(std::vector<Set> sets) {
    return [sets](CombatStage& s) {
        for (const Set& set : sets) set(s);
    };
}
Set at(int32_t distance) {
    return [=](CombatStage& s) { s.place_target(distance); };
}
// Kept apart from angle(): this value gates a choice, such as 199 allowing a shot and 200 refusing
// it, while the sight angle decides which turn is pressed and how far a snap moves the yaw. A row
// that sets only one leaves the other at 0.
Set facing(int32_t f) {
    return [=](CombatStage& s) { s.facing = f; };
}
Set angle(int16_t a) {
    return [=](CombatStage& s) { s.guard.sight.angle = a; };
}
Set carry(std::vector<uint8_t> items) {
    return [=](CombatStage& s) {
        for (const uint8_t i : items) s.guard.actor.inventory.counts[i] = 1;
    };
}
// kNoTarget is not written as a state but empties the optional. Any other value is stored through
// the optional, so the target must still be present when the setter runs.
Set target_state(uint8_t state) {
    return [=](CombatStage& s) {
        if (state == kNoTarget) {
            s.target.reset();
        } else {
            s.target->state = state;
        }
    };
}
// Assigns the whole flag word instead of adding bits. at_an_edge() does the same, so if both are
// combined only the later one holds.
Set flags(uint32_t f) {
    return [=](CombatStage& s) { s.guard.actor.flags = f; };
}
Set state(actor::State::Value value) {
    return [=](CombatStage& s) { s.guard.actor.state = value; };
}
Set frame(int16_t f) {
    return [=](CombatStage& s) { s.guard.actor.motion.frame = f; };
}
Set held(uint16_t buttons) {
    return [=](CombatStage& s) { s.guard.actor.pad.held = buttons; };
}
Set forced() {
    return [](CombatStage& s) { s.guard.behavior.forced = ForcedInput{0x20, 3}; };
}
Set visibility(sight::Visibility v) {
    return [=](CombatStage& s) { s.visibility = v; };
}
// Blocked at an edge with floor only to the right: steering toward a target
// off to the right turns on the spot for 600 / 16 + 1 frames.
Set at_an_edge() {
    return [](CombatStage& s) {
        s.guard.actor.flags = 0x40000;
        s.ahead.height = std::nullopt;
        s.guard.surroundings.right.height = 0;
    };
}
const ForcedInput kEdgeTurn{kRight, 38};

// Draws on the new seed: the shot's chance (byte below difficulty 2's 128),
// and the type-4 weapon's second roll against its masks 3 and 15.
const Draw likely = draw::byte_below(128), unlikely = draw::byte_at_least(128);
const Draw tenth = draw::r15_multiple(10), not_tenth = draw::r15_multiple(10, false);
// Passes mask 3 but fails mask 15: bits 16 and 17 of the seed are clear while bit 18 or 19 is set.
// With 4 in those four bits, 4 & 3 is 0 but 4 & 15 is 4. This tells the two masks apart, which a
// draw of 0 could not.
const Draw quarter_only{[](uint32_t s) { return ((s >> 16) & 3) == 0 && ((s >> 16) & 15) != 0; }};

struct RangedRow {
    std::string name;
    Set set;
    // Used twice: the seed is chosen to meet these draws, and their number is the exact count of
    // random calls expected. An empty list therefore claims that the frame rolls nothing.
    std::vector<Draw> draws;
    uint16_t buttons;
    uint8_t delay = 0;
    // The flag before the update, with thrown_after as its counterpart. A row that starts true and
    // leaves thrown_after at false checks that the frame clears it, as the retreat at 1000 does.
    bool thrown = false;
    std::optional<ForcedInput> forced = std::nullopt;
    bool thrown_after = false;
    int16_t yaw = 2048;
    std::optional<uint8_t> selected = 0;  // the stage starts with item 0 selected
    int16_t kind = kArcher;
    // When not empty, the update must fail with exactly this text, and apart from the number of
    // draws nothing else in the row is compared.
    std::string error = "";
};

TEST(Morvek2Ranged, UpdateByDistanceFacingAndDraws) {
    const Set retreat = all({at(1000), facing(40), angle(40)});
    const Set band = all({at(2000), facing(199), angle(40)});
    const Set shooting = all({at(6000), facing(199)});
    // Many neighbouring rows straddle a limit, so that a slip between < and <= shows up: 3500
    // against 3501 for the caltrops, 199 against 200 for the facing, 3000 against 3001 for
    // stepping back, and 20 against 21 for the delay, which at difficulty 2 must exceed 10 x 2.
    // Where a frame rolls twice, the order of the draws matters: the type 4 weapon rolls the
    // shot's chance first and its own mask second.
    const std::vector<RangedRow> rows = {
        // Close and looking elsewhere.
        {"close, facing away: Up", all({at(3500), facing(1000), carry({5})}), {}, kUp},
        {"caltrops on 1 in 4", all({at(3501), facing(1000), carry({5})}), {draw::quarter()}, kTriangle, 0, false,
         std::nullopt, true, 2048, item::kCaltrops},
        {"caltrops once an encounter", all({at(4000), facing(1000), carry({5})}), {draw::quarter()}, kUp, 0, true,
         std::nullopt, true},
        {"no caltrops on the other 3 in 4", all({at(4000), facing(1000), carry({5})}), {draw::quarter(false)}, kUp},
        {"no caltrops without them", all({at(4000), facing(1000)}), {}, kUp},
        // Close and facing the target: turn and back off.
        {"1000 away: turns and steps back", retreat, {}, kRight | kDown, 0, true},
        {"1499: steps back", all({retreat, at(1499)}), {}, kRight | kDown},
        {"2000 facing it: attacks on 1 in 10 and snaps", band, {tenth}, kSquare, 0, true, std::nullopt, false, 2088},
        {"2000 otherwise turns without Down", band, {not_tenth}, kRight},
        {"2000 at facing 200: turns even on the tenth", all({band, facing(200)}), {tenth}, kRight},
        {"3000 still in the band", all({band, at(3000)}), {not_tenth}, kRight},
        {"3001 steps back", all({band, at(3001)}), {}, kRight | kDown},
        {"the forced turn of an edge passes", all({retreat, at_an_edge()}), {}, kRight | kDown, 0, false, kEdgeTurn},
        // The shot.
        {"shot: Square, snapped", all({shooting, angle(100)}), {likely}, kSquare, 21, false, std::nullopt, false,
         2148},
        {"shot waits while the delay is 10 x difficulty", shooting, {}, 0, 20},
        {"shot sooner under 0x80000", all({shooting, flags(0x80000)}), {likely}, kSquare, 11},
        {"shot fails its chance: aims", shooting, {unlikely}, 0, 21},
        {"shot fails its chance beyond 15000: walks", all({shooting, at(15001)}), {unlikely}, kUp, 21},
        {"shot at facing 200: aims", all({shooting, facing(200)}), {}, 0, 21},
        {"type 4 at a standing target: 1 in 4", shooting, {likely, draw::quarter()}, kSquare, 21, false, std::nullopt,
         false, 2048, 0, kGunner},
        {"type 4 at a standing target: otherwise none", shooting, {likely, draw::quarter(false)}, 0, 21, false,
         std::nullopt, false, 2048, 0, kGunner},
        {"type 4 at a swimmer: 1 in 16", all({shooting, target_state(actor::State::Swimming)}),
         {likely, draw::sixteenth()}, kSquare, 21, false, std::nullopt, false, 2048, 0, kGunner},
        {"type 4 at a swimmer: a quarter draw is not enough", all({shooting, target_state(actor::State::Swimming)}),
         {likely, quarter_only}, 0, 21, false, std::nullopt, false, 2048, 0, kGunner},
        {"shot without a registry record", shooting, {likely}, 0, 21, false, std::nullopt, false, 2048, 0,
         morvek_test::kCombatMissingKind, kMissingRangedActor},
        {"shot without a target", all({shooting, target_state(kNoTarget)}), {likely}, 0, 21, false, std::nullopt,
         false, 2048, 0, kArcher, kMissingTarget},
        // Walking and aiming.
        {"within 15000: stands", at(15000), {}, 0},
        {"beyond 15000: walks", at(15001), {}, kUp},
        {"aim: Right alone", all({at(15001), angle(201)}), {}, kRight},
        {"aim: Left alone over the shot", all({shooting, angle(-201)}), {likely}, kLeft, 21},
        {"aim keeps the walk's forced turn", all({at(16000), angle(300), at_an_edge()}), {}, kRight, 0, false,
         kEdgeTurn},
        {"aim: the grenade on 1 in 10", all({at(6000), carry({6, 10})}), {tenth}, kTriangle, 0, false, std::nullopt,
         false, 2048, item::kGrenade},
        {"aim: else the smoke bomb", all({at(6000), carry({6, 10})}), {not_tenth, tenth}, kTriangle, 0, false,
         std::nullopt, false, 2048, item::kSmoke},
        {"aim: neither keeps the shot", all({shooting, carry({6, 10})}), {likely, not_tenth, not_tenth}, kSquare, 21},
        // Attacking, and the states that press nothing.
        {"attack on the combo frame: turning", all({state(actor::State::Attack), frame(morvek_test::kCombatCombo),
                                                     at(19999), facing(499), angle(301)}),
         {}, kSquare | kRight},
        {"attack: Square not while held", all({state(actor::State::Attack), frame(morvek_test::kCombatCombo),
                                               at(19999), facing(499), angle(-301), held(kSquare)}),
         {}, kLeft},
        {"attack beyond 19999: the roll", all({state(actor::State::Attack), frame(morvek_test::kCombatCombo),
                                               at(20000)}),
         {draw::r15_multiple(3)}, kSquare},
        {"attack off the combo frame: nothing", all({state(actor::State::Attack), frame(3)}), {}, 0},
        {"jumping: nothing", all({retreat, state(actor::State::Jumping)}), {}, 0},
        {"using an item: nothing", all({retreat, state(actor::State::Item)}), {}, 0},
        {"forced: nothing", all({retreat, forced()}), {}, 0},
    };
    for (const RangedRow& row : rows) {
        CombatStage stage = morvek_test::fighter_stage(row.kind, 6000);
        row.set(stage);
        stage.random = random::Random(seed_where(row.draws));
        Ranged ranged{row.delay, row.thrown};
        Context context = stage.context();
        const Result<Decision> decision = Ranged::update(ranged, context);
        // Checked before the error branch, so failing rows count their rolls too: a missing record
        // or target is reported only after the shot's chance has used one draw.
        EXPECT_EQ(stage.random.calls, row.draws.size()) << row.name;
        if (!row.error.empty()) {
            EXPECT_EQ(decision.error(), row.error) << row.name;
            continue;
        }
        ASSERT_TRUE(decision.ok()) << row.name << ": " << decision.error();
        EXPECT_EQ(decision.value().buttons, row.buttons) << row.name;
        EXPECT_EQ(decision.value().forced, row.forced) << row.name;
        EXPECT_EQ(decision.value().motion, std::nullopt) << row.name;
        EXPECT_EQ(ranged.thrown_item, row.thrown_after) << row.name;
        EXPECT_EQ(stage.guard.actor.rotation.y, row.yaw) << row.name;
        // A snap moves the sight angle into the yaw: 2048 + 100 gives 2148 and the angle drops to
        // 0. If the angle stayed at 100, a later reader could apply the same turn twice.
        if (row.yaw != 2048) EXPECT_EQ(stage.guard.sight.angle, 0) << row.name;
        const auto& chosen = stage.guard.actor.inventory.selected;
        EXPECT_EQ(chosen ? std::optional<uint8_t>(chosen->number) : std::nullopt, row.selected) << row.name;
    }
}

// Shares one Ranged over four frames, as the rule under test lives in its thrown flag: a throw
// sets it, the set flag blocks the next throw, and the retreat clears it again.
TEST(Morvek2Ranged, CaltropsOnlyOnceUntilTheNextRetreat) {
    CombatStage stage = morvek_test::fighter_stage(kArcher, 4000);
    // Three in stock, so the refused second throw can't come from having run out.
    stage.guard.actor.inventory.counts[item::kCaltrops] = 3;
    Ranged ranged;
    const auto frame = [&](int32_t distance, int32_t f, const Draw& d) {
        stage.place_target(distance);
        stage.facing = f;
        stage.random = random::Random(seed_where({d}));
        stage.guard.actor.inventory.selected.reset();
        Context context = stage.context();
        return Ranged::update(ranged, context).value().buttons;
    };
    EXPECT_EQ(frame(4000, 1500, draw::quarter()), kTriangle);
    EXPECT_EQ(frame(4000, 1500, draw::quarter()), kUp);  // thrown already
    EXPECT_TRUE(ranged.thrown_item);
    EXPECT_EQ(frame(2000, 300, not_tenth), 0);  // the retreat: no turn (angle 0), the encounter ends
    EXPECT_FALSE(ranged.thrown_item);
    EXPECT_EQ(frame(4000, 1500, draw::quarter()), kTriangle);
}

// A target nearer than 20000 turns Unnoticed and Suspicious into Unchanged, while Hidden stays
// Hidden even at 100. The new value is written back to the stage, also on a frame ruled by a
// forced input.
TEST(Morvek2Ranged, VerdictRefreshedWithinReach) {
    using sight::Visibility;
    const struct {
        int32_t distance;
        Visibility before, after;
    } cases[] = {{19999, Visibility::Unnoticed, Visibility::Unchanged},
                 {20000, Visibility::Unnoticed, Visibility::Unnoticed},
                 {100, Visibility::Hidden, Visibility::Hidden},
                 {19999, Visibility::Suspicious, Visibility::Unchanged}};
    for (const auto& c : cases) {
        CombatStage stage = morvek_test::fighter_stage(kArcher, c.distance);
        stage.visibility = c.before;
        stage.guard.behavior.forced = ForcedInput{0x20, 3};  // the refresh comes first
        Ranged ranged;
        Context context = stage.context();
        ASSERT_TRUE(Ranged::update(ranged, context).ok());
        EXPECT_EQ(stage.visibility, c.after) << c.distance;
    }
}

// The update counts first and chooses afterwards, so the stage of the chase follows waiting_after
// and not waiting: 28 going in becomes 29 and still gives Up alone.
struct DogRow {
    std::string name;
    Set set;
    uint8_t waiting;
    uint16_t buttons;
    uint8_t waiting_after;
    std::optional<ForcedInput> forced = std::nullopt;
};

TEST(Morvek2Dog, BitesCloseAndChasesInThreeStages) {
    // The target 40 to the right: steering turns right and walks.
    const Set chasing = all({at(5000), facing(40), angle(40)});
    // A bite needs a distance below 2000 and a facing below 200, and it leaves the counter alone.
    // The last row joins a forced input with the attack state: attacking by itself would restart
    // the counter at 0, so keeping 50 shows that the forced input is tested first.
    const std::vector<DogRow> rows = {
        {"1999, facing 199: bites", all({at(1999), facing(199)}), 7, kSquare, 7},
        {"2000: chases", all({at(2000), facing(199), angle(40)}), 7, kUp, 8},
        {"1999 at facing 200: chases", all({at(1999), facing(200), angle(40)}), 7, kUp, 8},
        {"waiting 29: Up alone", chasing, 28, kUp, 29},
        {"waiting 89: the turn alone", chasing, 88, kRight, 89},
        {"waiting 90: all of the steering", chasing, 89, kRight | kUp, 90},
        {"the steering's forced turn passes", all({chasing, at_an_edge()}), 100, kRight | kUp, 101, kEdgeTurn},
        {"the forced turn passes while running straight", all({chasing, at_an_edge()}), 0, kUp, 1, kEdgeTurn},
        {"jumping: waiting restarts", all({chasing, state(actor::State::Jumping)}), 50, 0, 0},
        {"attacking: waiting restarts", all({chasing, state(actor::State::Attack)}), 50, 0, 0},
        {"forced: nothing, waiting kept", all({chasing, forced(), state(actor::State::Attack)}), 50, 0, 50},
    };
    for (const DogRow& row : rows) {
        CombatStage stage = morvek_test::fighter_stage(morvek_test::kCombatDogKind, 6000);
        row.set(stage);
        Dog dog{row.waiting};
        Context context = stage.context();
        const Result<Decision> decision = Dog::update(dog, context);
        ASSERT_TRUE(decision.ok()) << row.name << ": " << decision.error();
        EXPECT_EQ(decision.value().buttons, row.buttons) << row.name;
        EXPECT_EQ(decision.value().forced, row.forced) << row.name;
        EXPECT_EQ(dog.waiting, row.waiting_after) << row.name;
        EXPECT_EQ(stage.random.calls, 0u) << row.name;
    }
}

TEST(Morvek2Dog, ChaseWrapsAfter256FramesAndRunsStraightAgain) {
    CombatStage stage = morvek_test::fighter_stage(morvek_test::kCombatDogKind, 5000);
    stage.facing = 40;
    stage.guard.sight.angle = 40;
    Dog dog;
    std::vector<uint16_t> pressed;
    // Call i works with a counter of i + 1, so call 255 wraps it and call 256 brings it to the 1
    // checked at the end. The test leaves the stage as it is between calls, with the target at
    // 5000, so the change in buttons comes from the counter.
    for (int i = 0; i < 257; ++i) {
        Context context = stage.context();
        pressed.push_back(Dog::update(dog, context).value().buttons);
    }
    EXPECT_EQ(pressed[28], kUp);            // waiting 29
    EXPECT_EQ(pressed[29], kRight);         // 30
    EXPECT_EQ(pressed[89], kRight | kUp);   // 90
    EXPECT_EQ(pressed[254], kRight | kUp);  // 255
    EXPECT_EQ(pressed[255], kUp);           // wrapped to 0
    EXPECT_EQ(dog.waiting, 1);
}

}  // namespace ranged_test
}  // namespace morvek_core::morvek2::ai::combat
