/*
 * Runs the melee decision programs on a staged guard and compares the chosen buttons, motion,
 * engagement, selected item and number of random draws. Most cases are table rows: a Set changes a
 * default stage, play() runs one decision on it, and check() compares the outcome. Many rows sit
 * in pairs on either side of a distance, facing or delay limit, so moving a limit by one breaks a
 * named row. The last test instead steps two guards for 900 frames and shows that encoded and
 * decoded records continue exactly like an uninterrupted run.
 */
#include "core/morvek2/ai/combat/melee.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "core/morvek2/ai/combat/context.h"
#include "core/morvek2/ai/decision.h"
#include "core/morvek2/input.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::ai::combat {
namespace {

namespace codec = morvek_assets::codec;
namespace draw = morvek_test::draw;
using behavior::Decision;
using morvek_test::CombatStage;
using morvek_test::Draw;
using morvek_test::seed_where;

using input::kCross;
using input::kDown;
using input::kLeft;
using input::kRight;
using input::kSquare;
using input::kTriangle;
using input::kUp;
// The guard kind of each row that names no other; rows about a special attack or taunt pass their
// own kind number.
constexpr int16_t kPlain = morvek_test::kCombatBladeKind;

// A change to the default stage: an engaged guard on frame 0 of its
// motion, facing 300 off its target 2500 ahead, at full health.
using Set = std::function<void(CombatStage&, Melee&)>;

// Applies the changes in list order, so a later one wins over an earlier one on the same field. A
// shared base can therefore come first and be overridden: all({going_on, at(2999)}) ends at 2999
// although going_on places the target at 2500. The list is captured by copy because the returned
// function outlives the argument.
Set all(std::vector<Set> sets) {
    return [sets](CombatStage& s, Melee& m) {
        for (const Set& set : sets) set(s, m);
    };
}
Set at(int32_t distance) {
    return [=](CombatStage& s, Melee&) { s.place_target(distance); };
}
// Facing is set apart from the signed angle, and neither setter updates the other. A row that sets
// only angle(201) still faces 300 off, and a row may pair facing(512) with angle(0) to test the
// limit and the turn direction separately.
Set facing(int32_t f) {
    return [=](CombatStage& s, Melee&) { s.facing = f; };
}
// The sign decides the side of a turn in the tables below: 201 gives Right and -201 gives Left.
Set angle(int16_t a) {
    return [=](CombatStage& s, Melee&) { s.guard.sight.angle = a; };
}
Set player_angle(int16_t a) {
    return [=](CombatStage& s, Melee&) { s.guard.sight.player_angle = a; };
}
Set health(int16_t h) {
    return [=](CombatStage& s, Melee&) { s.guard.actor.health = h; };
}
// Sets one of each listed item and clears none, so two carry() calls in one row add up.
Set carry(std::vector<uint8_t> items) {
    return [=](CombatStage& s, Melee&) {
        for (const uint8_t i : items) s.guard.actor.inventory.counts[i] = 1;
    };
}
// Removing the target is final within a row: any other state, and target_flags() too, writes
// through the optional, so neither may follow a change that has reset it.
Set target_state(uint8_t state) {
    return [=](CombatStage& s, Melee&) {
        if (state == kNoTarget) {
            s.target.reset();
        } else {
            s.target->state = state;
        }
    };
}
Set target_flags(uint32_t flags) {
    return [=](CombatStage& s, Melee&) { s.target->flags = flags; };
}
Set flags(uint32_t f) {
    return [=](CombatStage& s, Melee&) { s.guard.actor.flags = f; };
}
// Frame 0 is where the rows expect fresh decisions; on most other frames they expect the held
// buttons to be carried over, filtered by the program.
Set frame(int16_t f) {
    return [=](CombatStage& s, Melee&) { s.guard.actor.motion.frame = f; };
}
Set loops(int16_t n) {
    return [=](CombatStage& s, Melee&) { s.guard.actor.motion.loops = n; };
}
Set motion(int16_t action) {
    return [=](CombatStage& s, Melee&) { s.guard.actor.motion.action = action; };
}
Set state(actor::State::Value value) {
    return [=](CombatStage& s, Melee&) { s.guard.actor.state = value; };
}
Set held(uint16_t buttons) {
    return [=](CombatStage& s, Melee&) { s.guard.actor.pad.held = buttons; };
}
// Takes a signed value, so the Square bit 0x8000 has to be passed as -32768.
Set player_held(int16_t buttons) {
    return [=](CombatStage& s, Melee&) { s.player_held = buttons; };
}
Set difficulty(uint64_t d) {
    return [=](CombatStage& s, Melee&) { s.difficulty = d; };
}
// Every item roll succeeds.
Set sure_items() {
    return [](CombatStage& s, Melee&) { s.rules.item_odds = {1, 1, 1}; };
}
// None stands for no height ahead at all, which is different from ground at height 0.
Set ahead(std::optional<int32_t> height) {
    return [=](CombatStage& s, Melee&) { s.ahead.height = height; };
}
// Needed because play() starts each guard engaged, while the approach rows want one that has not
// reached its target yet.
Set disengaged() {
    return [](CombatStage&, Melee& m) { m.engaged = false; };
}
Set delay(uint8_t d) {
    return [=](CombatStage&, Melee& m) { m.attack_delay = d; };
}
// Gives the guard an approach point in advance. Rows with a zero offset expect one draw for a new
// point, while offset(0, 1) is enough to count as an existing point and expects no such draw.
Set offset(int32_t x, int32_t z) {
    return [=](CombatStage&, Melee& m) { m.offset = {x, 0, z}; };
}
Set near(size_t category, int16_t range) {
    return [=](CombatStage& s, Melee&) { s.rules.approach[category] = range; };
}
Set forced() {
    return [](CombatStage& s, Melee&) { s.guard.behavior.forced = steering::ForcedInput{0x20, 3}; };
}

// One table line: the changes to make, the random draws the program must consume, and the expected
// outcome. The defaults describe a decision that succeeds, sets no motion and leaves item number 0
// selected.
struct Row {
    std::string name;
    Set set;
    // In the order the program draws them. The length matters as much as the contents, because
    // check() compares it with the generator's call count; draw::any() holds the place of a draw
    // whose value does not matter.
    std::vector<Draw> draws;
    uint16_t buttons;
    std::optional<bool> engaged = std::nullopt;  // unchecked when none
    // Unlike engaged, this is compared even when none: an empty value says that the decision must
    // carry no motion.
    std::optional<uint16_t> motion = std::nullopt;
    std::optional<uint8_t> selected = 0;
    int16_t kind = kPlain;
    // Empty means the decision must succeed. Otherwise the text must match exactly, and the
    // buttons and motion of the row are ignored.
    std::string error = "";
};

using Program = std::function<Result<Decision>(Melee&, Context&)>;

// Keeps the stage and the melee state beside the decision, since the programs also change the
// guard, the offset, the delay and the generator.
struct Outcome {
    CombatStage stage;
    Melee melee;
    Result<Decision> decision;
};

// Plays one decision from a newly built stage, so rows cannot influence each other and the same
// row can be played twice with the same result.
Outcome play(const Program& program, const Row& row) {
    Outcome out{CombatStage::create(row.kind), Melee{}, Decision{}};
    // These defaults come before row.set so that a row can override them.
    out.melee.engaged = true;
    out.stage.facing = 300;
    row.set(out.stage, out.melee);
    // Seeded after the row's changes with a seed picked to satisfy its draws in order, so a row
    // can name the roll it needs instead of a magic seed. Without draws the seed is irrelevant as
    // long as the program draws nothing.
    out.stage.random = random::Random(seed_where(row.draws));
    Context context = out.stage.context();
    out.decision = program(out.melee, context);
    // The context holds its own copy of the facing. A program that snaps the guard onto its target
    // changes only that copy, so it is written back for the caller to compare.
    out.stage.facing = context.facing;
    return out;
}

// Plays each row and compares it under the row's name. An unexpected error is reported once and
// skips the other comparisons for that row, while an expected error still has its engagement,
// selection and draw count checked.
void check(const Program& program, const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        const Outcome out = play(program, row);
        const auto& stage = out.stage;
        if (!row.error.empty()) {
            EXPECT_EQ(out.decision.error(), row.error) << row.name;
        } else if (!out.decision.ok()) {
            ADD_FAILURE() << row.name << ": " << out.decision.error();
            continue;
        } else {
            EXPECT_EQ(out.decision.value().buttons, row.buttons) << row.name;
            EXPECT_EQ(out.decision.value().motion, row.motion) << row.name;
        }
        if (row.engaged) {
            EXPECT_EQ(out.melee.engaged, *row.engaged) << row.name;
        }
        const auto& chosen = stage.guard.actor.inventory.selected;
        // The selection is an optional item, so it is reduced to its number first; none then
        // matches only a row that expects nothing selected.
        EXPECT_EQ(chosen ? std::optional<uint8_t>(chosen->number) : std::nullopt, row.selected) << row.name;
        // An exact count catches a roll that was added, dropped or skipped early even when the
        // buttons come out the same. On error rows it also shows whether the program failed before
        // or after drawing.
        EXPECT_EQ(stage.random.calls, row.draws.size()) << row.name;
    }
}

