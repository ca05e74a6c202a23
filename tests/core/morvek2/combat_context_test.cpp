/*
 * Checks the combat decisions of an AI guard by building a stage, choosing what the random
 * generator will show, and comparing the returned buttons with the expected ones. In most tests a
 * table row sets the situation, plant() installs a generator whose draws satisfy the row's
 * predicates, and the Context made from the stage is asked for one decision. The draw count is
 * compared as well as the result, so a roll added, dropped or moved ahead of a check fails even if
 * the buttons come out right. Context writes through to the stage, which is why selected items,
 * pad history and motions are read back from there.
 */
#include "core/morvek2/ai/combat/context.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/morvek2/ai/combat/melee.h"
#include "tests/support/math_tables.h"
#include "core/morvek2/input.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::ai::combat {
namespace {

using morvek_test::CombatStage;
using morvek_test::Draw;
using morvek_test::seed_where;
namespace draw = morvek_test::draw;

using input::kCross;
using input::kDown;
using input::kLeft;
using input::kRight;
using input::kSquare;
using input::kTriangle;
using input::kUp;

// Tests bits 16 to 23 only, so the other bits of a matching value are free. For example,
// byte_is(127) accepts 0x007F0000 and 0x127FFFFF alike.
Draw byte_is(uint32_t value) {
    return {[value](uint32_t s) { return ((s >> 16) & 0xFF) == value; }};
}

// The stage's generator set to show `draws`; the calls they make.
uint64_t plant(CombatStage& stage, const std::vector<Draw>& draws) {
    // A fresh generator also restarts the call counter, so the count read afterwards covers only
    // what ran since the last plant.
    stage.random = random::Random(seed_where(draws));
    // A row must therefore list a predicate for each expected roll, even where the value doesn't
    // matter; draw::any() fills those places.
    return draws.size();
}

// The target in `state`; 255 takes it away.
void target_in(CombatStage& stage, uint8_t state) {
    if (state == kNoTarget) {
        stage.target.reset();
    } else {
        // Needs a target still on the stage: once one has been taken away, this function can't
        // bring it back.
        stage.target->state = state;
    }
}

// Copies the number out so that it compares directly with a plain number; nothing selected gives
// an empty optional.
std::optional<uint8_t> selected(const CombatStage& stage) {
    const auto& s = stage.guard.actor.inventory.selected;
    return s ? std::optional<uint8_t>(s->number) : std::nullopt;
}

// Buttons in hex, or the error.
std::string shown(const Result<uint16_t>& r) {
    // Errors come back as bare text, so one string column in a table can expect either outcome.
    if (!r.ok()) return r.error();
    std::stringstream s;
    // Hex has no padding here: no buttons at all reads "0x0", and expected strings must be written
    // the same way.
    s << "0x" << std::hex << r.value();
    return s.str();
}

TEST(Morvek2CombatContext, CategoryComesFromTheRegistryWeaponCode) {
    // The position in kCombatKinds is the expected category number, so reordering that list
    // changes what is tested.
    for (size_t c = 0; c < morvek_test::kCombatKinds.size(); ++c) {
        CombatStage stage = CombatStage::create(morvek_test::kCombatKinds[c]);
        EXPECT_EQ(stage.context().category().value(), c) << c;
    }
    // Both kinds must end in the same error rather than in some default category.
    for (const int16_t kind : {morvek_test::kCombatInvalidKind, morvek_test::kCombatMissingKind}) {
        CombatStage stage = CombatStage::create(kind);
        EXPECT_EQ(stage.context().category().error(), "Unknown Morvek 2 combat category") << kind;
    }
}

TEST(Morvek2CombatContext, ProbabilityAndTheChanceRolls) {
    // The index is the difficulty itself, counted from 0: with four entries 3 reads the last one
    // and 4 is refused.
    EXPECT_EQ(Context::probability({1, 2, 3, 4}, 3).value(), 4);
    EXPECT_EQ(Context::probability({1, 2, 3, 4}, 4).error(), "Invalid Morvek 2 AI difficulty");
    // Difficulty 2's chance is 128: byte 127 succeeds, 128 fails.
    struct Case {
        uint32_t byte;
        bool likely;
    };
    for (const Case& c : {Case{127, true}, Case{128, false}, Case{0, true}, Case{255, false}}) {
        CombatStage stage = CombatStage::create();
        plant(stage, {byte_is(c.byte)});
        EXPECT_EQ(stage.context().likely().value(), c.likely) << c.byte;
        // The first roll has used up the planted draw, so the same byte is planted again to show
        // that guard() decides by the same chance.
        plant(stage, {byte_is(c.byte)});
        // Guarding adds Down to the buttons passed in and keeps the rest; a failed roll returns
        // them unchanged.
        EXPECT_EQ(stage.context().guard(kUp).value(), c.likely ? kUp | kDown : kUp) << c.byte;
        EXPECT_EQ(stage.random.calls, 1u);
    }
    // An unknown difficulty fails after its draw.
    CombatStage stage = CombatStage::create();
    stage.difficulty = 4;
    // Nothing is planted because the value drawn is irrelevant; only the count matters.
    // choose_item differs here, as it refuses a bad difficulty before drawing.
    EXPECT_EQ(stage.context().guard(0).error(), "Invalid Morvek 2 AI difficulty");
    EXPECT_EQ(stage.random.calls, 1u);
}

TEST(Morvek2CombatContext, ChooseItemRollsInOrder) {
    struct Case {
        std::string name;
        // 1 to 3 are accepted. 3 returns no buttons without rolling, and 0 is an error.
        uint64_t difficulty;
        int16_t odds;  // the difficulty's entry
        std::vector<uint8_t> carried;
        std::optional<uint32_t> target_flags;  // none: no target
        // Compared with half of 100: 49 allows the rice ball, 50 does not.
        int16_t health;
        bool offensive, support;
        std::vector<Draw> draws;
        uint16_t buttons;
        std::optional<uint8_t> selected;  // item 0 stays selected otherwise
        std::string error;
    };
    // A roll succeeds when the drawn number is a multiple of the odds entry. With an entry of 1
    // each number is a multiple, so the divisor 1 rows can use draw::any() as a sure hit.
    const Draw hit = draw::r15_multiple(2), miss = draw::r15_multiple(2, false);
    // The offensive rolls come first, grenade (6) then smoke (10), then the support rolls,
    // shuriken (4) then dart (8), and last the rice ball (15). Each roll is made before its
    // conditions are tested, so a hit on an item that is not carried or would be wasted still
    // costs a draw and the next roll follows. With only smoke carried and no target, the grenade
    // hit passes quietly because carrying is tested first; the smoke hit then needs the target and
    // fails, after two draws. The first item requested ends the rolling.
    const std::vector<Case> cases = {
        {"difficulty 3 never draws", 3, 1, {6, 10, 15}, 0, 10, true, true, {}, 0, 0, ""},
        {"difficulty 0 is refused before drawing", 0, 1, {6}, 0, 10, true, true, {}, 0, 0,
         "Invalid Morvek 2 AI difficulty"},
        {"divisor 1: the grenade", 1, 1, {6, 10, 15}, 0, 10, true, false, {draw::any()}, kTriangle, 6, ""},
        {"divisor 1: a target with 0x80000 falls to the rice ball", 1, 1, {6, 10, 15}, 0x80000, 49, true, false,
         {draw::any(), draw::any(), draw::any()}, kTriangle, 15, ""},
        {"divisor 1: smoke under its own test", 1, 1, {10, 15}, 0, 49, true, false, {draw::any(), draw::any()},
         kTriangle, 10, ""},
        {"divisor 1: blinded target wastes smoke", 1, 1, {10}, 0x200, 49, true, false,
         {draw::any(), draw::any(), draw::any()}, 0, 0, ""},
        {"grenade roll missed, smoke roll hit", 2, 2, {6, 10}, 0, 100, true, false, {miss, hit}, kTriangle, 10, ""},
        {"support: the dart wasted on a poisoned target", 2, 2, {4, 8}, 0x100, 100, false, true,
         {miss, hit, miss}, 0, 0, ""},
        {"support: the dart", 2, 2, {8}, 0, 100, false, true, {miss, hit}, kTriangle, 8, ""},
        {"support after a request rolls nothing", 1, 1, {6, 4}, 0, 100, true, true, {draw::any()}, kTriangle, 6, ""},
        {"rice ball below half health", 2, 2, {15}, 0, 49, false, false, {hit}, kTriangle, 15, ""},
        {"no rice ball at half health", 2, 2, {15}, 0, 50, false, false, {hit}, 0, 0, ""},
        {"the target check after the draws before it", 1, 1, {10}, std::nullopt, 100, true, false,
         {draw::any(), draw::any()}, 0, 0, "Missing Morvek 2 combat target"},
        {"no target needed for a missed roll", 2, 2, {6}, std::nullopt, 100, true, false, {miss, miss, miss}, 0, 0,
         ""},
    };
    for (const Case& c : cases) {
        CombatStage stage = CombatStage::create();
        stage.difficulty = c.difficulty;
        // The entry for difficulty 1 is at index 0. The range test keeps difficulty 0 from
        // wrapping around to a huge unsigned index.
        if (c.difficulty >= 1 && c.difficulty <= 3) stage.rules.item_odds[c.difficulty - 1] = c.odds;
        for (const uint8_t item : c.carried) stage.guard.actor.inventory.counts[item] = 2;
        // An empty optional means no target, which is not the same as a target whose flags are 0.
        if (c.target_flags) {
            stage.target->flags = *c.target_flags;
        } else {
            stage.target.reset();
        }
        stage.guard.actor.health = c.health;
        const uint64_t calls = plant(stage, c.draws);
        const auto buttons = stage.context().choose_item(c.offensive, c.support);
        if (c.error.empty()) {
            EXPECT_EQ(buttons.value(), c.buttons) << c.name;
        } else {
            EXPECT_EQ(buttons.error(), c.error) << c.name;
        }
        // Checked on errors too: a failed or fruitless choice must leave item 0 selected.
        EXPECT_EQ(selected(stage), c.selected) << c.name;
        EXPECT_EQ(stage.random.calls, calls) << c.name;
    }
}

TEST(Morvek2CombatContext, SelectItemRefusesPastTheLeaf) {
    CombatStage stage = CombatStage::create();
    EXPECT_EQ(stage.context().select_item(20).value(), kTriangle);
    EXPECT_EQ(selected(stage), 20);
    // 20 is the last number accepted. The refusal must come before the selection is written, so
    // the earlier choice of 20 survives.
    EXPECT_EQ(stage.context().select_item(21).error(), "Invalid Morvek 2 inventory item");
    EXPECT_EQ(selected(stage), 20);
    EXPECT_EQ(stage.random.calls, 0u);
}

TEST(Morvek2CombatContext, DefendGuardsOrReachesForAnItem) {
    struct Case {
        std::string name;
        uint8_t target_state;
        int16_t player_held;
        uint64_t difficulty;
        std::vector<Draw> draws;
        std::string result;  // buttons in hex, or the error
    };
    // The incoming buttons are 0x11. Guarding adds Down, 0x40, giving 0x51. When the player holds
    // Down and the 1 in 4 roll hits, the answer of choose_item replaces the incoming buttons
    // completely: 0x1000 for the grenade, or 0x0 at difficulty 3, where choose_item returns
    // nothing. The target is looked up before any roll, so a missing one fails without a draw.
    const std::vector<Case> cases = {
        {"attacking target: guarded", 9, 0, 2, {draw::byte_below(128)}, "0x51"},
        {"attacking target: not guarded", 9, 0, 2, {draw::byte_at_least(128)}, "0x11"},
        {"no target", 255, 0x40, 2, {}, "Missing Morvek 2 combat target"},
        {"player holding Down, 1 in 4: the grenade, buttons dropped", 0, 0x40, 1, {draw::quarter(), draw::any()},
         "0x1000"},
        {"player holding Down, no luck", 0, 0x40, 1, {draw::quarter(false)}, "0x11"},
        {"difficulty 3 still draws its 1 in 4", 0, 0x40, 3, {draw::quarter()}, "0x0"},
        {"player standing still: no draw", 0, 0x10, 2, {}, "0x11"},
    };
    for (const Case& c : cases) {
        CombatStage stage = CombatStage::create();
        // Odds of 1 make the item roll a sure hit, leaving the 1 in 4 roll and the difficulty to
        // decide whether the grenade is used.
        stage.rules.item_odds = {1, 1, 1};
        stage.guard.actor.inventory.counts[6] = 1;
        stage.difficulty = c.difficulty;
        stage.player_held = c.player_held;
        target_in(stage, c.target_state);
        const uint64_t calls = plant(stage, c.draws);
        EXPECT_EQ(shown(stage.context().defend(0x11)), c.result) << c.name;
        EXPECT_EQ(stage.random.calls, calls) << c.name;
    }
}

struct Close {
    std::string name;
    int32_t facing;
    // Must exceed the limit, not just reach it: at difficulty 2, 20 still defends and 21 may
    // attack.
    uint8_t delay;
    uint64_t difficulty;
    // Two different edges apply. From 512 on the player counts as turned away in the wider bands,
    // while the difficulty 1 attack in front needs more than 512 in either direction.
    int16_t player_angle;
    int16_t angle;
    uint8_t target_state;
    std::vector<Draw> draws;
    std::string result;
};

TEST(Morvek2CombatContext, CloseCombatBranches) {
    // 128 is the chance at difficulty 2. The difficulty 1 row needs its own predicate, since its
    // byte must be below 64.
    const Draw likely = draw::byte_below(128), unlikely = draw::byte_at_least(128);
    // Threshold 200, incoming buttons 0x20; the target stands unless said.
    const std::vector<Close> cases = {
        {"in front, delay at the limit: defend", 100, 20, 2, 0, 0, 0, {}, "0x20"},
        {"in front, delay past the limit: alternative attack", 100, 21, 2, 0, 0, 0, {likely, draw::quarter()},
         "0x8050"},
        {"in front, delay past the limit: Square", 100, 21, 2, 0, 0, 0, {likely, draw::quarter(false)}, "0x8000"},
        {"in front, byte fails: defend", 100, 21, 2, 0, 0, 0, {unlikely}, "0x20"},
        {"difficulty 1 and the player turned 513 away", 100, 0, 1, 513, 0, 0, {draw::byte_below(64), draw::quarter(false)},
         "0x8000"},
        {"difficulty 1 and the player turned 512 away: defend", 100, 0, 1, -512, 0, 0, {}, "0x20"},
        {"difficulty 2 ignores the player's turn", 100, 0, 2, 1000, 0, 0, {}, "0x20"},
        {"200 to 511: defend against an attack", 300, 50, 2, 0, 0, 9, {likely}, "0x60"},
        {"1280 and more, player facing: Up", 1280, 50, 2, 511, 300, 0, {}, "0x10"},
        {"1280 and more, player away: Right", 1300, 50, 2, 512, 1, 0, {}, "0x20"},
        {"1280 and more, player away: Left", 1300, 50, 2, 512, 0, 0, {}, "0x80"},
        {"512 to 1279 without a target", 512, 50, 2, 0, 0, 255, {}, "Missing Morvek 2 combat target"},
        {"512 to 1279, attacking target in front: guard", 1279, 50, 2, 511, 0, 9, {likely}, "0x60"},
        {"512 to 1279, attack likely: alternative", 600, 21, 2, 0, 0, 0, {likely, draw::quarter()}, "0x8050"},
        {"512 to 1279, attack likely: Square added", 600, 21, 2, 512, 0, 9, {likely, draw::quarter(false)},
         "0x8020"},
        {"512 to 1279, attack unlikely", 600, 21, 2, 0, 0, 0, {unlikely}, "0x20"},
        {"512 to 1279, too soon", 600, 20, 2, 0, 0, 0, {}, "0x20"},
    };
    for (const Close& c : cases) {
        CombatStage stage = CombatStage::create();
        stage.facing = c.facing;
        stage.difficulty = c.difficulty;
        stage.guard.sight.player_angle = c.player_angle;
        stage.guard.sight.angle = c.angle;
        target_in(stage, c.target_state);
        const uint64_t calls = plant(stage, c.draws);
        EXPECT_EQ(shown(stage.context().close_combat(c.delay, 200, 0x20)), c.result) << c.name;
        EXPECT_EQ(stage.random.calls, calls) << c.name;
    }
}

TEST(Morvek2CombatContext, BetweenDecisionsBranches) {
    struct Case {
        std::string name;
        int32_t distance;
        int32_t facing;
        uint8_t target_state;
        int16_t player_angle;
        // Only gates the command roll made when the target is aside; when false, that roll is not
        // drawn at all.
        bool allow;
        std::vector<Draw> draws;
        std::string result;
    };
    // The distance is tested before the target is needed, so at 2000 a missing target does no
    // harm, while at 1999 it is an error. An attacking target is guarded against only while the
    // player angle is within 511 either way; at 512 the attack rolls follow instead. In front,
    // meaning facing below 200, the first 1 in 4 decides whether to attack and the second picks
    // 0x8050 over 0x8000. From 200 on, a single 1 in 32 roll decides on the command.
    const std::vector<Case> cases = {
        {"at the threshold: carried over", 2000, 0, 255, 0, true, {}, "0x11"},
        {"no target", 1999, 0, 255, 0, true, {}, "Missing Morvek 2 combat target"},
        {"attacking target in front: guard", 1000, 0, 9, -511, true, {draw::byte_below(128)}, "0x51"},
        {"in front: alternative attack", 1000, 199, 0, 0, true, {draw::quarter(), draw::quarter()}, "0x8050"},
        {"in front: Square", 1000, 199, 9, 512, true, {draw::quarter(), draw::quarter(false)}, "0x8000"},
        {"in front, no luck", 1000, 199, 0, 0, true, {draw::quarter(false)}, "0x11"},
        {"aside: the rush command from the third list", 1000, 200, 0, 0, true, {draw::thirty_second()}, "0x8040"},
        {"aside: no command", 1000, 200, 0, 0, true, {draw::thirty_second(false)}, "0x11"},
        {"aside, commands not allowed", 1000, 200, 0, 0, false, {}, "0x11"},
    };
    for (const Case& c : cases) {
        CombatStage stage = CombatStage::create(morvek_test::kCombatBladeKind, c.distance);
        stage.facing = c.facing;
        stage.guard.sight.player_angle = c.player_angle;
        target_in(stage, c.target_state);
        const uint64_t calls = plant(stage, c.draws);
        EXPECT_EQ(shown(stage.context().between_decisions(0x11, 2000, c.allow)), c.result) << c.name;
        EXPECT_EQ(stage.random.calls, calls) << c.name;
    }
    // The command is written into the pad as if pressed.
    CombatStage stage = CombatStage::create(morvek_test::kCombatBladeKind, 1000);
    stage.facing = 600;
    plant(stage, {draw::thirty_second()});
    // Asserted rather than expected, because the history check below means nothing unless the
    // command was really chosen.
    ASSERT_EQ(stage.context().between_decisions(0, 2000, true).value(), morvek_test::kRushPattern);
    EXPECT_EQ(stage.guard.actor.pad.history[0], morvek_test::kRushPattern);
}

TEST(Morvek2CombatContext, ComboOnTheWeaponsComboFrame) {
    struct Case {
        std::string name;
        int16_t frame;
        // Index into the weapon's rows, which supply the combo frame. No index, or one past the
        // end, makes the combo frame 0 instead of failing.
        std::optional<size_t> row;
        int32_t distance;
        int16_t angle;
        uint16_t held;
        std::vector<Draw> draws;
        uint16_t buttons;
    };
    const int16_t f = morvek_test::kCombatCombo;
    // The frame must match exactly; one frame early gives nothing and draws nothing. Square is
    // left out when already held, but the turn is still added: held Square with angle 301 gives
    // Right alone. The turn starts beyond 300 on either side. A distance of 3000 is no longer
    // within the limit, so Square then depends on a roll, here a multiple of 3.
    const std::vector<Case> cases = {
        {"off the combo frame", int16_t(f - 1), 0, 1000, 0, 0, {}, 0},
        {"within the limits", f, 0, 2999, 0, 0, {}, kSquare},
        {"turning right past 300", f, 0, 1000, 301, 0, {}, kSquare | kRight},
        {"turning left past -300", f, 0, 1000, -301, 0, {}, kSquare | kLeft},
        {"at 300 no turn", f, 0, 1000, 300, 0, {}, kSquare},
        {"Square already held: only the turn", f, 0, 1000, 301, kSquare, {}, kRight},
        {"beyond the distance: the difficulty roll", f, 0, 3000, 0, 0, {draw::r15_multiple(3)}, kSquare},
        {"beyond the distance, roll missed", f, 0, 3000, 0, 0, {draw::r15_multiple(3, false)}, 0},
        {"no weapon row: frame 0", 0, std::nullopt, 1000, 0, 0, {}, kSquare},
        {"a row past the list: frame 0", f, 9, 1000, 0, 0, {}, 0},
    };
    for (const Case& c : cases) {
        CombatStage stage = CombatStage::create(morvek_test::kCombatBladeKind, c.distance);
        stage.guard.actor.motion.frame = c.frame;
        stage.guard.actor.attack.index = c.row;
        stage.guard.sight.angle = c.angle;
        stage.guard.actor.pad.held = c.held;
        // The same in each row, so the differing results come from frame, row, distance, angle and
        // held buttons.
        stage.facing = 700;
        const uint64_t calls = plant(stage, c.draws);
        EXPECT_EQ(stage.context().combo(3000, 800).value(), c.buttons) << c.name;
        EXPECT_EQ(stage.random.calls, calls) << c.name;
    }
}

TEST(Morvek2CombatContext, ManeuverOutcomes) {
    struct Case {
        std::string name;
        int16_t player_angle;
        // Height of the ground ahead, or empty where there is none; the leap needs a height below
        // 3000.
        std::optional<int32_t> ahead;
        std::vector<uint8_t> carried;
        int16_t health;
        std::vector<Draw> draws;
        uint16_t buttons;
        // Set only by the taunt, which starts a motion and leaves the incoming buttons as they
        // were.
        std::optional<uint16_t> motion;
        std::optional<uint8_t> selected;
    };
    const Draw yes = draw::bit16(), no = draw::bit16(false);
    // The taunt is rolled only with the player angle within 199 either way. The next bit picks the
    // leap, and once picked it is final: on unsuitable ground the buttons stay 0x22 and neither
    // the rush nor an item is tried. Only after the leap and rush bits both miss are items looked
    // at, without further draws. The potion (1) needs health below 50, so 49 takes it and 50 moves
    // on to the shuriken (4). Smoke (10) comes before the dart (8), and the rice ball (15) is not
    // considered even at health 10.
    const std::vector<Case> cases = {
        {"facing the player: the taunt", -199, 0, {}, 100, {draw::quarter()}, 0x22, 1805, 0},
        {"taunt missed, then the leap", 199, 2999, {}, 100, {draw::quarter(false), yes}, morvek_test::kLeapPattern,
         std::nullopt, 0},
        {"the leap needs low ground", 200, 3000, {}, 100, {yes}, 0x22, std::nullopt, 0},
        {"the leap needs ground", 200, std::nullopt, {}, 100, {yes}, 0x22, std::nullopt, 0},
        {"the rush", 200, 0, {}, 100, {no, yes}, morvek_test::kRushPattern, std::nullopt, 0},
        {"the potion below half health", 200, 0, {1, 4}, 49, {no, no}, kTriangle, std::nullopt, 1},
        {"no potion at half health: the shuriken", 200, 0, {1, 4, 6}, 50, {no, no}, kTriangle, std::nullopt, 4},
        {"then the grenade, smoke and the dart", 200, 0, {8, 10}, 50, {no, no}, kTriangle, std::nullopt, 10},
        {"nothing ready", 200, 0, {15}, 10, {no, no}, 0x22, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        CombatStage stage = CombatStage::create();
        stage.guard.sight.player_angle = c.player_angle;
        stage.ahead.height = c.ahead;
        for (const uint8_t item : c.carried) stage.guard.actor.inventory.counts[item] = 1;
        stage.guard.actor.health = c.health;
        const uint64_t calls = plant(stage, c.draws);
        const behavior::Decision decision = stage.context().maneuver(0x22).value();
        EXPECT_EQ(decision.buttons, c.buttons) << c.name;
        EXPECT_EQ(decision.motion, c.motion) << c.name;
        EXPECT_EQ(selected(stage), c.selected) << c.name;
        EXPECT_EQ(stage.random.calls, calls) << c.name;
    }
}

// θ = 512, an eighth of a turn: the synthetic table's sine and cosine there.
Draw theta_is(uint32_t theta) {
    // Eleven bits give 0 to 2047, which is half a turn when 512 is an eighth.
    return {[theta](uint32_t s) { return ((s >> 16) & 0x7FF) == theta; }};
}

TEST(Morvek2CombatContext, ApproachPicksAnOffsetAndStillWalksToTheTarget) {
    const auto& table = morvek_test::synthetic_math_tables().sin_cos;
    // The offsets below are worked out from these entries, sine first and cosine second, so a
    // changed table should fail here and not in the arithmetic.
    ASSERT_EQ(table[512][0], 2896);
    ASSERT_EQ(table[512][1], 2896);
    ASSERT_EQ(table[2048][0], 0);
    ASSERT_EQ(table[2048][1], -4096);
    CombatStage stage = CombatStage::create(morvek_test::kCombatBladeKind, 4000);
    stage.facing = 300;
    // Carries the offset from one approach() call to the next; still zero here, which makes the
    // first call draw an angle.
    Melee melee;
    plant(stage, {theta_is(512)});
    // Yaw 2048: o = 0, hi = -4096; t = u = 3000 x 2896 >> 12 = 2121; the
    // offset is (-u, 0, t). The target lies dead ahead: only Up.
    auto context = stage.context();
    EXPECT_EQ(context.approach(melee, 3000).value().buttons, kUp);
    EXPECT_EQ(melee.offset, (math::Vector3<int32_t>{-2121, 0, 2121}));
    EXPECT_EQ(stage.random.calls, 1u);
    // The next step walks to the point beside the target, turning left, with
    // no draw; at facing 299 it walks on while turning.
    EXPECT_EQ(context.approach(melee, 3000).value().buttons, kLeft);
    context.facing = 299;
    EXPECT_EQ(context.approach(melee, 3000).value().buttons, kLeft | kUp);
    // Facing goes back to 300 so that the flag alone explains why the guard now walks while
    // turning.
    context.facing = 300;
    context.flags = 0x8000;
    EXPECT_EQ(context.approach(melee, 3000).value().buttons, kLeft | kUp);
    EXPECT_EQ(stage.random.calls, 1u);
}

TEST(Morvek2CombatContext, ApproachStopsOrFails) {
    struct Case {
        std::string name;
        // The actor's own index of its target, separate from the target on the stage. Without the
        // index the guard just stops; with it, a missing target is an error.
        bool target_index;
        bool target;
        math::Vector3<int32_t> offset;
        int32_t distance;
        std::string error;
    };
    // In the box row the target is 4000 away and the offset moves the goal to 499 on x and 4000 -
    // 3501 = 499 on z, both under 500, so the guard has arrived.
    const std::vector<Case> cases = {
        {"no target index", false, false, {}, 4000, ""},
        {"target index without a target", true, false, {}, 4000, "Missing Morvek 2 combat target"},
        {"inside the 500 box", true, true, {499, 0, -3501}, 4000, ""},
        {"nearer than the minimum", true, true, {}, 2999, ""},
    };
    for (const Case& c : cases) {
        CombatStage stage = CombatStage::create(morvek_test::kCombatBladeKind, 4000);
        // Changes only the distance the guard perceives; the target stays placed 4000 away.
        stage.guard.sight.distance = c.distance;
        if (!c.target_index) stage.guard.actor.target.reset();
        if (!c.target) stage.target.reset();
        Melee melee;
        melee.offset = c.offset;
        const auto decision = stage.context().approach(melee, 3000);
        if (c.error.empty()) {
            EXPECT_EQ(decision.value(), behavior::Decision{}) << c.name;
        } else {
            EXPECT_EQ(decision.error(), c.error) << c.name;
        }
        EXPECT_EQ(melee.offset, c.offset) << c.name;
        // Three rows have a zero offset, which would normally lead to a draw, so each stop or
        // error must come before an offset is picked.
        EXPECT_EQ(stage.random.calls, 0u) << c.name;
    }
}

// Steering must read rotation and angle at the time of the call, not keep copies from when the
// context was built.
TEST(Morvek2CombatContext, SteeringSeesASnapMadeEarlier) {
    CombatStage stage = CombatStage::create(morvek_test::kCombatBladeKind, 4000);
    stage.guard.sight.angle = 900;
    auto context = stage.context();
    EXPECT_EQ(context.steer().value().buttons, kRight);
    // Snapped onto the target after the context was built.
    context.actor.rotation.y = int16_t(2048 + 900);
    context.sight.angle = 0;
    EXPECT_EQ(context.steer().value().buttons, kUp);
    const steering::Parameters p = context.parameters();
    // 2048 + 900, the yaw written above and not the one the stage started with.
    EXPECT_EQ(p.yaw, 2948);
    EXPECT_EQ(p.turn_speed, 16);
    EXPECT_EQ(p.ahead_height, stage.ahead.height);
}

TEST(Morvek2CombatContext, CommandListsAndApply) {
    CombatStage stage = CombatStage::create();
    auto context = stage.context();
    EXPECT_EQ(context.command(273), morvek_test::kLeapPattern);
    EXPECT_EQ(context.command(2320), morvek_test::kRushPattern);
    std::optional<uint16_t> motion = 1805;
    ASSERT_TRUE(context.apply(motion).ok());
    // apply() takes the motion by reference and clears it once started, so a second call can't
    // start it again.
    EXPECT_EQ(motion, std::nullopt);
    EXPECT_EQ(stage.guard.actor.motion.action, 1805);
    // Nothing pending: nothing changes.
    ASSERT_TRUE(context.apply(motion).ok());
    EXPECT_EQ(stage.guard.actor.motion.action, 1805);
}

}  // namespace
}  // namespace morvek_core::morvek2::ai::combat
