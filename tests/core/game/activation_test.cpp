/*
 * Checks which actors Game::activate() wakes or lays to rest, and where a resting actor is put.
 * Most tests build a Pass, a private copy of the full-cast game with a few guards at a set
 * distance and a pass due, then change the clock, stage, sight or actor before calling activate().
 * They read the outcome from the dormant attribute, the model's slot flag and game.activation. An
 * actor's dormant attribute and slot flag have to change together, which the helpers awake() and
 * set_awake() rely on.
 */
#include "core/game/activation.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/game/game.h"
#include "tests/support/mission_kit.h"
#include "tests/support/status_checks.h"

namespace morvek_core::game {
namespace {

using morvek_test::ran;
using activation::Activation;
using math::Vector3;

// The fields compared are the raw value, the budget and the count, which goes from 7 back to 0.
// The rows fit raw = (65536 - sampled) / 5000 - 2 in whole numbers: 25536 gives 8 - 2 = 6, and one
// byte more gives 5. With raw at 2 or more the budget is raw held to 3..6, whatever came before.
// Below that it is the previous budget less one, but at least 3: raw 1 after 5 gives 4.
TEST(Activation, BudgetFollowsTheSampledBytes) {
    struct Case {
        int32_t sampled;
        int16_t previous;
        int16_t raw;
        int16_t budget;
    };
    const Case cases[] = {
        {0, 0, 11, 6},     {25536, 4, 6, 6},  {25537, 6, 5, 5},  {40000, 6, 3, 3},  {45536, 6, 2, 3},
        {45537, 5, 1, 4},  {65536, 6, -2, 5}, {65536, 3, -2, 3}, {65536, 0, -2, 3},
    };
    for (const Case& c : cases) {
        Activation a{0, c.previous, 7};
        a.update_budget(c.sampled);
        EXPECT_EQ(a, (Activation{c.raw, c.budget, 0})) << c.sampled << " after " << c.previous;
    }
}

// The full-cast mission: 30 layout guards, dormant as the setup leaves them.
const Game& cast_game() { return morvek_test::MissionKit::shared(true); }

constexpr Vector3<int32_t> kPlayerAt = {10000, 0, -50000};
constexpr Vector3<int32_t> kFarAway = {60000, 0, -2000};  // over 17,000 from the player

// Also fails the test when the slot flag and the dormant attribute disagree, so each use checks
// that pairing for the actor it asks about.
bool awake(const Game& game, size_t id) {
    const actor::Actor& a = *game.roster.get(id);
    const bool slot = game.scene.models.at(a.models.front()).flags & scene::kHasSlot;
    EXPECT_EQ(slot, !(a.attribute & actor::kDormant)) << id;
    return !(a.attribute & actor::kDormant);
}

// Writes both flags, as awake() expects them to match. The model's slot itself is left as it is.
void set_awake(Game& game, size_t id, bool on) {
    actor::Actor& a = *game.roster.get_mut(id);
    uint16_t& flags = game.scene.models.at(a.models.front()).flags;
    if (on) {
        a.attribute &= uint16_t(~actor::kDormant);
        flags |= scene::kHasSlot;
    } else {
        a.attribute |= actor::kDormant;
        flags &= uint16_t(~scene::kHasSlot);
    }
}

// Every other actor dormant and far away, the first `n` guards at
// `distance` east of the player; a pass due with a budget of 3.
struct Pass {
    // Copies the shared game, so a test's edits do not reach the next one.
    Game game = cast_game();
    std::vector<size_t> guards;

    // Takes the first n guards in roster order. The other actors are put to rest far off so that
    // they neither use the budget nor add to the count.
    Pass(size_t n, int32_t distance, bool active) {
        game.player_actor().position = kPlayerAt;
        for (size_t id : game.roster.live) {
            if (id == game.player) continue;
            actor::Actor& a = *game.roster.get_mut(id);
            a.position = kFarAway;
            set_awake(game, id, false);
            if (a.kind == morvek_test::kGuardKind && guards.size() < n) {
                a.position = {kPlayerAt[0] + distance, 0, kPlayerAt[2]};
                set_awake(game, id, active);
                guards.push_back(id);
            }
        }
        // Fails if the cast has fewer than n guards, since a short list would make the counts
        // below meaningless.
        EXPECT_EQ(guards.size(), n);
        game.clock = 60;
        game.drawing.step = drawing::Step::Normal;
        // 65536 sampled bytes give a raw value of -2, which leaves a new Activation at the lowest
        // budget, 3.
        game.drawing.sampled = 65536;
    }