Program blade = [](Melee& m, Context& c) { return Melee::blade(m, c); };
Program heavy = [](Melee& m, Context& c) { return Melee::heavy(m, c); };
Program unarmed = [](Melee& m, Context& c) { return Melee::unarmed(m, c); };

// Turns a single band, which returns only buttons and may report a motion through its last
// argument, into a Program that check() can run. An error from the step is passed on unchanged;
// otherwise the buttons and the motion are packed into a Decision.
Program band(std::function<Result<uint16_t>(Melee&, Context&, std::optional<uint16_t>&)> step) {
    return [step](Melee& m, Context& c) -> Result<Decision> {
        // Starts empty, so a band that never touches it yields a decision without a motion.
        std::optional<uint16_t> motion;
        const uint16_t buttons = MORVEK_TRY(step(m, c, motion));
        Decision d;
        d.motion = motion;
        d.buttons = buttons;
        return d;
    };
}

// A byte below 128 takes the likely branch on the default difficulty. Rows on other difficulties
// spell out their own bound, such as 64 on difficulty 1 and 192 on difficulty 3.
const Draw likely = draw::byte_below(128), unlikely = draw::byte_at_least(128), yes = draw::bit16(),
           no = draw::bit16(false);

TEST(Morvek2Melee, OpeningOfTheWeaponPrograms) {
    // Adds to a row what the opening steps can change besides the buttons. The defaults are the
    // untouched values, so a case lists only what it expects to move.
    struct Case {
        std::string name;
        Program program;
        Set set;
        std::vector<Draw> draws;
        uint16_t buttons;
        int16_t yaw = 2048;
        int16_t angle_after = 0;
        uint8_t attack_delay = 0;
        int32_t facing_after = 300;
    };
    // Engaged off the beat with the target 2500 ahead, so a program that
    // goes on only carries its held buttons (none) over.
    const Set going_on = all({frame(5), at(2500)});
    // Two cases carry arithmetic. The lunge at facing 199 adds the angle to the yaw, 2048 + 150 =
    // 2198, and leaves angle and facing at 0, while at 200 nothing turns. The delay is a byte, so
    // 250 + 10 = 260 wraps to 4. For a jumping guard the limit is exclusive: Square at 2999,
    // nothing at 3000.
    const std::vector<Case> cases = {
        {"forced: nothing", blade, all({going_on, forced(), state(actor::State::Jumping)}), {}, 0},
        {"heavy holding an item: nothing", heavy, all({going_on, state(actor::State::Item)}), {}, 0},
        {"jumping within 3000: Square", unarmed, all({going_on, state(actor::State::Jumping), at(2999)}), {},
         kSquare},
        {"jumping at 3000: nothing", heavy, all({going_on, state(actor::State::Jumping), at(3000)}), {}, 0},
        {"blade attacking on the combo frame", blade,
         all({going_on, state(actor::State::Attack), frame(morvek_test::kCombatCombo), facing(799), at(2999)}),
         {}, kSquare, 2048, 0, 0, 799},
        {"unarmed attacking beyond its limits: the roll", unarmed,
         all({going_on, state(actor::State::Attack), frame(morvek_test::kCombatCombo), facing(799), at(2500)}),
         {draw::r15_multiple(3, false)}, 0, 2048, 0, 0, 799},
        {"heavy attacking goes on", heavy,
         all({going_on, state(actor::State::Attack), frame(morvek_test::kCombatCombo), held(0x1010)}), {}, 0x0010},
        {"lunge at facing 199 snaps", blade, all({going_on, motion(275), facing(199), angle(150)}), {}, 0, 2198, 0, 0,
         0},
        {"lunge at facing 200 does not", unarmed, all({going_on, motion(276), facing(200), angle(150)}), {}, 0, 2048,
         150, 0, 200},
        {"blade leaping beyond 3500: Cross", blade, all({going_on, motion(273), at(3501)}), {}, kCross},
        {"blade leaping at 3500 goes on", blade, all({going_on, motion(273), at(3500)}), {}, 0},
        {"unarmed leaping goes on", unarmed, all({going_on, motion(273), at(3501)}), {}, 0},
        {"stance: Down on a likely byte", heavy, all({going_on, motion(2326)}), {likely}, kDown},
        {"stance: nothing otherwise", blade, all({going_on, motion(2326)}), {unlikely}, 0},
        {"0x80000 adds 10, wrapping", blade, all({going_on, flags(0x80000), delay(250)}), {}, 0, 2048, 0, 4},
    };
    for (const Case& c : cases) {
        // Calls play() directly because check() does not look at yaw, angle, delay or facing. The
        // draw count is therefore compared here again.
        const Outcome out = play(c.program, Row{c.name, c.set, c.draws, c.buttons});
        ASSERT_TRUE(out.decision.ok()) << c.name << ": " << out.decision.error();
        EXPECT_EQ(out.decision.value().buttons, c.buttons) << c.name;
        EXPECT_EQ(out.stage.guard.actor.rotation.y, c.yaw) << c.name;
        EXPECT_EQ(out.stage.guard.sight.angle, c.angle_after) << c.name;
        EXPECT_EQ(out.melee.attack_delay, c.attack_delay) << c.name;
        EXPECT_EQ(out.stage.facing, c.facing_after) << c.name;
        EXPECT_EQ(out.stage.random.calls, c.draws.size()) << c.name;
    }
}

