/*
 * Checks which buttons, forced turns and motions guards choose against a target, from single
 * fighters up to the flanking and home-guarding tactics built on them. Most tests walk a table: a
 * row's setters bend a default CombatStage, the generator is seeded so that its next draws fit the
 * row, and one update runs on a context taken from that stage. The decision, the fighter's
 * counters and the stage are then compared with the row. The last test plays four guards for 900
 * frames to check that a fight repeats exactly, also after its records are saved and decoded.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "core/morvek2/ai/combat/context.h"
#include "core/morvek2/ai/combat/ranged.h"
#include "core/morvek2/ai/combat/tactics.h"
#include "core/morvek2/ai/decision.h"
#include "core/morvek2/input.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::ai::combat {
namespace fighters_test {

namespace codec = morvek_assets::codec;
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
using morvek_assets::Status;
using morvek_core::math::Vector3;
using steering::ForcedInput;
using tactics::ApplyMotion;
using tactics::Fighter;
using tactics::Flank;
using tactics::GuardHome;
using tactics::kUnknownFighter;
using tactics::kUnknownFighterWeapon;
namespace fighter = tactics::fighter;
constexpr int16_t kArcher = morvek_test::kCombatArcherKind;
constexpr int16_t kGunner = morvek_test::kCombatGunnerKind;

// A change to the default stage: the guard 6000 from its target, facing it
// straight (facing 0, angle 0), difficulty 2, nothing carried.
using Set = std::function<void(CombatStage&)>;

// Runs the setters in order on one stage, so a later one overrides an earlier one: all({band,
// facing(200)}) ends at 200 although band sets 199. The vector is captured by copy, so the result
// can be stored and nested in another list after the argument is gone.
Set all(std::vector<Set> sets) {
    return [sets](CombatStage& s) {
        for (const Set& set : sets) set(s);
    };
}
Set at(int32_t distance) {
    return [=](CombatStage& s) { s.place_target(distance); };
}
Set facing(int32_t f) {
    return [=](CombatStage& s) { s.facing = f; };
}
// Signed: in the rows a positive angle is answered with Right and a negative one with Left. It is
// set apart from the facing value, so a row that needs the two to agree has to set both, as
// facing(40) with angle(40) does.
Set angle(int16_t a) {
    return [=](CombatStage& s) { s.guard.sight.angle = a; };
}
// Gives one of each listed item and leaves the other counts as they were. The roll for an item is
// skipped when it is not carried, so this also affects how many draws a row must list.
Set carry(std::vector<uint8_t> items) {
    return [=](CombatStage& s) {
        for (const uint8_t i : items) s.guard.actor.inventory.counts[i] = 1;
    };
}
// kNoTarget empties the optional target; other values are written into the target that is there. A
// state therefore cannot follow kNoTarget in the same list.
Set target_state(uint8_t state) {
    return [=](CombatStage& s) {
        if (state == kNoTarget) {
            s.target.reset();
        } else {
            s.target->state = state;
        }
    };
}
// Replaces the whole flag word and does not add a bit, as at_an_edge does too. Of two such setters
// in one list, the later wins.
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
// A forced input with 3 frames remaining. While one is set, the fighters' updates press nothing.
Set forced() {
    return [](CombatStage& s) { s.guard.behavior.forced = ForcedInput{0x20, 3}; };
}
// The flanker reads this angle to see whether the target looks away: 1024 keeps it circling, 1025
// or -1025 engages it.
Set player_angle(int16_t a) {
    return [=](CombatStage& s) { s.guard.sight.player_angle = a; };
}
Set visibility(sight::Visibility v) {
    return [=](CombatStage& s) { s.visibility = v; };
}
// Blocked at an edge with floor only to the right: steering toward a target
// off to the right turns on the spot for 600 / 16 + 1 frames.
Set at_an_edge() {
    return [](CombatStage& s) {
        s.guard.actor.flags = 0x40000;
        // An empty height ahead means that there is no floor to walk on, while the height 0 on the
        // right gives steering a side to turn to.
        s.ahead.height = std::nullopt;
        s.guard.surroundings.right.height = 0;
    };
}
// Compared as a whole with the forced input of a decision, so the button and the count must both
// match. The division is an integer one: 600 / 16 is 37, and one more frame makes 38.
const ForcedInput kEdgeTurn{kRight, 38};

// Draws on the new seed: the shot's chance (byte below difficulty 2's 128),
// and the type-4 weapon's second roll against its masks 3 and 15.
const Draw likely = draw::byte_below(128), unlikely = draw::byte_at_least(128);
const Draw tenth = draw::r15_multiple(10), not_tenth = draw::r15_multiple(10, false);
// Accepts a draw whose low two bits after the shift are 0 but whose low four are not, which leaves
// 4, 8 and 12. Such a draw passes the mask 3 and fails the mask 15, so it tells the 1-in-4 rule
// from the 1-in-16 rule; a 0 would pass both.
const Draw quarter_only{[](uint32_t s) { return ((s >> 16) & 3) == 0 && ((s >> 16) & 15) != 0; }};

// One frame of a ranged fighter. delay and thrown are its state before the update; thrown_after,
// yaw and selected must hold after it. The rows are positional, so a new field belongs at the end,
// or the values in the longer rows shift to other members.
struct RangedRow {
    std::string name;
    Set set;
    // Does two jobs: the seed is chosen so that the first draws meet these conditions in order,
    // and their number must equal the draws the update makes. An empty list therefore demands that
    // nothing is rolled.
    std::vector<Draw> draws;
    uint16_t buttons;
    uint8_t delay = 0;
    bool thrown = false;
    std::optional<ForcedInput> forced = std::nullopt;
    bool thrown_after = false;
    // The yaw the stage starts with. Another value means that the fighter must have snapped onto
    // its target: 2048 with an angle of 100 gives 2148.
    int16_t yaw = 2048;
    std::optional<uint8_t> selected = 0;  // the stage starts with item 0 selected
    int16_t kind = kArcher;
    // When set, the update must fail with this text, and the buttons and the state after the frame
    // are not compared.
    std::string error = "";
};

// Many rows sit in pairs on either side of a limit, so that a changed comparison fails one of
// them. The draw lists also pin the order of the checks: at distance 2000 the roll comes before
// the facing test, since facing 200 still uses up a draw, while the shot tests the facing first
// and then draws nothing.
TEST(Morvek2Ranged, UpdateByDistanceFacingAndDraws) {
    // Close to the target and nearly facing it: the angle of 40 asks for Right, the retreat adds
    // Down, and thrown_item is cleared so that caltrops can be used again.
    const Set retreat = all({at(1000), facing(40), angle(40)});
    // From 2000 to 3000 the fighter rolls for an attack and does not press Down. Facing 199 is the
    // largest value at which a won roll attacks; at 200 it turns all the same.
    const Set band = all({at(2000), facing(199), angle(40)});
    // Facing 199 is the largest value that still allows a shot. The angle stays 0, so no turn
    // competes with Square unless a row adds one.
    const Set shooting = all({at(6000), facing(199)});
    // The shot needs a delay above 10 x difficulty: at difficulty 2, a delay of 20 waits and 21
    // rolls, while 11 is enough under flag 0x80000. With both items carried the draws come in the
    // order shot, grenade, smoke bomb. A turn for an angle beyond 200 replaces a shot that has
    // passed its roll, and the yaw is then not snapped.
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
        {"shot: Square, snapped", all({shooting, angle(100)}), {likely}, kSquare, 21, false, std::nullopt, false, 2148},
        {"shot waits while the delay is 10 x difficulty", shooting, {}, 0, 20},
        {"shot sooner under 0x80000", all({shooting, flags(0x80000)}), {likely}, kSquare, 11},
        {"shot fails its chance: aims", shooting, {unlikely}, 0, 21},
        {"shot fails its chance beyond 15000: walks", all({shooting, at(15001)}), {unlikely}, kUp, 21},
        {"shot at facing 200: aims", all({shooting, facing(200)}), {}, 0, 21},
        {"type 4 at a standing target: 1 in 4", shooting, {likely, draw::quarter()}, kSquare, 21, false, std::nullopt,
         false, 2048, 0, kGunner},
        {"type 4 at a standing target: otherwise none", shooting, {likely, draw::quarter(false)}, 0, 21, false,
         std::nullopt, false, 2048, 0, kGunner},
        {"type 4 at a swimmer: 1 in 16", all({shooting, target_state(actor::State::Swimming)}), {likely,
         draw::sixteenth()}, kSquare, 21, false, std::nullopt, false, 2048, 0, kGunner},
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
         at(19999), facing(499), angle(301)}), {}, kSquare | kRight},
        {"attack: Square not while held", all({state(actor::State::Attack), frame(morvek_test::kCombatCombo),
         at(19999), facing(499), angle(-301), held(kSquare)}), {}, kLeft},
        {"attack beyond 19999: the roll", all({state(actor::State::Attack), frame(morvek_test::kCombatCombo),
         at(20000)}), {draw::r15_multiple(3)}, kSquare},
        {"attack off the combo frame: nothing", all({state(actor::State::Attack), frame(3)}), {}, 0},
        {"jumping: nothing", all({retreat, state(actor::State::Jumping)}), {}, 0},
        {"using an item: nothing", all({retreat, state(actor::State::Item)}), {}, 0},
        {"forced: nothing", all({retreat, forced()}), {}, 0},
    };
    for (const RangedRow& row : rows) {
        CombatStage stage = morvek_test::fighter_stage(row.kind, 6000);
        row.set(stage);
        // The seed follows from the row's own draws, so rows can be added or moved without
        // changing the rolls of the others.
        stage.random = random::Random(seed_where(row.draws));
        Ranged ranged{row.delay, row.thrown};
        Context context = stage.context();
        const Result<Decision> decision = Ranged::update(ranged, context);
        // Checked before the error branch, so failing rows also pin how much was drawn before the
        // failure: the missing registry record is found after the one roll for the shot's chance.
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
        // A snap moves the remaining angle into the yaw, so none may be left. Rows that end at
        // 2048 skip this, because many of them set an angle and do not snap.
        if (row.yaw != 2048) {
            EXPECT_EQ(stage.guard.sight.angle, 0) << row.name;
        }
        const auto& chosen = stage.guard.actor.inventory.selected;
        // The selection can be empty, so its number is compared as an optional. A thrown item
        // shows up here as the newly selected one.
        EXPECT_EQ(chosen ? std::optional<uint8_t>(chosen->number) : std::nullopt, row.selected) << row.name;
    }
}

// Three caltrops are carried, so the Up on the second frame comes from thrown_item and not from an
// empty stock. Coming within the retreat distance while facing the target clears the flag, after
// which the same kind of draw throws again.
TEST(Morvek2Ranged, CaltropsOnlyOnceUntilTheNextRetreat) {
    CombatStage stage = morvek_test::fighter_stage(kArcher, 4000);
    stage.guard.actor.inventory.counts[item::kCaltrops] = 3;
    Ranged ranged;
    // Plays one frame on the shared stage and fighter. ranged is captured by reference, so
    // thrown_item carries over from call to call, while the target, the seed and the selection are
    // set anew. A selection left by an earlier throw would otherwise still be there.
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

TEST(Morvek2Ranged, VerdictRefreshedWithinReach) {
    using sight::Visibility;
    // Up to 19999, Unnoticed and Suspicious become Unchanged; at 20000 the verdict is left as it
    // was, and Hidden stays Hidden even at 100. The forced input set below makes the update press
    // nothing, so a changed verdict proves that the refresh ran before that early end.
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

// waiting is the dog's chase count before the frame and waiting_after the one after it. The update
// counts first and then picks the stage of the chase, so a row that starts at 28 tests the
// behaviour at 29.
struct DogRow {
    std::string name;
    Set set;
    uint8_t waiting;
    uint16_t buttons;
    uint8_t waiting_after;
    std::optional<ForcedInput> forced = std::nullopt;
};

// A bite needs a distance below 2000 and a facing below 200, and it leaves the count as it is.
// Otherwise the dog presses Up alone through count 29, the turn alone from 30 to 89, and all of
// the steering from 90. Jumping or attacking sets the count to 0, but a forced input is tested
// before the state, which is why the last row keeps its 50.
TEST(Morvek2Dog, BitesCloseAndChasesInThreeStages) {
    // The target 40 to the right: steering turns right and walks.
    const Set chasing = all({at(5000), facing(40), angle(40)});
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
        // The dog's program rolls nothing. A draw added to it would shift the rolls of other
        // guards that share its generator.
        EXPECT_EQ(stage.random.calls, 0u) << row.name;
    }
}

// waiting is 8 bits wide and starts at 0, so the call at index i decides with waiting i + 1. Index
// 255 would make 256, which wraps to 0 and falls back to the straight run; the 257th call then
// leaves 1.
TEST(Morvek2Dog, ChaseWrapsAfter256FramesAndRunsStraightAgain) {
    CombatStage stage = morvek_test::fighter_stage(morvek_test::kCombatDogKind, 5000);
    stage.facing = 40;
    stage.guard.sight.angle = 40;
    Dog dog;
    std::vector<uint16_t> pressed;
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

// The motions a state started at once, and a way to make starting fail.
struct Motions {
    std::vector<int16_t> started;
    std::string failure;
    // The returned function keeps a pointer to this object, so the Motions must outlive it. It
    // reads failure at the time of the call, and while that is set nothing is added to started.
    ApplyMotion apply() {
        return [this](int16_t motion) -> Status {
            if (!failure.empty()) return morvek_assets::fail(failure);
            started.push_back(motion);
            return {};
        };
    }
};

CombatStage stage_at(int32_t distance, int16_t kind = morvek_test::kCombatBladeKind) {
    return morvek_test::fighter_stage(kind, distance);
}

// A blade fighter of kind 224, engaged on its beat 4000 from the target and
// facing it within 512: the far band's taunt on a 1-in-4 draw.
Fighter taunting_blade(CombatStage& stage) {
    // The distance and the kind are not set here: the caller has to build the stage with 4000 and
    // 224. The generator is replaced, so the wanted draw is the first one that the next update
    // makes.
    stage.facing = 300;
    stage.random = random::Random(seed_where({draw::quarter()}));
    Melee melee;
    melee.engaged = true;
    return fighter::Blade{melee};
}

// A row without a fighter expects create to fail with the given text, which differs between an
// unusable weapon code and a missing record. Comparing with a default-built fighter also demands
// that its counters start at their initial values.
TEST(Morvek2Tactics, FighterFromTheRegistryWeaponCode) {
    const struct {
        int16_t kind;
        std::optional<Fighter> fighter;
        std::string error = "";
    } cases[] = {
        {morvek_test::kCombatKinds[0], fighter::Unarmed{}},
        {morvek_test::kCombatKinds[1], fighter::Blade{}},
        {morvek_test::kCombatKinds[2], fighter::Heavy{}},
        {morvek_test::kCombatKinds[3], fighter::Heavy{}},
        {morvek_test::kCombatKinds[4], fighter::Ranged{}},
        {morvek_test::kCombatKinds[5], fighter::Blade{}},
        {morvek_test::kCombatDogKind, fighter::Dog{}},
        {morvek_test::kCombatGunnerKind, fighter::Ranged{}},
        {morvek_test::kCombatInvalidKind, std::nullopt, kUnknownFighterWeapon},
        {morvek_test::kCombatMissingKind, std::nullopt, kUnknownFighter},
    };
    const CombatStage stage = stage_at(2500);
    for (const auto& c : cases) {
        const Result<Fighter> made = fighter::create(c.kind, stage.resources.registry);
        if (c.fighter) {
            ASSERT_TRUE(made.ok()) << c.kind << ": " << made.error();
            EXPECT_EQ(made.value(), *c.fighter) << c.kind;
        } else {
            EXPECT_EQ(made.error(), c.error) << c.kind;
        }
    }
}

// Each variant runs its own program: the same stage gives what the program
// gives when run directly.
TEST(Morvek2Tactics, DecideRunsTheVariantsProgram) {
    // The starting state of the melee rows. Each direct lambda works on its own copy, because the
    // programs change the state they are given and the rows are repeated at four distances.
    Melee engaged;
    engaged.engaged = true;
    engaged.attack_delay = 40;
    const struct {
        std::string name;
        Fighter fighter;
        std::function<Result<Decision>(Context&)> direct;
    } cases[] = {
        {"unarmed", fighter::Unarmed{engaged}, [&](Context& c) { Melee m = engaged; return Melee::unarmed(m, c); }},
        {"blade", fighter::Blade{engaged}, [&](Context& c) { Melee m = engaged; return Melee::blade(m, c); }},
        {"heavy", fighter::Heavy{engaged}, [&](Context& c) { Melee m = engaged; return Melee::heavy(m, c); }},
        {"ranged", fighter::Ranged{{40, false}}, [](Context& c) { combat::Ranged r{40,
         false}; return combat::Ranged::update(r, c); }},
        {"dog", fighter::Dog{{3}, 40}, [](Context& c) { combat::Dog d{3}; return combat::Dog::update(d, c); }},
    };
    for (const int32_t distance : {1500, 2500, 3500, 6000}) {
        for (const auto& c : cases) {
            // Builds a fresh stage for each of the two paths, with the same seed and the same
            // items, so a difference can come from the program alone. The stage ends with the
            // call, so the generator and the actor are returned as copies. A failure is returned
            // as an empty Decision.
            const auto run = [&](auto&& program) {
                CombatStage stage = stage_at(distance);
                stage.facing = 150;
                stage.guard.sight.angle = 150;
                stage.random = random::Random(12345);
                for (const uint8_t i : {1, 6, 10}) stage.guard.actor.inventory.counts[i] = 1;
                Context context = stage.context();
                const Result<Decision> decision = program(context);
                return std::tuple{decision.ok() ? decision.value() : Decision{}, stage.random, stage.guard.actor};
            };
            // decide changes the fighter it is given, so each distance starts from a copy of the
            // row's.
            Fighter f = c.fighter;
            const auto through = run([&](Context& context) { return fighter::decide(f, context); });
            const auto direct = run(c.direct);
            EXPECT_EQ(std::get<0>(through), std::get<0>(direct)) << c.name << " at " << distance;
            // Equal generators show that both paths drew the same number of times, even where a
            // roll made no difference to the buttons.
            EXPECT_EQ(std::get<1>(through), std::get<1>(direct)) << c.name << " at " << distance;
            EXPECT_EQ(std::get<2>(through).inventory, std::get<2>(direct).inventory) << c.name << " at " << distance;
        }
    }
}

// The attack_delay of 9 is there to be kept: comparing the whole Melee with a copy that differs in
// offset alone shows that nothing else was reset. For the ranged and dog fighters the complete
// variant must stay unchanged.
TEST(Morvek2Tactics, ClearOffsetOnlyTouchesTheMeleeVariants) {
    Melee aimed;
    aimed.offset = {300, 0, -200};
    aimed.attack_delay = 9;
    for (Fighter f :
         {Fighter{fighter::Unarmed{aimed}}, Fighter{fighter::Blade{aimed}}, Fighter{fighter::Heavy{aimed}}}) {
        fighter::clear_offset(f);
        Melee expected = aimed;
        expected.offset = {};
        std::visit(
            [&](auto& v) {
                // The visitor is compiled for every alternative of the variant. For one without
                // value.offset, the requires test drops the comparison, which would otherwise not
                // compile.
                if constexpr (requires { v.value.offset; }) {
                    EXPECT_EQ(v.value, expected);
                }
            },
            f);
    }
    for (const Fighter other : {Fighter{fighter::Ranged{{9, true}}}, Fighter{fighter::Dog{{4}, 9}}}) {
        Fighter f = other;
        fighter::clear_offset(f);
        EXPECT_EQ(f, other);
    }
}

// The clock has an ordinary step, which stops at 255 and is skipped while attacking, and an extra
// step on each fourth frame or for a kind with all of 0xE0. So 5 becomes 6 on frame 5 and 7 on
// frame 8. From 255 on frame 4, the extra step goes first and wraps to 0, then the ordinary one
// gives 1; in the other order the result would be 0.
TEST(Morvek2Tactics, FighterUpdateKeepsTheAttackClock) {
    const struct {
        std::string name;
        Fighter fighter;
        uint32_t frame;
        int32_t distance;
        uint8_t clock_after;
        uint16_t buttons;
        // The extra step looks at the bits of the actor's kind and not at the fighter's variant,
        // so a dog fighter can be paired with kind 224 (0xE0) or 0xC0 here.
        int16_t kind = morvek_test::kCombatDogKind;
        bool attacking = false;
    } cases[] = {
        // The dog chases at 3000 (no Square): each frame + 1, every fourth + 2.
        {"off the fourth frame", fighter::Dog{{}, 5}, 5, 3000, 6, kUp},
        {"on the fourth frame", fighter::Dog{{}, 5}, 8, 3000, 7, kUp},
        {"a kind with all of 0xE0: every frame", fighter::Dog{{}, 5}, 5, 3000, 7, kUp, 224},
        {"a kind with some of 0xE0 only", fighter::Dog{{}, 5}, 5, 3000, 6, kUp, 0xC0},
        {"kept at 255", fighter::Dog{{}, 255}, 1, 3000, 255, kUp},
        {"255 wraps on the fourth frame", fighter::Dog{{}, 255}, 4, 3000, 1, kUp},
        {"attacking: only the fourth frame counts", fighter::Dog{{}, 5}, 4, 3000, 6, 0, morvek_test::kCombatDogKind,
         true},
        {"Square clears the clock", fighter::Dog{{}, 200}, 4, 1000, 0, kSquare},
        {"a ranged fighter's clock", fighter::Ranged{{5, false}}, 5, 1000, 6, kDown, morvek_test::kCombatArcherKind},
    };
    for (const auto& c : cases) {
        CombatStage stage = stage_at(c.distance, c.kind);
        if (c.attacking) stage.guard.actor.state = actor::State::Attack;
        stage.guard.actor.motion.frame = 3;  // off the combo frame
        Fighter f = c.fighter;
        int16_t phase = 0;
        Motions motions;
        Context context = stage.context();
        const Result<Decision> decision = fighter::update(f, context, c.frame, phase, motions.apply());
        ASSERT_TRUE(decision.ok()) << c.name << ": " << decision.error();
        EXPECT_EQ(decision.value().buttons, c.buttons) << c.name;
        EXPECT_EQ(fighter::attack_clock(f), c.clock_after) << c.name;
        // One update turns the phase by 1755, whether the fighter attacked, chased or pressed
        // Square.
        EXPECT_EQ(phase, 1755) << c.name;
    }
}

// The dog wants to bite on each of the three frames. On the second its Square is dropped because
// the pad still holds it, yet the clock is 0 there too: clearing the clock follows what the
// program asked for, not the press that comes out.
TEST(Morvek2Tactics, FighterPressesSquareOnlyAfreshAndTurnsThePhase) {
    CombatStage stage = stage_at(1000, morvek_test::kCombatDogKind);
    Fighter f = fighter::Dog{{}, 30};
    int16_t phase = 0;
    Motions motions;
    std::vector<uint16_t> pressed;
    for (uint32_t frame = 1; frame <= 3; ++frame) {
        Context context = stage.context();
        pressed.push_back(fighter::update(f, context, frame, phase, motions.apply()).value().buttons);
        // Feeds the decision back as the pad's state for the next frame. Without this, Square
        // would look like a fresh press each time and the second frame would press it again.
        stage.guard.actor.pad.update(pressed.back());
        EXPECT_EQ(fighter::attack_clock(f), 0) << frame;
    }
    // Released on the second frame, so the third is a fresh press again.
    EXPECT_EQ(pressed, (std::vector<uint16_t>{kSquare, 0, kSquare}));
    EXPECT_EQ(phase, 1169);  // 3 x 1755 mod 4096
    phase = 4000;
    Context context = stage.context();
    ASSERT_TRUE(fighter::update(f, context, 4, phase, motions.apply()).ok());
    // 4000 + 1755 is 5755, which wraps at 4096 to 1659.
    EXPECT_EQ(phase, 1659);
}

// The taunt has to reach the callback, and the decision has to come back without a motion, so a
// caller that also acts on that field does not start it twice.
TEST(Morvek2Tactics, FighterStartsTheProgramsMotionAtOnce) {
    CombatStage stage = stage_at(4000, 224);
    Fighter f = taunting_blade(stage);
    int16_t phase = 0;
    Motions motions;
    Context context = stage.context();
    const Decision decision = fighter::update(f, context, 1, phase, motions.apply()).value();
    EXPECT_EQ(decision.motion, std::nullopt);
    EXPECT_EQ(motions.started, (std::vector<int16_t>{kTauntMotion}));
    EXPECT_EQ(stage.random.calls, 1u);
    // A motion that cannot start ends the frame with its error.
    CombatStage failing = stage_at(4000, 224);
    // The first update changed the fighter and used up its draw, so a new fighter is made and the
    // second stage gets its own seed.
    f = taunting_blade(failing);
    motions.failure = "Missing Morvek 2 motion";
    Context failing_context = failing.context();
    EXPECT_EQ(fighter::update(f, failing_context, 1, phase, motions.apply()).error(), "Missing Morvek 2 motion");
    EXPECT_EQ(phase, 1755);  // the failed frame did not turn the phase
}

// The flanker's rows: a default stage has a blade fighter circling 3000 from
// its target, facing 600 off it, no flags.
struct FlankRow {
    std::string name;
    Set set;
    std::vector<Draw> draws;
    uint16_t buttons;
    bool engaged_after;
    std::string error = "";
};

// Engaging and moving are decided apart, so a flanker can become engaged and still return the
// circling press of that frame. At facing 511 it turns away from the side the target is on; at 600
// it walks on. The target's state is needed below 2000 while facing it, so a missing target is an
// error there, but not at 2000 or when facing away.
TEST(Morvek2Tactics, FlankCirclesUntilTheTargetLooksAway) {
    const auto near = [](int32_t distance, int32_t f, int16_t a) { return all({at(distance), facing(f), angle(a)}); };
    const Set attacking = target_state(actor::State::Attack), no_target = target_state(kNoTarget);
    const std::vector<FlankRow> rows = {
        {"4000 away: engages at once", near(4000, 0, 0), {}, 0, true},
        {"3999 facing away: walks on", near(3999, 600, 100), {}, kUp, false},
        {"facing it, target right: turns left", near(3999, 511, 100), {}, kLeft, false},
        {"facing it, target ahead: turns right", near(3999, 511, 0), {}, kRight, false},
        {"facing it, target left: turns right", near(3999, 511, -100), {}, kRight, false},
        {"target looks 1025 away: engaged, still turning", all({near(3999, 100, 100), player_angle(1025)}), {}, kLeft,
         true},
        {"target looks -1025 away: engaged", all({near(3999, 600, 0), player_angle(-1025)}), {}, kUp, true},
        {"target looks 1024 away: circling", all({near(3999, 600, 0), player_angle(1024)}), {}, kUp, false},
        {"0x8000: engaged", all({near(3999, 600, 0), flags(0x8000)}), {}, kUp, true},
        {"within 2000 against an attack: the guard roll", all({near(1999, 100, 100), attacking}),
         {draw::byte_below(128)}, kLeft | kDown, false},
        {"within 2000 against an attack: no guard", all({near(1999, 100, 100), attacking}), {draw::byte_at_least(128)},
         kLeft, false},
        {"within 2000, the target not attacking: no roll", near(1999, 100, 100), {}, kLeft, false},
        {"within 2000 without a target", all({near(1999, 100, 100), no_target}), {}, 0, false, kMissingTarget},
        {"2000 without a target: no need of one", all({near(2000, 100, 100), no_target}), {}, kLeft, false},
        {"within 2000, facing away, without a target", all({near(1999, 600, 100), no_target}), {}, kUp, false},
    };
    for (const FlankRow& row : rows) {
        CombatStage stage = stage_at(3000);
        Flank flank{false, fighter::Blade{}};
        row.set(stage);
        stage.random = random::Random(seed_where(row.draws));
        Motions motions;
        Context context = stage.context();
        const Result<Decision> decision = Flank::update(flank, context, motions.apply());
        EXPECT_EQ(stage.random.calls, row.draws.size()) << row.name;
        if (!row.error.empty()) {
            EXPECT_EQ(decision.error(), row.error) << row.name;
            continue;
        }
        ASSERT_TRUE(decision.ok()) << row.name << ": " << decision.error();
        EXPECT_EQ(decision.value().buttons, row.buttons) << row.name;
        EXPECT_EQ(flank.engaged, row.engaged_after) << row.name;
    }
}

// The attack cases pin three outcomes: at 2999 Square needs no roll, a held Square suppresses the
// press, and at 3000 the 1-in-3 roll decides, which the seed makes fail. The facing of 1299 is
// still accepted, where the home guard stops at 499.
TEST(Morvek2Tactics, FlankAttackingAndEngaged) {
    // Attacking: the offset and the engagement go; the press on the combo frame.
    for (const auto& [distance, held, buttons, draws] :
         {std::tuple<int32_t, uint16_t, uint16_t, uint64_t>{2999, 0, kSquare, 0},
          {2999, kSquare, 0, 0},
          {3000, 0, 0, 1}}) {
        CombatStage stage = stage_at(distance);
        stage.facing = 1299;
        stage.guard.actor.state = actor::State::Attack;
        stage.guard.actor.motion.frame = morvek_test::kCombatCombo;
        stage.guard.actor.pad.held = held;
        stage.random = random::Random(seed_where({draw::r15_multiple(3, false)}));
        Melee aimed;
        aimed.engaged = true;
        aimed.offset = {700, 0, 700};
        Flank flank{true, fighter::Blade{aimed}};
        Motions motions;
        Context context = stage.context();
        EXPECT_EQ(Flank::update(flank, context, motions.apply()).value().buttons, buttons) << distance << held;
        EXPECT_FALSE(flank.engaged);
        EXPECT_EQ(std::get<fighter::Blade>(flank.fighter).value.offset, (Vector3<int32_t>{}));
        EXPECT_EQ(stage.random.calls, draws);
    }
    // Holding an item: nothing, nothing changed.
    {
        CombatStage stage = stage_at(3000);
        stage.guard.actor.state = actor::State::Item;
        Flank flank{true, fighter::Dog{{5}, 7}};
        // While an item is held the update must leave the flanker as it is, so the engagement, the
        // chase count and the clock are all compared with this copy.
        const Flank before = flank;
        Motions motions;
        Context context = stage.context();
        EXPECT_EQ(Flank::update(flank, context, motions.apply()).value(), Decision{});
        EXPECT_EQ(flank, before);
    }
    // Engaged: the program with the attack clock, Square a fresh press; no
    // frame count of its own.
    const struct {
        int32_t distance;
        uint16_t held;
        uint16_t buttons;
        uint8_t clock;
    } engaged[] = {{1000, 0, kSquare, 0}, {1000, kSquare, 0, 0}, {3000, 0, kUp, 8}, {3000, 0x0010, 0x0010, 8}};
    // Flank::update takes no frame number, so there is no extra step on a fourth frame: a chasing
    // dog's clock goes from 7 to 8. A bite sets it to 0 even when a held Square keeps the press
    // from coming out.
    for (const auto& e : engaged) {
        CombatStage stage = stage_at(e.distance, morvek_test::kCombatDogKind);
        stage.guard.actor.pad.held = e.held;
        Flank flank{true, fighter::Dog{{}, 7}};
        Motions motions;
        Context context = stage.context();
        EXPECT_EQ(Flank::update(flank, context, motions.apply()).value().buttons, e.buttons) << e.distance;
        EXPECT_EQ(fighter::attack_clock(flank.fighter), e.clock) << e.distance;
        EXPECT_TRUE(flank.engaged);
    }
    // Engaged, the program's motion starts at once.
    CombatStage stage = stage_at(4000, 224);
    // taunting_blade also seeds the stage, so it has to run before the update that makes the draw.
    Flank flank{true, taunting_blade(stage)};
    Motions motions;
    Context context = stage.context();
    EXPECT_EQ(Flank::update(flank, context, motions.apply()).value().motion, std::nullopt);
    EXPECT_EQ(motions.started, (std::vector<int16_t>{kTauntMotion}));
}

// Both tactics stop refreshing at 10000, half the ranged fighter's 20000. The Item state makes
// them press nothing, so a changed verdict shows that the refresh comes before that test.
TEST(Morvek2Tactics, TacticsRefreshTheVerdictWithin9999) {
    using sight::Visibility;
    for (const auto& [distance, before, after] : {std::tuple{9999, Visibility::Recognized, Visibility::Unchanged},
                                                  std::tuple{10000, Visibility::Recognized, Visibility::Recognized},
                                                  std::tuple{500, Visibility::Hidden, Visibility::Hidden}}) {
        for (const bool home : {false, true}) {
            CombatStage stage = stage_at(distance);
            stage.visibility = before;
            stage.guard.actor.state = actor::State::Item;  // the refresh comes first
            Motions motions;
            Context context = stage.context();
            int16_t phase = 0;
            if (home) {
                GuardHome guard{false, 0, fighter::Blade{}};
                ASSERT_TRUE(GuardHome::update(guard, context, {}, 0, phase, motions.apply()).ok());
            } else {
                Flank flank{false, fighter::Blade{}};
                ASSERT_TRUE(Flank::update(flank, context, motions.apply()).ok());
            }
            EXPECT_EQ(stage.visibility, after) << distance << " home " << home;
        }
    }
}

// The home guard's rows: a default stage has a heavy fighter at the origin
// keeping to its home there, on its 8-frame beat, the target 6000 ahead
// facing 300 off it.
struct HomeRow {
    std::string name;
    Set set;
    std::vector<Draw> draws;
    uint16_t buttons;
    bool roaming_after;
    // Where home lies. The guard stands at the origin, so the length of this vector is its
    // distance from home.
    Vector3<int32_t> home = {};
    // The tactic's state before the update. Its fighter also supplies the attack clock, which must
    // read the same afterwards.
    GuardHome guard = {false, 0, fighter::Heavy{}};
    std::vector<int16_t> started = {};
    uint8_t return_delay_after = 0;
};

// Home straight ahead at the edge of the table root: the first distance whose
// root reaches `root`, or the one before it.
Vector3<int32_t> home_by_root(int32_t root, bool reaching) {
    // The table root need not equal the true one, so the edge is searched for and not assumed. The
    // search starts 100 below and gives the first reaching distance as long as the table has not
    // reached root there already. z * z is computed in int32_t, which limits z to 46340; the rows
    // use roots of 2000 and 4001.
    int32_t z = root - 100;
    while (morvek_test::synthetic_math().square_root(z * z) < root) ++z;
    return {0, 0, reaching ? z : z - 1};
}
// Sets the floor height and the surface material together. Without a height the material does not
// count: the row with no floor and 0x0F00 keeps walking, while 0x0200 on a floor at height 0 sends
// the guard roaming.
Set ahead_ground(std::optional<int32_t> height, uint16_t material) {
    return [=](CombatStage& s) { s.ahead = {height, material}; };
}

// A guard that starts to roam still returns its home press for that frame, such as Up at a drop of
// 4001 or Right under 0x80000. At home, on the beat and with no turn to make, it rolls once for
// the taunt, so those rows need no_taunt even when they are about something else. Rows that turn
// or walk back list no draw.
TEST(Morvek2Tactics, GuardHomeKeepsToHomeUntilDrawnOut) {
    const Draw no_taunt = draw::r15_multiple(20, false);
    // Home 3000 ahead of the guard: steering walks straight to it.
    const Vector3<int32_t> ahead{0, 0, 3000};
    // Motion frame 1 keeps the walk back free of the Square that frame 0 adds when the target is
    // nearer than 3000 and the facing is below 1000.
    const Set walking = frame(1);
    const GuardHome biting{true, 0, fighter::Dog{{}, 9}};
    GuardHome wrapping = biting;
    // The last value of an 8-bit count. One more frame near the target wraps it to 0, and that is
    // the moment when the distance from home decides whether the guard returns.
    wrapping.return_delay = 255;
    GuardHome counted = biting;
    // At 4000 from the target the count must stand still. Starting from 7 tells that apart from a
    // reset to 0.
    counted.return_delay = 7;
    Melee engaged;
    engaged.engaged = true;
    // The row that uses this also sets the actor's kind to 224, because the stage is built for
    // another kind.
    const GuardHome taunting{true, 0, fighter::Blade{engaged}};
    const std::vector<HomeRow> rows = {
        // At home.
        {"just inside 2000 from home, the target 5000 away: stays", at(5000), {no_taunt}, 0, false, home_by_root(2000,
         false)},
        {"the target at 4999: roams", at(4999), {no_taunt}, 0, true},
        {"roams with Square facing below 100", all({at(4999), facing(99)}), {no_taunt}, kSquare, true},
        {"a held Square is no fresh press", all({at(4999), facing(99), held(kSquare)}), {no_taunt}, 0, true},
        {"the taunt on 1 in 20", at(4999), {draw::r15_multiple(20)}, 0, true, {}, {false, 0, fighter::Heavy{}},
         {kTauntMotion}},
        {"turns right beyond 300", angle(301), {}, kRight, false},
        {"turns left beyond -300", all({angle(-301), at(4999)}), {}, kLeft, true},
        {"off the beat: keeps the held buttons", all({frame(3), held(0x8030)}), {}, 0x0030, false},
        {"0x80000: roams, the frame still at home", all({flags(0x80000), angle(301)}), {}, kRight, true},
        // Away from home.
        {"2000 from home: walks back", walking, {}, kUp, false, home_by_root(2000, true)},
        {"walking back, Square on motion frame 0 near the target", all({frame(0), at(2999), facing(999)}), {},
         kUp | kSquare, false, ahead},
        {"no Square facing 1000 off", all({frame(0), at(2999), facing(1000)}), {}, kUp, false, ahead},
        {"no Square 3000 from the target", all({frame(0), at(3000)}), {}, kUp, false, ahead},
        {"a drop of 4001 ahead: roams", all({walking, ahead_ground(4001, 0)}), {}, kUp, true, ahead},
        {"a drop of 4000 ahead: walks on", all({walking, ahead_ground(4000, 0)}), {}, kUp, false, ahead},
        {"a surface class ahead: roams", all({walking, ahead_ground(0, 0x0200)}), {}, kUp, true, ahead},
        {"no floor ahead: walks on", all({walking, ahead_ground(std::nullopt, 0x0F00)}), {}, kUp, false, ahead},
        {"0x2000 ignores the drop", all({walking, ahead_ground(4001, 0), flags(0x2000)}), {}, kUp, false, ahead},
        {"0x8000: roams", all({walking, flags(0x8000)}), {}, kUp, true, ahead},
        // Roaming: the program, the return count near the target.
        {"roaming bites, the clock untouched", all({at(1000), facing(0)}), {}, kSquare, true, {}, biting, {}, 1},
        {"roaming at 4000: no count", at(4000), {}, kUp, true, {}, counted, {}, 7},
        {"the count wraps 4001 from home: returns", at(3000), {}, kUp, false, home_by_root(4001, true), wrapping},
        {"the count wraps under 4001 from home: roams on", at(3000), {}, kUp, true, home_by_root(4001, false),
         wrapping},
        {"roaming starts the program's motion", all({at(4000), [](CombatStage& s) {s.guard.actor.kind = 224; }}),
         {draw::quarter()}, 0, true, {}, taunting, {kTauntMotion}},
    };
    for (const HomeRow& row : rows) {
        CombatStage stage = stage_at(6000, morvek_test::kCombatKinds[2]);
        stage.facing = 300;
        row.set(stage);
        GuardHome guard = row.guard;
        stage.random = random::Random(seed_where(row.draws));
        Motions motions;
        int16_t phase = 0;
        Context context = stage.context();
        const Result<Decision> decision = GuardHome::update(guard, context, row.home, 0, phase, motions.apply());
        ASSERT_TRUE(decision.ok()) << row.name << ": " << decision.error();
        EXPECT_EQ(decision.value().buttons, row.buttons) << row.name;
        EXPECT_EQ(decision.value().forced, std::nullopt) << row.name;
        EXPECT_EQ(decision.value().motion, std::nullopt) << row.name;
        EXPECT_EQ(guard.roaming, row.roaming_after) << row.name;
        EXPECT_EQ(guard.return_delay, row.return_delay_after) << row.name;
        EXPECT_EQ(motions.started, row.started) << row.name;
        EXPECT_EQ(stage.random.calls, row.draws.size()) << row.name;
        // The update above is given frame 0, a multiple of four, on which fighter::update would
        // add to the clock and turn the phase by 1755. Phase and clock unchanged show that these
        // guards run their program without that step, also while roaming.
        EXPECT_EQ(phase, 0) << row.name;
        Fighter before = row.guard.fighter;
        EXPECT_EQ(fighter::attack_clock(guard.fighter), fighter::attack_clock(before)) << row.name;
    }
}

// There is floor on both sides, so the side is chosen by where home lies, at x 3000 or -3000. The
// button pressed now must be the one the forced input goes on holding, or the turn would begin in
// another direction.
TEST(Morvek2Tactics, GuardHomeWalksBackWithTheForcedTurn) {
    // Blocked at an edge, home off to one side: the steering's forced turn
    // toward the side with floor passes through.
    for (const int32_t x : {3000, -3000}) {
        CombatStage stage = stage_at(6000, morvek_test::kCombatKinds[2]);
        stage.guard.actor.flags = 0x40000;
        stage.ahead.height = std::nullopt;
        stage.guard.surroundings.right.height = 0;
        stage.guard.surroundings.left.height = 0;
        stage.guard.actor.motion.frame = 1;
        GuardHome guard{false, 0, fighter::Heavy{}};
        Motions motions;
        int16_t phase = 0;
        Context context = stage.context();
        const Decision decision = GuardHome::update(guard, context, {x, 0, 0}, 0, phase, motions.apply()).value();
        ASSERT_TRUE(decision.forced.has_value()) << x;
        EXPECT_EQ(decision.forced->remaining, 38) << x;
        EXPECT_EQ(decision.buttons, decision.forced->held) << x;
        EXPECT_FALSE(guard.roaming);
    }
}

// At 2500 from the target the return count rises by one each frame, and the 256th step wraps it to
// 0. Home is 5000 away, beyond the 4001 limit, so that frame ends the roaming; nearer to home the
// guard would roam on and count again from 0.
TEST(Morvek2Tactics, GuardHomeReturnsAfter256FramesNearTheTarget) {
    CombatStage stage = stage_at(2500, morvek_test::kCombatDogKind);
    GuardHome guard{true, 0, fighter::Dog{}};
    const Vector3<int32_t> home{0, 0, -5000};
    Motions motions;
    int16_t phase = 0;
    for (int i = 1; i <= 256; ++i) {
        Context context = stage.context();
        ASSERT_TRUE(GuardHome::update(guard, context, home, uint32_t(i), phase, motions.apply()).ok());
        EXPECT_EQ(guard.roaming, i < 256) << i;
    }
    EXPECT_EQ(guard.return_delay, 0);
}

// The archer goes through the normal fighter update, so phase and clock both move: 100 + 1755 is
// 1855, and 7 becomes 8 because frame 3 is not a fourth frame. The angle is 0, so the retreat is
// Down without a turn.
TEST(Morvek2Tactics, GuardHomeRangedFighterNeverGuards) {
    // At home with the target at 4999: a guard would start roaming; an
    // archer runs its fighter instead (the retreat: Down), turning the phase.
    CombatStage stage = stage_at(4999, morvek_test::kCombatArcherKind);
    GuardHome guard{false, 0, fighter::Ranged{{7, false}}};
    Motions motions;
    int16_t phase = 100;
    Context context = stage.context();
    const Decision decision = GuardHome::update(guard, context, {}, 3, phase, motions.apply()).value();
    EXPECT_EQ(decision.buttons, kDown);
    EXPECT_FALSE(guard.roaming);
    EXPECT_EQ(phase, 1855);
    EXPECT_EQ(fighter::attack_clock(guard.fighter), 8);
    EXPECT_EQ(stage.random.calls, 0u);
}

// Below 4000 and below facing 500, Square needs no roll; at either limit one draw is made, and the
// seed makes it miss. Home is 9000 away and yet no Up appears, so the attack is handled before the
// walk home. In the item case the target is at 1000, near enough to start roaming, and the guard
// still does not.
TEST(Morvek2Tactics, GuardHomeAttackingAndHoldingAnItem) {
    for (const auto& [distance, f, buttons, draws] :
         {std::tuple<int32_t, int32_t, uint16_t, uint64_t>{3999, 499, kSquare, 0},
          {4000, 499, 0, 1},
          {3999, 500, 0, 1}}) {
        CombatStage stage = stage_at(distance);
        stage.facing = f;
        stage.guard.actor.state = actor::State::Attack;
        stage.guard.actor.motion.frame = morvek_test::kCombatCombo;
        stage.random = random::Random(seed_where({draw::r15_multiple(3, false)}));
        GuardHome guard{false, 0, fighter::Blade{}};
        Motions motions;
        int16_t phase = 0;
        Context context = stage.context();
        EXPECT_EQ(GuardHome::update(guard, context, {0, 0, 9000}, 0, phase, motions.apply()).value().buttons, buttons);
        EXPECT_EQ(stage.random.calls, draws);
        EXPECT_FALSE(guard.roaming);
    }
    CombatStage stage = stage_at(1000);
    stage.guard.actor.state = actor::State::Item;
    GuardHome guard{false, 0, fighter::Blade{}};
    Motions motions;
    int16_t phase = 0;
    Context context = stage.context();
    EXPECT_EQ(GuardHome::update(guard, context, {}, 0, phase, motions.apply()).value(), Decision{});
    EXPECT_FALSE(guard.roaming);
}

// An archer, a dog, a flanker and a home guard against a target that walks
// a fixed figure, attacking and swimming now and then; all four draw from
// one generator, as the world's guards do, and every frame each decides once.
struct MixedFight {
    CombatStage archer = stage_at(9000, morvek_test::kCombatArcherKind);
    CombatStage dog = stage_at(6000, morvek_test::kCombatDogKind);
    CombatStage flanker = stage_at(3500, morvek_test::kCombatKinds[1]);
    CombatStage keeper = stage_at(5000, morvek_test::kCombatKinds[2]);
    Fighter archer_fighter = fighter::create(morvek_test::kCombatArcherKind, archer.resources.registry).value();
    Fighter dog_fighter = fighter::create(morvek_test::kCombatDogKind, dog.resources.registry).value();
    Flank flank{false, fighter::create(morvek_test::kCombatKinds[1], flanker.resources.registry).value()};
    GuardHome guard{false, 0, fighter::create(morvek_test::kCombatKinds[2], keeper.resources.registry).value()};
    // The home guard moves along z -3000 with x from -5000 to 4999, so it passes through home and
    // crosses the 2000 limit on both sides.
    Vector3<int32_t> home{0, 0, -3000};
    // One generator for all four guards. Since step lends it to them in turn, the order of the
    // guards is part of the result.
    random::Random random{77};
    // Shared as well, although the flanker's update takes no phase. The archer and the dog each
    // turn it once a frame.
    int16_t rotation_phase = 0;
    // Drives the target's whole script. It is not part of bytes(), so restored() has to copy it
    // separately.
    uint32_t frame = 0;
    // Not saved: how often each pressed a fresh Square and how many frames
    // the flanker was engaged and the home guard roaming, to see that all fought.
    std::array<int, 4> strikes{};
    int engaged_frames = 0;
    int roaming_frames = 0;

    MixedFight() {
        for (CombatStage* s : {&archer, &dog, &flanker, &keeper}) {
            for (const uint8_t i : {1, 4, 5, 6, 8, 10, 15}) s->guard.actor.inventory.counts[i] = 2;
        }
    }

    std::array<CombatStage*, 4> stages() { return {&archer, &dog, &flanker, &keeper}; }

    // Plays one frame for each guard in order: script its surroundings, run its tactic, then apply
    // the decision to its body. The script is computed from frame and the guard's index, so a
    // fight restored at the same frame meets the same target.
    Status step() {
        const int32_t t = int32_t(frame);
        const auto stages_now = stages();
        for (size_t g = 0; g < stages_now.size(); ++g) {
            CombatStage& stage = *stages_now[g];
            auto& agent = stage.guard;
            actor::Actor& body = agent.actor;
            // The target's script, seen from each guard at its own offset.
            stage.place_target(500 + (t * 37 + int32_t(g) * 2100) % (g == 3 ? 7000 : 17000));
            // The attack test comes first and wins where the two overlap: at t = 180, 180 % 45 is
            // 0 and 180 % 200 is 180, so the target attacks and does not swim.
            stage.target->state = t % 45 < 9 ? actor::State::Attack
                                  : t % 200 >= 150 ? actor::State::Swimming
                                                   : actor::State::Normal;
            // Runs from -800 to 799, so the target passes from one side to the other, and facing
            // is taken as its size. The player angle runs from -1200 to 1199, past the 1024 at
            // which the flanker engages.
            agent.sight.angle = int16_t((t * 53 + int32_t(g) * 300) % 1600 - 800);
            agent.sight.player_angle = int16_t((t * 29) % 2400 - 1200);
            stage.facing = agent.sight.angle < 0 ? -agent.sight.angle : agent.sight.angle;
            stage.player_held = int16_t(t % 45 < 9 ? 0x8000 : 0x0040 * (t % 2));
            // The home guard passes to and fro by its home.
            body.position = {((t * 91 + int32_t(g) * 700) % 10000) - 5000, 0, g == 3 ? home.z : 0};
            // Lent to the stage here and taken back after the update. Without the way back each
            // guard would start from the same draws again.
            stage.random = random;
            Context context = stage.context();
            // Starting a motion restarts the body's frame count. The function refers to this
            // guard's body, so a new one is made for each guard.
            const ApplyMotion apply = [&body](int16_t motion) {
                body.motion.action = motion;
                body.motion.frame = 0;
                return Status{};
            };
            Decision decision;
            if (g == 0) decision = MORVEK_TRY(fighter::update(archer_fighter, context, frame, rotation_phase, apply));
            if (g == 1) decision = MORVEK_TRY(fighter::update(dog_fighter, context, frame, rotation_phase, apply));
            if (g == 2) decision = MORVEK_TRY(Flank::update(flank, context, apply));
            if (g == 3) decision = MORVEK_TRY(GuardHome::update(guard, context, home, frame, rotation_phase, apply));
            random = stage.random;
            // A crude body: the pad, a turn, an attack of 20 frames, the forced input played out.
            body.pad.update(decision.buttons);
            if (decision.buttons & kRight) body.rotation.y = int16_t(body.rotation.y + 16);
            if (decision.buttons & kLeft) body.rotation.y = int16_t(body.rotation.y - 16);
            // Advanced before Square is looked at, so a new attack begins at frame 0 and falls
            // back to Normal when the count reaches 20, unless another Square restarts it first.
            body.motion.frame = int16_t((body.motion.frame + 1) % 30);
            if (decision.buttons & kSquare) {
                ++strikes[g];
                body.state = actor::State::Attack;
                body.motion.frame = 0;
            } else if (body.state == actor::State::Attack && body.motion.frame >= 20) {
                body.state = actor::State::Normal;
            }
            auto& forced = agent.behavior.forced;
            // A new forced input replaces the one in progress and is counted down in the same
            // step, so 38 frames become 37 at once. At 0 it is removed and the guard decides for
            // itself again.
            if (decision.forced) forced = decision.forced;
            if (forced && --forced->remaining <= 0) forced.reset();
        }
        engaged_frames += flank.engaged;
        roaming_frames += guard.roaming;
        ++frame;
        return {};
    }

    // Joins the encoded agents, tactics, generator and phase in a fixed order, so two fights can
    // be compared byte for byte. The targets are left out, because step places them anew before
    // each update.
    morvek_assets::Bytes bytes() {
        morvek_assets::Bytes out;
        const auto append = [&](const morvek_assets::Bytes& b) { out.insert(out.end(), b.begin(), b.end()); };
        for (CombatStage* s : stages()) append(codec::encode(s->guard));
        append(codec::encode(archer_fighter));
        append(codec::encode(dog_fighter));
        append(codec::encode(flank));
        append(codec::encode(guard));
        append(codec::encode(random));
        append(codec::encode(rotation_phase));
        return out;
    }

    // The saved records decoded into a fresh fight at the same frame.
    MixedFight restored() {
        // Starts as a new fight, so what the records do not hold has its initial value: the
        // strike, engaged and roaming counts begin at 0 again, and the next step rewrites the
        // target's distance and state. Each record is decoded by itself, and value() relies on
        // that having worked.
        MixedFight r;
        r.frame = frame;
        const auto there = r.stages();
        const auto here = stages();
        for (size_t g = 0; g < here.size(); ++g) {
            there[g]->guard = codec::decode<runtime::Agent>(codec::encode(here[g]->guard)).value();
        }
        r.archer_fighter = codec::decode<Fighter>(codec::encode(archer_fighter)).value();
        r.dog_fighter = codec::decode<Fighter>(codec::encode(dog_fighter)).value();
        r.flank = codec::decode<Flank>(codec::encode(flank)).value();
        r.guard = codec::decode<GuardHome>(codec::encode(guard)).value();
        r.random = codec::decode<random::Random>(codec::encode(random)).value();
        r.rotation_phase = codec::decode<int16_t>(codec::encode(rotation_phase)).value();
        return r;
    }
};

// Equal bytes would say little if nobody fought. The counts make sure that each guard struck, that
// the flanker engaged, that the home guard roamed and that more than 300 draws were made.
TEST(Morvek2Tactics, MixedFightIsDeterministicAcrossSaveAndRestore) {
    MixedFight first, second, resumed;
    for (int i = 0; i < 900; ++i) {
        ASSERT_TRUE(first.step().ok()) << i;
        ASSERT_TRUE(second.step().ok()) << i;
    }
    EXPECT_EQ(first.bytes(), second.bytes());
    EXPECT_GT(first.random.calls, 300u) << first.random.calls;
    for (size_t g = 0; g < first.strikes.size(); ++g) EXPECT_GT(first.strikes[g], 0) << g;
    EXPECT_GT(first.engaged_frames, 0);
    EXPECT_GT(first.roaming_frames, 0);
    // Save at 450 and continue from the decoded records.
    for (int i = 0; i < 450; ++i) ASSERT_TRUE(resumed.step().ok());
    MixedFight restored = resumed.restored();
    // Compared before any further step, so a loss in encoding fails here, while state that the
    // records do not carry shows up in the comparison after the remaining 450 frames.
    EXPECT_EQ(restored.bytes(), resumed.bytes());
    for (int i = 450; i < 900; ++i) ASSERT_TRUE(restored.step().ok()) << i;
    EXPECT_EQ(restored.bytes(), first.bytes());
}

}  // namespace fighters_test
}  // namespace morvek_core::morvek2::ai::combat