    size_t awake_count() const {
        size_t n = 0;
        for (size_t id : guards) n += awake(game, id);
        return n;
    }
};

TEST(Activation, PassRunsOnlyOnNormalSeconds) {
    struct Case {
        std::string name;
        int32_t clock;
        drawing::Step step;
        bool runs;
    };
    const Case cases[] = {
        {"clock 59", 59, drawing::Step::Normal, false},
        {"skipped drawing", 60, drawing::Step::Skipped, false},
        {"clock 60", 60, drawing::Step::Normal, true},
    };
    for (const Case& c : cases) {
        Pass pass(1, 20000, true);  // beyond 17,000: laid to rest
        pass.game.clock = c.clock;
        pass.game.drawing.step = c.step;
        ASSERT_TRUE(ran(pass.game.activate())) << c.name;
        EXPECT_EQ(awake(pass.game, pass.guards[0]), !c.runs) << c.name;
        // A pass that runs stores raw -2, budget 3 and a count of 0. Otherwise the budget is not
        // updated either, and the state stays as it was built.
        EXPECT_EQ(pass.game.activation, (c.runs ? Activation{-2, 3, 0} : Activation{})) << c.name;
    }
}

TEST(Activation, FirstPassAndStageEightWakeEveryoneNear) {
    // All 30 guards 9,000 away: nearer than rule L wakes, beyond the budget.
    struct Case {
        std::string name;
        int32_t clock;
        uint64_t stage;
        size_t woken;
    };
    // The first two rows wake 30 guards against a budget of 3, so the budget does not bind there.
    // The ordinary pass wakes none at 9,000, although it wakes three of five at 15,000 in the next
    // test.
    const Case cases[] = {
        {"clock 30", 30, 3, 30},
        {"stage 8", 60, 8, 30},
        {"later pass", 60, 3, 0},
    };
    for (const Case& c : cases) {
        Pass pass(30, 9000, false);
        pass.game.clock = c.clock;
        pass.game.assets.stage.index = c.stage;
        ASSERT_TRUE(ran(pass.game.activate())) << c.name;
        EXPECT_EQ(pass.awake_count(), c.woken) << c.name;
        EXPECT_EQ(pass.game.activation.count, int16_t(c.woken)) << c.name;
    }
}

TEST(Activation, BudgetBoundsTheActorsBeyondTheNearDistance) {
    // Five guards 15,000 away, a budget of 3.
    struct Case {
        std::string name;
        bool active;
        bool long_sight;  // near distance 26,000
        std::vector<size_t> visible;  // guard numbers
        size_t woken;
        int16_t count;
    };
    // Three visible guards use up the budget of 3. Beyond the near distance that lays all five to
    // rest, the visible ones included.
    const Case cases[] = {
        {"dormant, budget wakes three", false, false, {}, 3, 3},
        {"active, three kept", true, false, {}, 3, 3},
        {"active, long sight keeps all near", true, true, {}, 5, 5},
        {"as many visible as the budget, far", true, false, {0, 1, 3}, 0, 0},
        {"as many visible, near: the visible kept", true, true, {0, 1, 3}, 4, 4},
        {"as many visible, near, dormant: visible ones by rule L", false, true, {0, 1, 3}, 3, 3},
    };
    for (const Case& c : cases) {
        Pass pass(5, 15000, c.active);
        // This action gives the player the long sight, which puts guards at 15,000 inside the near
        // distance of 26,000.
        if (c.long_sight) pass.game.player_actor().motion.action = 0x0F05;
        // The table holds places in pass.guards, which have to be turned into roster ids.
        for (size_t g : c.visible) pass.game.visible_actors.push_back(pass.guards[g]);
        ASSERT_TRUE(ran(pass.game.activate())) << c.name;
        EXPECT_EQ(pass.awake_count(), c.woken) << c.name;
        EXPECT_EQ(pass.game.activation.count, c.count) << c.name;
    }
}

// The rows cover the places where a resting actor can end up: its home, its stage position or
// where it stands. A home has just x and z, so the height comes from the floor there, kBlockY on
// the raised block. A script identity makes kind 131 go home like a guard and keeps its health at
// 0, where a plain 131 is raised to 1.
TEST(Activation, DormancyCheckSendsActorsBack) {
    // One active guard far from the player, its home on the raised block.
    const Vector3<int32_t> standing = {50000, 0, -10000};
    const std::array<int32_t, 2> block_home = {morvek_test::kBlockX + 500, morvek_test::kBlockZ + 1000};
    struct Case {
        std::string name;
        int16_t kind;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*edit)(actor::Actor&, Game&);
        Vector3<int32_t> at;
        int16_t health;
        bool rests;
    };
    const Case cases[] = {
        {"home floor", morvek_test::kGuardKind, [](actor::Actor&, Game&) {},
         {block_home[0], morvek_test::kBlockY, block_home[1]}, 5, true},
        {"never falls", morvek_test::kGuardKind, [](actor::Actor& a, Game&) { a.attribute |= actor::kNoFall; },
         standing, 5, true},
        {"dead", morvek_test::kGuardKind, [](actor::Actor& a, Game&) { a.status = actor::state::State::Dead; },
         standing, 5, true},
        {"home near the player", morvek_test::kGuardKind,
         [](actor::Actor& a, Game&) { a.home = {kPlayerAt[0] + 1000, kPlayerAt[2]}; }, standing, 5, true},
        {"131 to its last stage position", 131, [](actor::Actor& a, Game&) { a.health = 0; }, {2000, -500, -3000},
         1, true},
        {"131 with a script identity", 131,
         [](actor::Actor& a, Game&) {
             a.script_kind = 40;
             a.health = 0;
         },
         {block_home[0], morvek_test::kBlockY, block_home[1]}, 0, true},
        {"135 on stage 6", 135, [](actor::Actor&, Game& g) { g.assets.stage.index = 6; }, {7000, 0, -7000}, 5, true},
        {"135 elsewhere", 135, [](actor::Actor&, Game&) {},
         {block_home[0], morvek_test::kBlockY, block_home[1]}, 5, true},
        {"132 stays", 132, [](actor::Actor&, Game&) {}, standing, 5, false},
    };
    for (const Case& c : cases) {
        Pass pass(1, 0, true);
        Game& game = pass.game;
        // Kind 131 is listed twice so that the test can tell the last entry, which is used, from
        // the first.
        game.assets.story_actors = {{131, {1000, 0, -1000}, 0, 0},
                                    {135, {7000, 0, -7000}, 0, 0},
                                    {131, {2000, -500, -3000}, 0, 0}};
        actor::Actor& a = *game.roster.get_mut(pass.guards[0]);
        a.kind = c.kind;
        a.script_kind.reset();
        a.health = 5;
        a.position = standing;
        a.home = block_home;
        // Has to come after the defaults above, which would otherwise overwrite the health, home
        // or script identity that a row sets.
        c.edit(a, game);
        ASSERT_TRUE(ran(game.activate())) << c.name;
        EXPECT_EQ(a.position, c.at) << c.name;
        EXPECT_EQ(a.health, c.health) << c.name;
        EXPECT_EQ(awake(game, a.id), !c.rests) << c.name;
        // The test sets the actor's position without moving its model, so the model can be
        // compared just where activate() moved the actor.
        if (c.at != standing) {
            EXPECT_EQ(game.scene.models.at(a.root_model).local.translation, c.at) << c.name;
        }
    }
}

// With keep_all_active set, waking needs no pass: clock 61 is off the second and the guard is
// 20,000 away. Negative health or a hidden kind keeps an actor dormant, but a script identity
// overrides the hidden kind.
TEST(Activation, KeepAllActiveWakesTheKeptEveryUpdate) {
    struct Case {
        std::string name;
        void (*edit)(actor::Actor&);
        bool woken;
    };
    const Case cases[] = {
        {"kept", [](actor::Actor&) {}, true},
        {"out of play", [](actor::Actor& a) { a.health = -1; }, false},
        {"hidden kind", [](actor::Actor& a) { a.kind = morvek_test::kHiddenKind; }, false},
        {"hidden kind with a script identity",
         [](actor::Actor& a) {
             a.kind = morvek_test::kHiddenKind;
             a.script_kind = 40;
         },
         true},
    };
    for (const Case& c : cases) {
        Pass pass(1, 20000, false);
        pass.game.roster.keep_all_active = true;
        pass.game.clock = 61;  // no pass
        c.edit(*pass.game.roster.get_mut(pass.guards[0]));
        ASSERT_TRUE(ran(pass.game.activate())) << c.name;
        EXPECT_EQ(awake(pass.game, pass.guards[0]), c.woken) << c.name;
        EXPECT_EQ(pass.game.activation.count, 0) << c.name;  // not counted
    }
}

// A guard's collision slot goes with its death. Woken again, its body has no
// box to switch on, and it goes on as a corpse; a living guard woken beside
// it gets its box back.
TEST(Activation, AWokenCorpseHasNoBoxSwitchedOn) {
    Pass pass(2, 9000, false);
    Game& game = pass.game;
    actor::Actor& dead = *game.roster.get_mut(pass.guards[0]);
    dead.health = 0;
    dead.status = actor::state::State::Dead;
    // The slot must be gone before activate() runs, as that is what tells the corpse from the
    // living guard, whose slot is still there.
    ASSERT_TRUE(ran(game.collision.remove(game.scene, dead.models.front())));
    game.clock = 30;  // the first pass wakes everyone near
    ASSERT_TRUE(ran(game.activate()));
    for (const size_t id : pass.guards) {
        const actor::Actor& guard = *game.roster.get(id);
        const scene::Model& body = game.scene.models.at(guard.models.front());
        SCOPED_TRACE(id);
        // awake() does not fit here: the woken corpse is not dormant and yet has no slot flag,
        // which that helper would report as a mismatch.
        EXPECT_FALSE(guard.attribute & actor::kDormant);
        EXPECT_EQ(body.slot.has_value(), id != dead.id);
        EXPECT_EQ((body.flags & scene::kHasSlot) != 0, body.slot.has_value());
    }
    // A whole update has to succeed with the woken corpse in play, not just the activation.
    ASSERT_TRUE(ran(game.step(0)));
}

}  // namespace
}  // namespace morvek_core::game