TEST(Morvek2Melee, BladeBands) {
    const Draw any = draw::any();
    // One past the last distance at which the guard stays in the fight, on the frame where it
    // decides.
    const Set leaving = all({at(5001), frame(0)});
    // For an engaged guard the distances split at 5001, 3000 and 2000: beyond 5000 it disengages,
    // 5000 down to 3000 is the far band, 2999 to 2000 the middle one and 1999 the close one. Held
    // buttons lose only Triangle between decisions, so 0x9011 becomes 0x8011. The leap needs
    // ground ahead below 3000, which is why 2999 leaps and 3000 walks after the same draws.
    check(blade, {
        {"approach: a new point, still walking", all({disengaged(), at(4000)}), {any}, kUp, false},
        {"approach reached: engaged", all({disengaged(), at(2999), delay(40)}), {}, 0, true},
        {"approach under 0x80000: engaged at once", all({disengaged(), at(4000), flags(0x80000)}), {any}, kUp, true},
        {"charge beyond 8000: jump forward", all({disengaged(), at(8001), facing(99)}),
         {any, draw::r15_multiple(20)}, 0x4010, false},
        {"charge beyond 8000: the leap over low ground", all({disengaged(), at(8001), facing(99), ahead(2999)}),
         {any, draw::r15_multiple(20, false), draw::r15_multiple(10)}, morvek_test::kLeapPattern, false},
        {"charge: no leap over high ground", all({disengaged(), at(8001), facing(99), ahead(3000)}),
         {any, draw::r15_multiple(20, false), draw::r15_multiple(10)}, kUp, false},
        {"at 8000 no charge", all({disengaged(), at(8000), facing(99)}), {any}, kUp, false},
        {"between decisions: held buttons without Triangle", all({frame(7), held(0x9011), at(2000)}), {}, 0x8011,
         true},
        {"beyond 5000: the potion", all({leaving, health(49), carry({1, 6})}), {}, kTriangle, false, std::nullopt, 1},
        {"beyond 5000: a support item", all({leaving, facing(499), sure_items(), carry({4})}), {any}, kTriangle,
         false, std::nullopt, 4},
        {"beyond 5000 on difficulty 3: only the turn", all({leaving, facing(0), difficulty(3), carry({4}),
                                                           angle(201)}),
         {}, kRight, false},
        {"beyond 5000 facing 500: the turn", all({leaving, facing(500), carry({4}), angle(-201)}), {}, kLeft, false},
        {"at 5000 with 0x8000: disengaged, far band", all({at(5000), facing(600), flags(0x8000)}),
         {any, draw::r15_multiple(3, false)}, kUp, false},
        {"at 3000: far band", all({at(3000), facing(600)}), {any, any}, kUp, true},
        {"at 2999: middle band", all({at(2999)}), {draw::sixteenth(false), draw::quarter(false)}, kUp, true},
        {"at 2000: middle band", all({at(2000), angle(-300)}), {draw::sixteenth(false), draw::quarter()}, kLeft,
         true},
        {"at 1999: close band defends", all({at(1999), angle(300)}), {}, kRight, true},
    });
}

TEST(Morvek2Melee, BladeBandsHeldApart) {
    // Each band is called with 0x20 already pressed, a bit that shows in the result whether the
    // band kept the incoming buttons, added to them or replaced them.
    const Program far = band([](Melee&, Context& c, std::optional<uint16_t>& m) { return Melee::far(c, m, 0x20); });
    const Program middle = band([](Melee&, Context& c, std::optional<uint16_t>&) { return Melee::middle(c, 0x20); });
    // The close band also takes the melee state, because its attacks wait for the attack delay.
    const Program close = band(
        [](Melee& melee, Context& c, std::optional<uint16_t>& m) { return Melee::close(melee, c, m, 0x20); });
    const Draw any = draw::any();
    // The incoming 0x20 becomes 0x30 when the guard walks in (Up added) and 0x60 when it steps
    // back. Stepping back needs the player's Square and a facing below 800: 799 steps back, 800
    // walks in with the same draws. The difficulty row expects two draws and then the error, so
    // the difficulty is looked at only after its random number is taken.
    check(far, {
        {"taunter: the taunt", all({at(3000), facing(511)}), {draw::quarter()}, 0x20, {}, 1805, 0, 224},
        {"double striker: the alternative attack", all({at(3000), facing(511)}), {draw::quarter()}, 0x8050, {},
         std::nullopt, 0, 241},
        {"beyond 3900 in front: the manoeuvre", all({at(3901), facing(499), player_angle(600)}), {no, yes},
         morvek_test::kRushPattern},
        {"the offensive item on bit 16", all({at(3900), facing(499), sure_items(), carry({6})}), {yes, any},
         kTriangle, {}, std::nullopt, 6},
        {"steps back from the player's attack", all({at(3900), facing(799), player_held(-32768)}),
         {no, draw::r15_multiple(3)}, 0x60},
        {"walks in otherwise", all({at(3900), facing(800), player_held(-32768)}), {no, draw::r15_multiple(3)}, 0x30},
        {"an unknown difficulty after its draw", all({at(3900), facing(800), difficulty(7)}), {no, any}, 0, {},
         std::nullopt, 0, kPlain, "Invalid Morvek 2 AI difficulty"},
    });
    // The number of any draws tells how far the item rolls got. A hurt guard carrying item 6 stops
    // after one, item 4 is reached on the third, and with nothing to use all five are spent before
    // Square. The 1 in 16 roll comes first, so nearly all other rows must make it fail. An angle
    // of exactly 0 turns Left.
    check(middle, {
        {"1 in 16: the item", all({facing(499), sure_items(), carry({6})}), {draw::sixteenth(), any}, kTriangle, {},
         std::nullopt, 6},
        {"1 in 16 without an item: buttons dropped", all({facing(499), sure_items()}),
         {draw::sixteenth(), any, any, any, draw::quarter()}, 0},
        {"off to the side: the turn", all({facing(512), angle(0)}), {draw::sixteenth(false)}, kLeft},
        {"hurt: Square without an item", all({health(49)}), {draw::sixteenth(false), likely, any, any, any, any, any},
         kSquare},
        {"hurt: Triangle with an item", all({health(49), sure_items(), carry({4})}),
         {draw::sixteenth(false), likely, any, any, any}, kTriangle, {}, std::nullopt, 4},
        {"hurt: Square against a hurt target", all({health(49), sure_items(), carry({6}), target_state(10)}),
         {draw::sixteenth(false), likely, any}, kSquare, {}, std::nullopt, 6},
        {"hurt: the double striker always strikes twice", all({health(49), sure_items(), carry({6})}),
         {draw::sixteenth(false), likely, any}, 0x8050, {}, std::nullopt, 6, 241},
        {"hurt: Triangle against a swimming target", all({health(49), sure_items(), carry({6}), target_state(5)}),
         {draw::sixteenth(false), likely, any}, kTriangle, {}, std::nullopt, 6},
        {"a swimming target is not guarded against", all({target_state(5), player_angle(0)}),
         {draw::sixteenth(false), draw::quarter(false)}, kUp},
        {"hurt, unlikely: the guard roll", all({health(49), target_state(9)}),
         {draw::sixteenth(false), unlikely, likely}, 0x60},
        {"without a target", all({target_state(255)}), {draw::sixteenth(false)}, 0, {}, std::nullopt, 0, kPlain,
         "Missing Morvek 2 combat target"},
    });
    // Facing splits this band at 200, 512 and 1280: in front, slightly off, aside and behind. An
    // attack needs a delay above 20, so 21 strikes and 20 falls back to defending or to the
    // incoming buttons. The two hurt and unhurt rows without a target give the same error, but the
    // hurt one takes its roll first. Behind the guard, kind 226 strikes at 999 and no longer at
    // 1000.
    check(close, {
        {"in front after the delay: Square", all({facing(199), delay(21)}), {likely, draw::quarter(false)}, kSquare},
        {"in front, difficulty 1, player turned away", all({facing(0), difficulty(1), player_angle(513)}),
         {draw::byte_below(64), draw::quarter()}, 0x8050},
        {"in front too soon: defend", all({facing(199), delay(20), target_state(9)}), {likely}, 0x60},
        {"200 to 511: defend", all({facing(511), delay(50)}), {}, 0x20},
        {"hurt: the item", all({facing(512), health(49), sure_items(), carry({10})}), {likely, any, any}, kTriangle,
         {}, std::nullopt, 10},
        {"hurt: Square", all({facing(512), health(49)}), {likely, any, any, any}, kSquare},
        {"hurt taunter: the taunt", all({facing(512), health(49)}), {likely, any, any, any, draw::quarter()}, 0, {},
         1805, 0, 224},
        {"without a target", all({facing(512), target_state(255)}), {}, 0, {}, std::nullopt, 0, kPlain,
         "Missing Morvek 2 combat target"},
        {"hurt, without a target: after the draws", all({facing(512), health(49), target_state(255)}), {unlikely},
         0, {}, std::nullopt, 0, kPlain, "Missing Morvek 2 combat target"},
        {"an attack to guard", all({facing(1279), target_state(9), player_angle(511)}), {likely}, 0x60},
        {"after the delay: Square added", all({facing(600), delay(21)}), {likely, draw::quarter(false)}, 0x8020},
        {"too soon: the buttons", all({facing(600), delay(20)}), {}, 0x20},
        {"behind, short reach within 1000", all({facing(1280), at(999)}), {}, 0x8050, {}, std::nullopt, 0, 226},
        {"behind, short reach at 1000", all({facing(1280), at(1000), player_angle(511)}), {}, kUp, {}, std::nullopt,
         0, 226},
        {"behind, the sweeper always", all({facing(2048), at(1999), player_angle(1000)}), {}, 0x8050, {},
         std::nullopt, 0, 238},
        {"behind: the turn", all({facing(1280), player_angle(512), angle(1)}), {}, kRight},
    });
}

TEST(Morvek2Melee, HeavyBands) {
    const Draw any = draw::any();
    // The limits differ from the blade's: close combat starts at 2999 and the leap and rush band
    // at 4000. Between decisions the distance matters as well: at 2999 both Square and Triangle
    // are removed, so 0xF011 becomes 0x6011. The charge rolls for a multiple of 5 where the blade
    // rolls for 20, and only on frame 0.
    check(heavy, {
        {"charge on frame 0: jump forward", all({disengaged(), at(8001), facing(99)}), {any, draw::r15_multiple(5)},
         0x4010, false},
        {"no charge off frame 0", all({disengaged(), at(8001), facing(99), frame(1)}), {any}, kUp, false},
        {"between decisions: neither Square nor Triangle", all({frame(3), held(0xF011), at(2999)}), {},
         0x6011, true},
        {"between decisions from 3000: carried over", all({frame(3), held(0x0011), at(3000)}), {}, 0x0011, true},
        {"beyond 5000: no support item", all({at(5001), facing(0), sure_items(), carry({4}), angle(250)}), {},
         kRight, false},
        {"beyond 5000: the potion", all({at(5001), health(10), carry({1})}), {}, kTriangle, false, std::nullopt, 1},
        {"at 5000: beyond 3999, facing away walks on bit 16", all({at(5000), facing(500)}), {yes}, kUp, true},
        {"4000 in front: the leap over low ground", all({at(4000), facing(499), ahead(0)}), {yes},
         morvek_test::kLeapPattern},
        {"4000 in front: the rush", all({at(4000), facing(499)}), {no, yes}, morvek_test::kRushPattern},
        {"4000 in front: the potion", all({at(4000), facing(0), health(49), carry({1})}), {no, no}, kTriangle, {},
         std::nullopt, 1},
        {"4000 in front: the taunt", all({at(4000), facing(0), angle(-201)}), {no, no, draw::quarter()}, kLeft, {},
         1805},
        {"3999: 1 in 16 for an item", all({at(3999), facing(499), sure_items(), carry({6})}),
         {draw::sixteenth(), any}, kTriangle, {}, std::nullopt, 6},
        {"3999: the turn", all({at(3999), facing(512), angle(5)}), {draw::sixteenth(false)}, kRight},
        {"3000, hurt: Square", all({at(3000), health(49)}), {draw::sixteenth(false), likely, any, any, any, any, any},
         kSquare},
        {"3000, hurt swinger: the alternative attack on bit 16", all({at(3000), health(49)}),
         {draw::sixteenth(false), likely, any, any, any, any, any, yes}, 0x8050, {}, std::nullopt, 0, 225},
        {"3000, hurt, unlikely: Up", all({at(3000), health(49)}), {draw::sixteenth(false), unlikely,
                                                                   draw::quarter(false)},
         kUp},
        {"3000 at full health: the buttons on 1 in 4", all({at(3000), angle(201)}),
         {draw::sixteenth(false), draw::quarter()}, kRight},
        {"2999: close combat", all({at(2999), facing(1280)}), {}, kUp},
    });
}

TEST(Morvek2Melee, UnarmedBands) {
    const Draw any = draw::any();
    // The approach ends below 2500, so 2500 keeps walking and 2499 engages. Engaged, the bands
    // change at 2000, 3000 and 4001; from 4001 up to 5000 the guard disengages but may still press
    // a support item, while beyond 5000 the item is selected and only Up is pressed. Close combat
    // accepts a facing of 299 here, where the blade's front ends at 199.
    check(unarmed, {
        {"approach from 2500", all({disengaged(), at(2500)}), {any}, kUp, false},
        {"approach when facing 1000 away", all({disengaged(), at(2000), facing(1000), offset(0, 1)}), {}, kUp, false},
        {"beyond 5000: Up on 1 in 32", all({disengaged(), at(5001), facing(99), angle(600), offset(0, 1)}),
         {draw::thirty_second()}, kUp, false},
        {"closer, on the beat: engaged with a turning attack", all({disengaged(), at(2499), angle(501)}), {},
         0x8020, true},
        {"closer, off the beat: nothing", all({disengaged(), at(2499), frame(3)}), {}, 0, false},
        {"between decisions: commands allowed", all({frame(3), held(0x1010), at(1999), facing(600)}),
         {draw::thirty_second()}, morvek_test::kRushPattern, true},
        {"beyond 5000 a support item still presses only Up", all({at(5001), facing(499), sure_items(), carry({8})}),
         {any, any}, kUp, false, std::nullopt, 8},
        {"5000: the support item pressed", all({at(5000), facing(499), sure_items(), carry({4})}), {any}, kTriangle,
         false, std::nullopt, 4},
        {"between decisions: held buttons without Triangle", all({frame(7), held(0x9011), at(2000)}), {}, 0x8011,
         true},
        {"4001: the support item", all({at(4001), facing(499), sure_items(), carry({4})}), {any}, kTriangle, false,
         std::nullopt, 4},
        {"4000: the 3000 band", all({at(4000), facing(500)}), {no, yes}, kUp, true},
        {"3000 brawler: the alternative attack in front", all({at(3000), facing(511)}), {yes}, 0x8050, {},
         std::nullopt, 0, 233},
        {"3000 brawler: the turning attack", all({at(3000), facing(512), angle(0)}), {yes}, 0x8080, {}, std::nullopt,
         0, 233},
        {"3501 in front: the manoeuvre", all({at(3501), facing(0), player_angle(600)}), {no, yes},
         morvek_test::kRushPattern},
        {"3500 in front: jump forward", all({at(3500), facing(499)}), {yes}, 0x4010},
        {"3000 away: walks on bit 16", all({at(3000), facing(500), angle(300)}), {yes, yes}, kRight | kUp},
        {"3000 in front: the grenade before smoke", all({at(3000), facing(0), carry({6, 10})}), {no, no}, kTriangle,
         {}, std::nullopt, 6},
        {"3000 in front: smoke", all({at(3000), facing(0), carry({10})}), {no, no}, kTriangle, {}, std::nullopt, 10},
        {"2999: 1 in 16 for an item", all({at(2999), facing(499), sure_items(), carry({10})}),
         {draw::sixteenth(), any, any}, kTriangle, {}, std::nullopt, 10},
        {"2000, hurt, likely: Square without an item", all({at(2000), health(49)}),
         {draw::sixteenth(false), likely, any, any, any, any, any}, kSquare},
        {"2000, hurt, unlikely: the guard roll", all({at(2000), health(49), target_state(9)}),
         {draw::sixteenth(false), unlikely, likely}, 0x40},
        {"2000: Up", all({at(2000)}), {draw::sixteenth(false), draw::quarter(false)}, kUp},
        {"1999: close combat with threshold 300", all({at(1999), facing(299), delay(41)}),
         {likely, draw::quarter(false)}, kSquare},
    });
}

TEST(Morvek2Melee, LeavingClearsTheOffsetButTheUnarmedFighterKeepsIt) {
    // The expected offset travels with each program, so all three run the same setup: engaged,
    // 6000 away, with an approach point at (300, 0, -200).
    for (const auto& [program, kept] : {std::pair{blade, false}, std::pair{heavy, false}, std::pair{unarmed, true}}) {
        // The name and buttons are placeholders that play() does not read.
        const Outcome out = play(program, Row{"", all({at(6000), offset(300, -200)}), {}, 0});
        ASSERT_TRUE(out.decision.ok());
        EXPECT_FALSE(out.melee.engaged);
        EXPECT_EQ(out.melee.offset, kept ? (math::Vector3<int32_t>{300, 0, -200}) : math::Vector3<int32_t>{});
    }
}

// Difficulty 3: items only through the potion, the unarmed grenade and
// smoke, the caltrops and the manoeuvre.
TEST(Morvek2Melee, DifficultyThreeUsesItemsOnlyByItsOwnRules) {
    // A low health and a full bag with every item roll succeeding: where no item is used, it is
    // the difficulty that prevented it and not a lack of items or luck.
    const Set hard = all({difficulty(3), sure_items(), carry({4, 6, 8, 10, 15}), health(10)});
    // In the middle band the 1 in 16 roll succeeds and still no item roll follows: the row ends
    // after two draws with Square, where the default difficulty would go on to roll for items.
    check(blade, {
        {"beyond 5000: no support item", all({hard, at(5001), facing(0)}), {}, 0, false},
        {"middle, hurt: Square", all({hard, at(2500), facing(499)}), {draw::sixteenth(), draw::byte_below(192)},
         kSquare},
        {"far: the manoeuvre's item", all({hard, at(3901), facing(0), player_angle(600)}), {no, no}, kTriangle, {},
         std::nullopt, 4},
    });
    check(unarmed, {
        {"3000 in front: the grenade", all({hard, at(3000), facing(0)}), {no, no}, kTriangle, {}, std::nullopt, 6},
    });
    // The shared bag lacks item 1, so this row adds it; the earlier items stay in place.
    check(heavy, {
        {"beyond 5000: the potion", all({hard, at(5001), carry({1})}), {}, kTriangle, false, std::nullopt, 1},
    });
}

// The approach program against a target at `distance` that lets itself be
// approached, engaged unless said.
TEST(Morvek2Melee, ApproachCombat) {
    // Collects what the program hands to its callback. Here motions are applied during the call
    // instead of being returned, so the rows leave their expected motion empty and list it
    // separately.
    std::vector<int16_t> applied;
    const Program program = [&](Melee& m, Context& c) {
        return Melee::approach_combat(m, c, [&](int16_t motion) -> morvek_assets::Status {
            applied.push_back(motion);
            return {};
        });
    };
    // Pairs a row with the motions the callback must receive, in order, and the yaw afterwards;
    // 2048 means that the guard did not turn.
    struct Case {
        Row row;
        std::vector<int16_t> applied;
        int16_t yaw = 2048;
    };
    const Draw any = draw::any();
    const int16_t archer = morvek_test::kCombatKinds[4];
    const Set approachable = target_flags(0x200);
    // The last row traces the Square filter: the two successful 1 in 4 rolls lead to 0x8050, and
    // with Square already held its bit 0x8000 is taken out, leaving 0x0050. The archer's strike
    // adds its angle to the yaw, 2048 + 100 = 2148. The taunt has two ways in: a 1 in 32 roll on
    // frame 0, or six loops of the motion, which takes no draw.
    const std::vector<Case> cases = {
        {{"archer attacking: combo within 20000", all({state(actor::State::Attack), frame(12), at(19999), facing(499)}),
          {}, kSquare, {}, std::nullopt, 0, archer}, {}},
        {{"attacking: combo limits 3000 and 1200", all({state(actor::State::Attack), frame(12), at(2999),
                                                        facing(1200)}),
          {draw::r15_multiple(3, false)}, 0}, {}},
        {{"holding an item: nothing", all({state(actor::State::Item)}), {}, 0}, {}},
        {{"no target", all({target_state(255)}), {}, 0, {}, std::nullopt, 0, kPlain,
          "Missing Morvek 2 combat target"}, {}},
        {{"unknown category", all({}), {}, 0, {}, std::nullopt, 0, morvek_test::kCombatInvalidKind,
          "Unknown Morvek 2 combat category"}, {}},
        {{"approaching a 0x200 target to near - 200", all({approachable, disengaged(), at(4000), facing(0)}), {any},
          kUp, false}, {}},
        {{"near - 200 reached: engaged and fighting", all({approachable, disengaged(), at(899), facing(300)}),
          {draw::thirty_second(false)}, 0, true}, {}},
        {{"a target without 0x200: disengaged", all({at(1999), facing(300)}), {draw::thirty_second(false)}, 0,
          false}, {}},
        {{"away, in front on the 8-frame beat: the offensive item",
          all({at(3000), near(1, 2500), facing(399), loops(3), sure_items(), carry({6})}),
          {yes, any}, kTriangle, {}, std::nullopt, 6}, {}},
        {{"away beyond near + 800: the support item", all({at(3000), facing(0), loops(3), sure_items(), carry({4})}),
          {yes, any}, kTriangle, {}, std::nullopt, 4, morvek_test::kCombatKinds[0]}, {}},
        {{"away, turned off: the caltrops", all({at(3000), facing(1201), angle(1201)}), {yes}, kTriangle, {},
          std::nullopt, 5}, {}},
        {{"away, the player holding a face button: no caltrops", all({at(3000), facing(1201), angle(1201),
                                                                     player_held(0x1000)}),
          {yes}, kRight}, {}},
        {{"close in front: the attack", all({at(1999), facing(199)}), {likely, draw::quarter(), draw::quarter(false)},
          kSquare}, {}},
        {{"close in front, no 1 in 4: defend", all({at(1999), facing(199), target_state(9)}),
          {likely, draw::quarter(false), likely}, 0x40}, {}},
        {{"close, aside: the close band's taunt applied at once", all({at(1999), facing(512), health(10)}),
          {likely, any, any, any, draw::quarter(), draw::thirty_second(false)}, 0, {}, std::nullopt, 0, 224}, {1805}},
        {{"archer striking snaps onto the target", all({at(1999), facing(600), delay(50), angle(100)}),
          {likely, draw::quarter(false)}, kSquare, {}, std::nullopt, 0, archer}, {}, 2148},
        {{"nothing pressed on frame 0: the taunt on 1 in 32", all({at(1999), facing(300)}), {draw::thirty_second()},
          0}, {1805}},
        {{"the taunt whenever the motion looped 6 times", all({at(1999), facing(300), frame(3), loops(6)}), {}, 0},
         {1805}},
        {{"Square never pressed while held", all({at(1999), facing(199), held(kSquare)}),
          {likely, draw::quarter(), draw::quarter()}, 0x0050}, {}},
    };
    for (const Case& c : cases) {
        // The first run compares the ordinary row fields, the second one the yaw and the applied
        // motions.
        check(program, {c.row});
        // The run inside check() has already filled the list through the same callback; without
        // clearing it each motion would be found twice.
        applied.clear();
        const Outcome out = play(program, c.row);
        EXPECT_EQ(out.stage.guard.actor.rotation.y, c.yaw) << c.row.name;
        EXPECT_EQ(applied, c.applied) << c.row.name;
    }
}

TEST(Morvek2Melee, ApproachCombatRefreshesTheVerdict) {
    using sight::Visibility;
    // The verdict before and after one call. The limit is exclusive and depends on the kind: 14000
    // for the archer and 10000 for the plain guard.
    struct Case {
        int16_t kind;
        int32_t distance;
        Visibility before, after;
    };
    const int16_t archer = morvek_test::kCombatKinds[4];
    // Below the limit a Recognized or Suspicious verdict becomes Unchanged, and at the limit it
    // stays as it was. The last case shows that nearness alone is not enough: at a distance of 100
    // a Hidden target remains Hidden.
    for (const Case& c : {Case{archer, 13999, Visibility::Recognized, Visibility::Unchanged},
                          Case{archer, 14000, Visibility::Recognized, Visibility::Recognized},
                          Case{kPlain, 9999, Visibility::Suspicious, Visibility::Unchanged},
                          Case{kPlain, 10000, Visibility::Suspicious, Visibility::Suspicious},
                          Case{kPlain, 100, Visibility::Hidden, Visibility::Hidden}}) {
        // Built by hand instead of through play(), because a Row has no field for the verdict. The
        // melee state is left at its defaults and the random seed is not chosen, so only the
        // verdict is compared.
        CombatStage stage = CombatStage::create(c.kind, c.distance);
        stage.visibility = c.before;
        stage.facing = 300;
        Melee melee;
        Context context = stage.context();
        ASSERT_TRUE(Melee::approach_combat(melee, context, [](int16_t) { return morvek_assets::Status{}; }).ok());
        // Read straight from the stage: unlike the facing, the verdict is written through the
        // context and needs no copying back.
        EXPECT_EQ(stage.visibility, c.after) << c.kind << " at " << c.distance;
    }
}

// The archer's far range is 4000, another category's its reach.
TEST(Morvek2Melee, ApproachCombatFarRanges) {
    const Program program = [](Melee& m, Context& c) {
        return Melee::approach_combat(m, c, [](int16_t) { return morvek_assets::Status{}; });
    };
    // Frame 1 keeps the buttons at 0 on both sides of each limit, so the draw count is what tells
    // them apart: none when the guard counts as close, one when it counts as away.
    const int16_t archer = morvek_test::kCombatKinds[4];
    // Category 5's reach is 3000: at 2999 it is close and defends (no draw).
    check(program, {
        {"archer at 3999: close", all({at(3999), facing(300), frame(1)}), {}, 0, {}, std::nullopt, 0, archer},
        {"archer at 4000: away, one draw", all({at(4000), facing(300), frame(1)}), {no}, 0, {}, std::nullopt, 0,
         archer},
        {"category 5 at 2999: close", all({at(2999), facing(300), frame(1)}), {}, 0, {}, std::nullopt, 0,
         morvek_test::kCombatKinds[5]},
        {"category 5 at 3000: away", all({at(3000), facing(300), frame(1)}), {no}, 0, {}, std::nullopt, 0,
         morvek_test::kCombatKinds[5]},
    });
}

// An idle guard blocked at an edge turns on the spot toward floor: the
// approach step's forced turn comes back with it.
TEST(Morvek2Melee, ApproachCombatCarriesTheForcedTurn) {
    // The distance agrees with the position set next: the length of (3000, 0, 3000) is about
    // 4242.6, rounded to 4243.
    CombatStage stage = CombatStage::create(kPlain, 4243);
    stage.target->position = {3000, 0, 3000};
    stage.target->flags = 0x200;
    stage.ahead.height = std::nullopt;
    stage.facing = 600;
    Melee melee;
    Context context = stage.context();
    // These two flags are set on the context after it is built, so the stage setters above cannot
    // reach them. Blocked with floor only on the right leaves a right turn as the way out.
    context.steering.blocked = true;
    context.steering.right_floor = true;
    const Decision decision =
        Melee::approach_combat(melee, context, [](int16_t) { return morvek_assets::Status{}; }).value();
    // The turn appears twice in the decision: as the button for this frame and as a forced input
    // that names the same button with a count of 38. Both must survive the way back through the
    // approach program.
    EXPECT_EQ(decision.buttons, kRight);
    EXPECT_EQ(decision.forced, (steering::ForcedInput{kRight, 38}));
    EXPECT_FALSE(melee.engaged);
    EXPECT_EQ(stage.random.calls, 1u);  // the new approach point
}

// A blade guard and an unarmed guard against a target that walks a fixed
// figure, attacking now and then: every frame one decision each.
struct Duel {
    CombatStage blade_stage = CombatStage::create(morvek_test::kCombatKinds[1], 4000);
    CombatStage unarmed_stage = CombatStage::create(morvek_test::kCombatKinds[0], 6000);
    Melee blade_melee;
    Melee unarmed_melee;
    uint32_t frame = 0;

    // Both guards get three of each listed item and equal but separate generators, so the draws of
    // one never shift those of the other.
    Duel() {
        for (CombatStage* s : {&blade_stage, &unarmed_stage}) {
            for (const uint8_t i : {1, 4, 6, 8, 10, 15}) s->guard.actor.inventory.counts[i] = 3;
            s->random = random::Random(77);
        }
    }

    // One frame: the target's script, then each guard's decision pressed on
    // its pad and a crude step of its body.
    morvek_assets::Status step() {
        const int32_t t = int32_t(frame);
        // Moves 37 per frame through 1000 to 7999 and wraps after about 189 frames: frame 189
        // gives 7993 and frame 190 gives 1030. In 900 frames the guards thus pass through near and
        // far distances several times.
        const int32_t reach = 1000 + (t * 37) % 7000;
        const bool attacking = t % 45 < 9;
        // The tuples hold pointers, so the copies made by the binding still change the duel's own
        // stages and melee states.
        for (auto [stage, melee, program] : {std::tuple{&blade_stage, &blade_melee, &Melee::blade},
                                             std::tuple{&unarmed_stage, &unarmed_melee, &Melee::unarmed}}) {
            auto& guard = stage->guard;
            stage->place_target(reach);
            stage->target->state = attacking ? actor::State::Attack : actor::State::Normal;
            // Switches every 100 frames, so the target is seen both with and without flag 0x200.
            stage->target->flags = (t / 100) % 2 ? 0x200 : 0;
            guard.sight.angle = int16_t((t * 53) % 1600 - 800);
            guard.sight.player_angle = int16_t((t * 29) % 2400 - 1200);
            // The facing is the absolute value of the angle, here kept consistent by hand because
            // the two are separate fields. The angle runs from -800 to 799, so the facing stays
            // within 0 to 800.
            stage->facing = guard.sight.angle < 0 ? -guard.sight.angle : guard.sight.angle;
            // The cast turns 0x8000 into the negative value that this signed field uses for
            // Square. Outside the attack the other button alternates between pressed and released
            // each frame.
            stage->player_held = int16_t(attacking ? 0x8000 : 0x0040 * (t % 2));
            // Falls from 100 to 26 over 300 frames and then starts again. It reaches 49, the value
            // the tables use for a hurt guard, at frame 204 of each round, since 204 / 4 = 51.
            guard.actor.health = int16_t(100 - (t % 300) / 4);
            Context context = stage->context();
            const Decision decision = MORVEK_TRY(program(*melee, context));
            // The pressed buttons become the held buttons of the next frame, which the programs
            // read when they carry input over between decisions.
            guard.actor.pad.update(decision.buttons);
            if (decision.motion) guard.actor.motion.action = int16_t(*decision.motion);
            // A motion lasts 30 frames here, so frame 0 comes round once in 30 steps and the other
            // frames test the carrying over.
            guard.actor.motion.frame = int16_t((guard.actor.motion.frame + 1) % 30);
            // An attack restarts the wait, and the increment that follows makes it 1 on the next
            // frame. Without an attack the byte counts up and wraps from 255 to 0.
            if (decision.buttons & kSquare) melee->attack_delay = 0;
            melee->attack_delay = uint8_t(melee->attack_delay + 1);
        }
        ++frame;
        return {};
    }

    // Joins the encoded guards, melee states and generators in a fixed order, so that one
    // comparison covers both fighters. The frame number is not included; the test keeps the runs
    // at equal lengths itself.
    morvek_assets::Bytes bytes() const {
        morvek_assets::Bytes out = codec::encode(blade_stage.guard);
        const auto append = [&](const morvek_assets::Bytes& b) { out.insert(out.end(), b.begin(), b.end()); };
        append(codec::encode(unarmed_stage.guard));
        append(codec::encode(blade_melee));
        append(codec::encode(unarmed_melee));
        append(codec::encode(blade_stage.random));
        append(codec::encode(unarmed_stage.random));
        return out;
    }
};

TEST(Morvek2Melee, DuelIsDeterministicAcrossSaveAndRestore) {
    // The first two run in turns within the same loop, so state shared between duels would show up
    // as a difference.
    Duel first, second, resumed;
    for (int i = 0; i < 900; ++i) {
        ASSERT_TRUE(first.step().ok()) << i;
        ASSERT_TRUE(second.step().ok()) << i;
    }
    EXPECT_EQ(first.bytes(), second.bytes());
    // A duel that hardly used its generators would pass the comparisons too easily; more than 100
    // draws per guard show that random decisions really took place.
    EXPECT_GT(first.blade_stage.random.calls, 100u) << first.blade_stage.random.calls;
    EXPECT_GT(first.unarmed_stage.random.calls, 100u) << first.unarmed_stage.random.calls;
    // Save at 450 and continue from the decoded records.
    for (int i = 0; i < 450; ++i) ASSERT_TRUE(resumed.step().ok());
    // Starts from a fresh duel and receives only the decoded records and the frame number.
    // Whatever else the stages hold must come from construction or be set again by step(),
    // otherwise the final comparison fails.
    Duel restored;
    // Without this the target would begin its script at frame 0 again and the restored guards
    // would meet other distances, angles and health values than the first run did from frame 450.
    restored.frame = resumed.frame;
    restored.blade_stage.guard = codec::decode<runtime::Agent>(codec::encode(resumed.blade_stage.guard)).value();
    restored.unarmed_stage.guard = codec::decode<runtime::Agent>(codec::encode(resumed.unarmed_stage.guard)).value();
    restored.blade_melee = codec::decode<Melee>(codec::encode(resumed.blade_melee)).value();
    restored.unarmed_melee = codec::decode<Melee>(codec::encode(resumed.unarmed_melee)).value();
    restored.blade_stage.random = codec::decode<random::Random>(codec::encode(resumed.blade_stage.random)).value();
    restored.unarmed_stage.random =
        codec::decode<random::Random>(codec::encode(resumed.unarmed_stage.random)).value();
    // The loop counter only labels failures; the script follows the restored frame number.
    for (int i = 450; i < 900; ++i) ASSERT_TRUE(restored.step().ok()) << i;
    // Compared with the run that never stopped, so a field lost in encoding shows up here if it
    // affects any later decision or the final records.
    EXPECT_EQ(restored.bytes(), first.bytes());
}

}  // namespace
}  // namespace morvek_core::morvek2::ai::combat
