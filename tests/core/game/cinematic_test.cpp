/*
 * Plays cutscene scripts in the kit's mission and checks their effect on actors, camera, captions
 * and music. A script is a sequence marker followed by batches of commands separated by waits; a
 * wait of 0 ends the scene. Tests build it with CadBuilder, load it through with_script, and use
 * cast to give actors their identities before start_cinematic looks them up. The scene then runs
 * by cinematic_step alone, or by game.step where events, clock and player control matter. Later
 * tests cover the rewritten execution scene and saving in mid-scene.
 */
#include "core/game/cinematic.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assets/codec.h"
#include "core/game/game.h"
#include "tests/support/mission_kit.h"
#include "tests/support/script_builder.h"
#include "tests/support/status_checks.h"

namespace morvek_core::game {
namespace {

namespace codec = morvek_assets::codec;
namespace cmd = morvek_assets::script::command;
using morvek_assets::script::Command;
using morvek_test::CadBuilder;
using morvek_test::MissionKit;
using morvek_test::ran;
using PanValue = cmd::Pan::Value;
using Streams = std::vector<std::optional<int16_t>>;
using V3 = math::Vector3<int32_t>;

// Script identities the tests give to the kit's actors.
constexpr int16_t kCastBase = 41;
// The kit's humanoids stand 1,800 high: the head point is 1,500 above the feet.
constexpr int32_t kHeadRise = 1500;

// The kit's mission playing `script` as its cutscenes.
Game with_script(const CadBuilder& script, bool full_cast = false) {
    Game game = MissionKit::shared(full_cast);
    EXPECT_TRUE(ran(MissionKit::use_cutscene(game, script.bytes())));
    return game;
}

// Live actors other than the player (of `kind` when given) get identities
// `first`, `first` + 1, ... in roster order; their ids in the same order.
std::vector<size_t> cast(Game& game, size_t count, std::optional<int16_t> kind = std::nullopt,
                         int16_t first = kCastBase) {
    // The identity uses ids.size() before the push, so numbers have no gaps even when actors are
    // skipped. A later call searches from the head of the roster again and overwrites earlier
    // identities unless kind picks other actors. Too small a cast is reported but does not stop
    // the test, so callers that index the result must ask for no more than the kit has.
    std::vector<size_t> ids;
    for (size_t id : game.roster.live) {
        if (id == game.player || ids.size() == count) continue;
        if (kind && game.roster.get(id)->kind != *kind) continue;
        game.roster.get_mut(id)->script_kind = int16_t(first + ids.size());
        ids.push_back(id);
    }
    EXPECT_EQ(ids.size(), count);
    return ids;
}

// Heights grow downwards, so a point above the feet has the smaller y.
V3 head(const actor::Actor& a) { return {a.position.x, a.position.y - kHeadRise, a.position.z}; }

// ---------------------------------------------------------------------------
// Starting and running

// One stage event: the start, on the player, playing sequence 1.
void starts_scene(Game& game) {
    morvek_assets::script::Event start;
    start.id = 0;
    start.actor = 255;
    start.param = 1;
    start.next_first = start.next_second = 255;
    game.assets.scripts.edit().events = {start};
    // The running events are made from the edited script, so this must come after the assignment.
    // The scene itself starts in the next game.step.
    game.events = events::Events::make(game.assets.scripts.edit().events, game.roster, game.player);
}

// A wait of 0 ends a scene as soon as it is read, so there is nothing to start here. The event is
// used up all the same: its slot is emptied, nothing is left pending, and the actors are not held.
TEST(Cinematic, FirstWaitOfZeroNeverStartsAndDisarmsItsEvent) {
    Game game = with_script(CadBuilder().sequence(1).wait(0));
    starts_scene(game);
    ASSERT_TRUE(game.events.slots[0]);
    ASSERT_TRUE(ran(game.step(0)));
    EXPECT_FALSE(game.cinematic.active);
    EXPECT_FALSE(game.events.slots[0]);
    EXPECT_FALSE(game.events.pending);
    EXPECT_FALSE(game.intelligence.cinematic_hold);
}

TEST(Cinematic, EventStartsTheSceneAndRecordsItsHandOff) {
    Game game = with_script(CadBuilder().sequence(1, 12).wait(40));
    starts_scene(game);
    // Off lets the start be seen raising the halt to Nearby. A halt that is already All is left
    // alone, as StartLatchesThePadAndStopsTheCast shows.
    game.intelligence.action_halt = ai::Halt::Off;
    game.player_actor().target_model = 3;
    ASSERT_TRUE(ran(game.step(0)));
    const auto& c = game.cinematic;
    EXPECT_TRUE(c.active);
    EXPECT_EQ(c.sequence, 1);
    EXPECT_EQ(c.stream, 12);
    EXPECT_EQ(c.wait, 40);
    // The marker is record 0 and the wait record 1: the position stays on the wait until it is
    // due.
    EXPECT_EQ(c.position, 1u);
    // The second half of the same update counted the first update.
    EXPECT_EQ(c.elapsed, 1);
    EXPECT_EQ(game.stream_requests, Streams{12});
    EXPECT_TRUE(game.intelligence.cinematic_hold);
    EXPECT_EQ(game.intelligence.action_halt, ai::Halt::Nearby);
    EXPECT_FALSE(game.player_actor().target_model);
    ASSERT_TRUE(game.events.pending);
    EXPECT_EQ(game.events.pending->event, 0u);
}

TEST(Cinematic, KitScenePlaysFromItsEventToItsEnd) {
    Game game = MissionKit::shared();
    starts_scene(game);
    ASSERT_TRUE(ran(game.step(0)));
    ASSERT_TRUE(game.cinematic.active);
    const actor::Actor& hero = game.player_actor();
    EXPECT_EQ(hero.home, (std::array<int32_t, 2>{12000, -12000}));
    EXPECT_EQ(game.cinematic.controlled[0], (cinematic::Controlled{game.player, 0x7FFF, 0x0501}));
    EXPECT_TRUE(hero.scripted);
    EXPECT_EQ(hero.motion.action, 0x0200);
    // "Caption" in the stage font.
    EXPECT_EQ(game.cinematic.sprites.size(), 7u);
    EXPECT_TRUE(game.hud.sprites.empty());
    // The starting step was update 1, so update n has elapsed n. The caption's sprites are still
    // there in update 30, when the blank runs, hence > 30 and not >= 30. The kit's scene ends at
    // 60, in the step after this loop.
    for (int update = 2; update < 60; ++update) {
        ASSERT_TRUE(ran(game.step(0)));
        ASSERT_TRUE(game.cinematic.active) << update;
        // The blank at 30 shows from the next update on.
        EXPECT_EQ(game.cinematic.sprites.empty(), update > 30) << update;
    }
    // Emptied so that the request found below, which has no stream number and means stop, comes
    // from the step that ends the scene.
    game.stream_requests.clear();
    ASSERT_TRUE(ran(game.step(0)));
    EXPECT_FALSE(game.cinematic.active);
    EXPECT_EQ(game.stream_requests, Streams{std::nullopt});
    EXPECT_FALSE(hero.scripted);
    EXPECT_FALSE(game.intelligence.cinematic_hold);
    EXPECT_EQ(game.intelligence.action_halt, ai::Halt::Off);
    // Control is back: the update after moves the player by the pad.
    ASSERT_TRUE(ran(game.step(actor::button::kUp)));
    EXPECT_EQ(game.input, actor::button::kUp);
}

// Starting copies the game's input into the scene, clears the player's held buttons and releases
// the player from scripted control. The camera mode depends on the look button at that moment:
// held gives look mode, and not held gives follow mode even if the camera was in look mode before,
// as the second game shows. The button therefore has to be read before it is cleared.
TEST(Cinematic, StartLatchesThePadAndStopsTheCast) {
    Game game = with_script(CadBuilder().sequence(1).wait(40));
    game.input = actor::button::kUp;
    game.intelligence.action_halt = ai::Halt::All;
    actor::Actor& hero = game.player_actor();
    hero.pad.held = camera::kLookButton;
    hero.scripted = true;
    ASSERT_TRUE(game.start_cinematic(1).value());
    EXPECT_EQ(game.cinematic.pad, actor::button::kUp);
    EXPECT_EQ(game.intelligence.action_halt, ai::Halt::All);
    EXPECT_EQ(game.camera.mode, camera::kModeLook);
    EXPECT_FALSE(game.player_actor().scripted);
    EXPECT_EQ(game.player_actor().pad.held, 0);
    EXPECT_EQ(game.cinematic.focus, game.player);

    Game plain = with_script(CadBuilder().sequence(1).wait(40));
    plain.camera.mode = camera::kModeLook;
    ASSERT_TRUE(plain.start_cinematic(1).value());
    EXPECT_EQ(plain.camera.mode, camera::kModeFollow);
}

TEST(Cinematic, StageEightPlaysTheEndingOfTheGrade) {
    CadBuilder script;
    // Each ending waits ten times its own number, so the loaded wait proves which sequence's
    // commands are running, not just which number was stored.
    for (int16_t s = 1; s <= 5; ++s) script.sequence(s).wait(int16_t(10 * s));
    struct Case {
        const char* name;
        uint64_t stage;
        int16_t enemies, criticals;
        uint8_t found;
        int16_t sequence;
    };
    // In stage 8, sequence 0 is replaced by 5 minus the grade: grade 0 plays 5, grade 2 plays 3
    // and grade 4 plays 1. The statistics a row does not give are set to 0 below, so that the
    // kit's own counts cannot move the grade.
    const Case cases[] = {
        {"no enemies or bosses: grade 0", 8, 0, 30, 0, 5},
        {"unseen, 400: grade 4", 8, 1, 0, 0, 1},
        {"found twice, 220: grade 2", 8, 1, 0, 2, 3},
        {"another stage plays sequence 0 itself", 3, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game game = with_script(CadBuilder(script).sequence(0).wait(99));
        game.assets.stage.index = c.stage;
        game.statistics.enemies = c.enemies;
        game.statistics.bosses = 0;
        game.statistics.criticals = c.criticals;
        game.statistics.murders = 0;
        game.statistics.friend_hits = 0;
        game.intelligence.found = c.found;
        ASSERT_TRUE(game.start_cinematic(0).value());
        EXPECT_EQ(game.cinematic.sequence, c.sequence);
        EXPECT_EQ(game.cinematic.wait, c.sequence == 0 ? 99 : 10 * c.sequence);
    }
}

// One batch runs per update, once elapsed has reached its wait. The fifth step shows the text and
// loads the wait of 3. That time has passed, but the batch behind it still runs in the sixth step,
// where the 0 ends the scene. This scene has no stream, so there is no tail and the stop request
// comes at once.
TEST(Cinematic, BatchesRunAtAbsoluteWaits) {
    // 5, then a wait already passed (3), then the end.
    Game game = with_script(CadBuilder().sequence(1).wait(5).text("A").wait(3).wait(0));
    ASSERT_TRUE(game.start_cinematic(1).value());
    for (int n = 1; n <= 4; ++n) ASSERT_TRUE(ran(game.cinematic_step()));
    EXPECT_TRUE(game.cinematic.text.empty());
    ASSERT_TRUE(ran(game.cinematic_step()));  // elapsed 5
    EXPECT_EQ(game.cinematic.text, (morvek_assets::Bytes{'A'}));
    EXPECT_EQ(game.cinematic.wait, 3);
    EXPECT_TRUE(game.cinematic.active);
    game.stream_requests.clear();
    ASSERT_TRUE(ran(game.cinematic_step()));  // elapsed 6: the next update
    EXPECT_FALSE(game.cinematic.active);
    EXPECT_EQ(game.cinematic.tail, 0);
    EXPECT_EQ(game.stream_requests, Streams{std::nullopt});
    EXPECT_FALSE(game.intelligence.cinematic_hold);
}

// A second marker met while a scene runs changes only the music: -1 asks for a stop. The scene
// keeps its own number 1 and runs on to the wait.
TEST(Cinematic, MarkerWithoutStreamStopsTheMusicAndGoesOn) {
    Game game = with_script(CadBuilder().sequence(1).sequence(9, -1).text("B").wait(4));
    ASSERT_TRUE(game.start_cinematic(1).value());
    EXPECT_EQ(game.stream_requests, Streams{std::nullopt});
    EXPECT_EQ(game.cinematic.text, (morvek_assets::Bytes{'B'}));
    EXPECT_EQ(game.cinematic.sequence, 1);
}

TEST(Cinematic, TableEndWithoutAWaitFailsTheUpdate) {
    // Running off the table is an error, unlike the refusals in the next test, which return false.
    // It is noticed when the batch is run, so it can come from the start or from a later step.
    Game game = with_script(CadBuilder().sequence(1).blank());
    EXPECT_EQ(game.start_cinematic(1).error(), "Cinematic reached the table end without a wait command");
    Game later = with_script(CadBuilder().sequence(1).wait(1).blank());
    ASSERT_TRUE(later.start_cinematic(1).value());
    EXPECT_EQ(later.cinematic_step().error(), "Cinematic reached the table end without a wait command");
}

TEST(Cinematic, RefusalsEndTheSceneQuietly) {
    struct Case {
        const char* name;
        CadBuilder script;
    };
    // These starts succeed with the value false: a script that names a missing actor or sequence
    // does not fail the update. No active scene and no music request may be left behind.
    const Case cases[] = {
        {"no actor of the identity", CadBuilder().sequence(1).record(2, 77, {}, -1).wait(9)},
        {"look-at actor missing", CadBuilder().sequence(1).record(5, 1, {}, 77).wait(9)},
        {"no sequence", CadBuilder().sequence(2).wait(9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game game = with_script(c.script);
        EXPECT_FALSE(game.start_cinematic(1).value());
        EXPECT_FALSE(game.cinematic.active);
        EXPECT_TRUE(game.stream_requests.empty());
    }
}

// ---------------------------------------------------------------------------
// Actor commands

TEST(Cinematic, PlayReusesTheActorsSlotAndRefusesASixth) {
    // A scene controls up to five actors at a time. These five commands fill the slots, and the
    // full cast supplies the sixth actor needed to go past them.
    CadBuilder five = CadBuilder().sequence(1);
    for (int16_t k = 0; k < 5; ++k) five.record(3, int16_t(kCastBase + k), {0x0200, 0, 0});
    {
        Game game = with_script(CadBuilder(five).record(3, kCastBase, {0x0501, 4, 0}).wait(9), true);
        const auto ids = cast(game, 6);
        ASSERT_TRUE(game.start_cinematic(1).value());
        ASSERT_TRUE(game.cinematic.controlled[0]);
        // A command for an actor that already has a slot rewrites that slot, so the sixth command
        // passes. A loop count of 0 is stored as 0x7FFF and a follow-up of 0 as 0x0501, as slot 4
        // shows.
        EXPECT_EQ(*game.cinematic.controlled[0], (cinematic::Controlled{ids[0], 4, 0x0501}));
        EXPECT_EQ(*game.cinematic.controlled[4], (cinematic::Controlled{ids[4], 0x7FFF, 0x0501}));
        for (size_t k = 0; k < 5; ++k) EXPECT_TRUE(game.roster.get(ids[k])->scripted) << k;
        EXPECT_FALSE(game.roster.get(ids[5])->scripted);
        EXPECT_EQ(game.roster.get(ids[0])->motion.action, 0x0501);
    }
    {
        // The sixth command now names a sixth actor and finds no slot. The whole scene is refused,
        // not just this command.
        Game game = with_script(CadBuilder(five).record(3, kCastBase + 5, {0x0200, 0, 0}).wait(9), true);
        cast(game, 6);
        EXPECT_FALSE(game.start_cinematic(1).value());
        EXPECT_FALSE(game.cinematic.active);
    }
}

TEST(Cinematic, FollowUpsAtTheLoopCount) {
    Game game = with_script(CadBuilder()
                                .sequence(1)
                                .record(3, kCastBase, {0x0200, 2, -1})
                                .record(3, kCastBase + 1, {0x0200, 2, 0x0104})
                                .wait(3)
                                .wait(0));
    // The story citizen, who carries no weapon, and a guard.
    const std::vector<size_t> ids = {cast(game, 1, morvek_test::kCitizenKind)[0],
                                     cast(game, 1, morvek_test::kGuardKind, kCastBase + 1)[0]};
    ASSERT_TRUE(game.start_cinematic(1).value());
    actor::Actor& stops = *game.roster.get_mut(ids[0]);
    actor::Actor& turns = *game.roster.get_mut(ids[1]);

    ASSERT_EQ(stops.kind, morvek_test::kCitizenKind);
    // The loop counts are written by hand to decide when the follow-ups fall due. At 1 of 2 both
    // actors keep their motion and their slots.
    stops.motion.loops = 1;
    turns.motion.loops = 1;
    ASSERT_TRUE(ran(game.cinematic_step()));
    EXPECT_EQ(stops.motion.action, 0x0200);
    EXPECT_TRUE(game.cinematic.controlled[1]);

    stops.motion.loops = 2;
    // Three different speeds show which ones are cleared: the two horizontal ones become 0 and the
    // vertical 6 stays.
    stops.velocity = {5, 6, 7};
    turns.motion.loops = 2;
    ASSERT_TRUE(ran(game.cinematic_step()));
    // next -1 stops the actor in place and keeps the slot.
    EXPECT_EQ(stops.motion.loops, -1);
    EXPECT_EQ(stops.velocity, (std::array<int16_t, 3>{0, 6, 0}));
    ASSERT_TRUE(game.cinematic.controlled[0]);
    EXPECT_TRUE(stops.scripted);
    // Any other follow-up enters its motion and frees the slot.
    EXPECT_EQ(turns.motion.action, 0x0104);
    EXPECT_FALSE(turns.scripted);
    EXPECT_FALSE(game.cinematic.controlled[1]);

    // The end gives the still-slotted actor its end-of-scene motion; the
    // slot itself stays until the next scene.
    ASSERT_TRUE(ran(game.cinematic_step()));
    // This was the third step, so the wait of 3 was due and the record behind it is the end.
    EXPECT_FALSE(game.cinematic.active);
    EXPECT_FALSE(stops.scripted);
    EXPECT_EQ(stops.motion.action, 0x0000);
    EXPECT_TRUE(game.cinematic.controlled[0]);
}

TEST(Cinematic, EndOfSceneMotionsByWeaponAndKind) {
    struct Case {
        const char* name;
        void (*edit)(actor::Actor&);
        int16_t action;
    };
    const Case cases[] = {
        {"drawn weapon", [](actor::Actor& a) { a.attribute |= actor::kWeaponDrawn; }, 0x0501},
        {"class 0x80 draws", [](actor::Actor& a) { a.kind = 0x85; }, 0x080E},
        {"anyone else idles", [](actor::Actor&) {}, 0x0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game game = with_script(CadBuilder().sequence(1).record(3, kCastBase, {0x0200, 0, 0}).wait(1).wait(0));
        const size_t id = cast(game, 1, morvek_test::kCitizenKind)[0];
        ASSERT_TRUE(game.start_cinematic(1).value());
        actor::Actor& a = *game.roster.get_mut(id);
        // The actor is edited after the start because the motion is chosen from its state when the
        // scene ends. The drawn flag is cleared first so that the row alone decides: a drawn
        // weapon gives 0x0501, kind 0x85 gives 0x080E, and otherwise the actor idles with 0.
        a.attribute &= uint16_t(~actor::kWeaponDrawn);
        c.edit(a);
        ASSERT_TRUE(ran(game.cinematic_step()));
        EXPECT_FALSE(game.cinematic.active);
        EXPECT_EQ(a.motion.action, c.action);
        EXPECT_FALSE(a.scripted);
    }
}

TEST(Cinematic, PlaceProbesTheFloorAndPutsFarActorsToSleep) {
    struct Case {
        const char* name;
        std::array<int16_t, 3> point;
        int32_t y;
        bool dormant;
    };
    // Points are in thousands. The probe lowers (30, 0, -1) onto the block but leaves a point
    // above the floor at -3000. The last two rows differ only in height, 20000 and 21000 with the
    // player at 0, so exactly 20,000 still counts as near.
    const Case cases[] = {
        {"on the floor", {12, 0, -12}, 0, false},
        {"dropped onto the block", {30, 0, -1}, morvek_test::kBlockY, false},
        {"above the floor keeps its height", {12, -3, -12}, -3000, false},
        {"no floor: its own height", {70, 20, -10}, 20000, false},
        {"more than 20,000 off the player", {70, 21, -10}, 21000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game game = with_script(CadBuilder().sequence(1).record(2, kCastBase, c.point, 512).wait(9));
        const size_t id = cast(game, 1)[0];
        game.player_actor().position.y = 0;
        // The actor starts dormant, so the rows within the limit also show that a placement wakes
        // it.
        game.roster.get_mut(id)->attribute |= actor::kDormant;
        ASSERT_TRUE(game.start_cinematic(1).value());
        const actor::Actor& a = *game.roster.get(id);
        EXPECT_EQ(a.position, (V3{c.point[0] * 1000, c.y, c.point[2] * 1000}));
        EXPECT_EQ(a.home, (std::array<int32_t, 2>{c.point[0] * 1000, c.point[2] * 1000}));
        EXPECT_EQ(a.rotation[1], 512);
        EXPECT_EQ((a.attribute & actor::kDormant) != 0, c.dormant);
        // The root model has to move with the actor, or it would be left standing at the old
        // place.
        EXPECT_EQ(game.scene.models[a.root_model].local.translation, a.position);
    }
}

TEST(Cinematic, ResetPutsTheCutPartBackAndRevives) {
    // With -1 in place of a facing, the record resets the actor instead of placing it.
    Game game = with_script(CadBuilder().sequence(1).record(2, kCastBase, {}, -1).wait(9));
    const size_t id = cast(game, 1)[0];
    actor::Actor& a = *game.roster.get_mut(id);
    const size_t arm = a.models.at(4);
    // The parent is read before the arm is detached by hand. The severed record needs it so that
    // the reset can attach the arm again, and the check below compares against it.
    const auto parent = game.scene.models[arm].parent;
    game.scene.models[arm].parent = 0;
    game.scene.models[arm].flags |= 0x0002;
    a.severed = dismemberment::Part{4, parent, {1, 2, 3}, {0, 0, 0}, false};
    a.health = -1;
    a.attribute = 0x0100;
    a.velocity = {9, 9, 9};
    ASSERT_TRUE(game.start_cinematic(1).value());
    EXPECT_FALSE(a.severed);
    EXPECT_EQ(game.scene.models[arm].parent, parent);
    EXPECT_EQ(game.scene.models[arm].flags & 0x0002, 0);
    EXPECT_EQ(a.health, a.max_health);
    // The reset adds 0x0004 and leaves the 0x0100 that was already there.
    EXPECT_EQ(a.attribute, 0x0104);
    EXPECT_EQ(a.motion.mask, 0x7FFFu);
    EXPECT_EQ(a.velocity, (std::array<int16_t, 3>{0, 0, 0}));
    EXPECT_NE(game.scene.models[a.root_model].flags & 0x4000, 0);
}

TEST(Cinematic, DismissTakesTheActorOutOfPlay) {
    Game game = with_script(CadBuilder().sequence(1).record(3, kCastBase, {-1, 0, 0}).wait(9));
    const size_t id = cast(game, 1)[0];
    // A motion of -1 dismisses the actor and takes no slot. The low eight bits all start set so
    // that cleared bits show as well: 0x00FF & 0xFF79 = 0x0079, and | 0x82 gives 0x00FB, so 0x0004
    // is the one bit lost.
    game.roster.get_mut(id)->attribute = 0x00FF;
    ASSERT_TRUE(game.start_cinematic(1).value());
    const actor::Actor& a = *game.roster.get(id);
    EXPECT_EQ(a.health, -1);
    EXPECT_EQ(a.attribute, (0x00FF & 0xFF79) | 0x82);
    EXPECT_EQ(a.motion.action, 0x0000);
    EXPECT_FALSE(game.cinematic.controlled[0]);
}

TEST(Cinematic, DeathMotionsAndTheDead) {
    {
        Game game = with_script(CadBuilder().sequence(1).record(3, kCastBase, {0x1100, 0, 0}).wait(9));
        const size_t id = cast(game, 1)[0];
        actor::Actor& a = *game.roster.get_mut(id);
        a.kind = 167;
        a.health = 20;
        // Cleared so that the single request expected below comes from the death motion. Health
        // drops from 20 to 0 at the start of the scene, and the request reports 0 of max_health.
        game.combat.life_requests.clear();
        ASSERT_TRUE(game.start_cinematic(1).value());
        EXPECT_EQ(a.health, 0);
        EXPECT_EQ(game.combat.life_requests, (std::vector<actor::combat::LifeRequest>{{id, 0, a.max_health}}));
        EXPECT_EQ(game.effects.sounds.back(), (effects::Sound{{0, 0, 0}, 65}));
        EXPECT_EQ(a.status, actor::state::State::Dead);
    }
    {
        // A dead actor takes no other motion.
        Game game = with_script(CadBuilder().sequence(1).record(3, kCastBase, {0x0200, 0, 0}).wait(9));
        const size_t id = cast(game, 1)[0];
        game.roster.get_mut(id)->status = actor::state::State::Dead;
        // The command is not skipped: a motion for a dead actor refuses the whole scene.
        EXPECT_FALSE(game.start_cinematic(1).value());
    }
}

// ---------------------------------------------------------------------------
// Camera

TEST(Cinematic, FramingsPlaceTheEyeAndTheLookAtPoint) {
    struct Case {
        const char* name;
        CadBuilder command;
        bool eye_on_cast;   // the expected eye is the cast actor's head
        bool look_on_cast;  // the expected look-at point is
        std::optional<V3> eye;
        std::optional<V3> look;
    };
    // Points are in hundreds: {10, -20, 30} becomes 1000, -2000, 3000. Framing an actor uses its
    // head and makes it the focus. An eye command for a missing actor is skipped, whereas a
    // look-at command for one refuses the scene, as in RefusalsEndTheSceneQuietly. The refresh row
    // moves nothing but rebuilds the view.
    const Case cases[] = {
        {"eye at", CadBuilder().record(4, 4, {10, -20, 30}), false, false, V3{1000, -2000, 3000}, std::nullopt},
        {"eye on actor", CadBuilder().record(4, 5, {}, kCastBase), true, false, std::nullopt, std::nullopt},
        {"eye on a missing actor is skipped", CadBuilder().record(4, 5, {}, 77), false, false, std::nullopt,
         std::nullopt},
        {"look at", CadBuilder().record(5, 0, {1, 2, 3}), false, false, std::nullopt, V3{100, 200, 300}},
        {"look at actor", CadBuilder().record(5, 1, {}, kCastBase), false, true, std::nullopt, std::nullopt},
        {"refresh", CadBuilder().record(4, 6), false, false, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CadBuilder script = CadBuilder().sequence(1);
        Game game = with_script(script);
        const size_t id = cast(game, 1)[0];
        // The command's record appended after the marker, then a wait.
        const auto command = morvek_assets::script::Cutscenes::parse(CadBuilder(c.command).bytes()).value();
        // The table is completed here, before the start. Up to now it holds only the marker, and a
        // scene without a wait would fail.
        auto& table = game.assets.scripts.edit().cutscenes.commands;
        table.insert(table.end(), command.commands.begin(), command.commands.end());
        table.push_back(cmd::Wait{9});
        // Distinct starting points and an empty view show what a command left alone and whether
        // the view was rebuilt.
        const V3 eye0{111, -222, 333};
        const V3 look0{-444, 555, -666};
        game.camera.position = eye0;
        game.camera.reference = look0;
        game.camera.view = {};
        ASSERT_TRUE(game.start_cinematic(1).value());
        const V3 cast_head = head(*game.roster.get(id));
        const V3 eye = c.eye_on_cast ? cast_head : c.eye.value_or(eye0);
        const V3 look = c.look_on_cast ? cast_head : c.look.value_or(look0);
        EXPECT_EQ(game.camera.position, eye);
        EXPECT_EQ(game.camera.reference, look);
        EXPECT_EQ(game.cinematic.focus, c.eye_on_cast || c.look_on_cast ? id : game.player);
        // The row's name chooses the check: a name with "skipped" in it expects an untouched view,
        // so renaming that row changes what is tested.
        const bool skipped = std::string(c.name).find("skipped") != std::string::npos;
        if (skipped)
            EXPECT_EQ(game.camera.view, math::Matrix{});
        else
            EXPECT_EQ(game.camera.view, camera::view_matrix(eye, look, 0, game.math).value());
    }
}

TEST(Cinematic, OrbitCirclesTheFocusActorFromItsFacing) {
    // Quarter turns: the tables' sine and cosine are exact there.
    struct Case {
        int16_t quarter;   // the command's angle / 1024
        int16_t facing;    // the focus actor's
        int16_t distance;  // 0 reads as 3000
        int32_t dx, dz;
    };
    // With angle = quarter * 1024 + facing and 4096 to a full turn, the eye stands at -sine and
    // -cosine of the angle times the distance. Quarter 2 with facing 1024 gives 3072, three
    // quarters of a turn, where the sine is -1 and the cosine 0; a distance of 1000 therefore
    // gives dx 1000 and dz 0.
    const Case cases[] = {
        {0, 0, 2000, 0, -2000},
        {1, 0, 2000, -2000, 0},
        {0, 1024, 0, -3000, 0},
        {2, 1024, 1000, 1000, 0},
        {3, 0, 7, 7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quarter * 1024 + c.facing);
        Game game = with_script(CadBuilder().sequence(1).record(4, c.quarter, {}, c.distance).wait(9));
        game.player_actor().rotation[1] = c.facing;
        ASSERT_TRUE(game.start_cinematic(1).value());
        const actor::Actor& hero = game.player_actor();
        EXPECT_EQ(game.camera.position, (V3{hero.position.x + c.dx, hero.position.y - kHeadRise,
                                             hero.position.z + c.dz}));
    }
}

TEST(Cinematic, PansMoveTheEyeEveryUpdate) {
    // The eye 2,000 south of the look-at point (z grows to the south).
    const V3 look{1000, -100, -1000};
    const V3 eye{1000, -500, 1000};
    // The tables' square root of 2,000².
    const int32_t d = MissionKit::shared().math.square_root(2000 * 2000);
    ASSERT_NEAR(d, 2000, 2);
    struct Case {
        PanValue pan;
        int16_t speed;
        V3 eye, look;
    };
    // The eye starts level distance d from the look-at point, along z. P2 and P3 turn it a quarter
    // to either side, to +d or -d in x. P4 and P5 raise and lower it by the speed, where up is
    // minus. P6 and P7 bring it 500 nearer or farther. Turning and zooming keep the height of
    // -500, and the look-at point stays put. P9 moves nothing, yet the view is rebuilt.
    const Case cases[] = {
        {PanValue::P2, 1024, {1000 + d, -500, -1000}, look},  // a quarter turn
        {PanValue::P3, 1024, {1000 - d, -500, -1000}, look},
        {PanValue::P4, 20, {1000, -520, 1000}, look},
        {PanValue::P5, 20, {1000, -480, 1000}, look},
        {PanValue::P6, 500, {1000, -500, -1000 + d - 500}, look},
        {PanValue::P7, 500, {1000, -500, -1000 + d + 500}, look},
        {PanValue::P9, 500, eye, look},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.pan));
        Game game = with_script(CadBuilder().sequence(1).wait(9));
        ASSERT_TRUE(game.start_cinematic(1).value());
        game.camera.position = eye;
        game.camera.reference = look;
        game.cinematic.pan = c.pan;
        game.cinematic.pan_speed = c.speed;
        ASSERT_TRUE(ran(game.cinematic_camera(0)));
        EXPECT_EQ(game.camera.position, c.eye);
        EXPECT_EQ(game.camera.reference, c.look);
        EXPECT_EQ(game.camera.view, camera::view_matrix(c.eye, c.look, 0, game.math).value());
    }
}

TEST(Cinematic, HoldFollowAndTrack) {
    Game game = with_script(CadBuilder().sequence(1).wait(9));
    const size_t id = cast(game, 1)[0];
    ASSERT_TRUE(game.start_cinematic(1).value());
    game.camera.view = {};
    const camera::Camera before = game.camera;
    // P0 leaves the whole camera alone, even the view emptied above. That sets it apart from P9,
    // which rebuilds the view.
    game.cinematic.pan = PanValue::P0;
    ASSERT_TRUE(ran(game.cinematic_camera(0)));
    EXPECT_EQ(game.camera, before);

    game.cinematic.pan = PanValue::P1;
    // Copied before the pan runs, so that the expected camera starts from the same state. P1 must
    // match the ordinary camera following the player with the same pad.
    Game followed = game;
    const auto& world = followed.assets;
    ASSERT_TRUE(ran(followed.camera.advance(camera::Focus::of(followed.player_actor()), actor::button::kUp,
                                            camera::Context{world.terrain, followed.cursor, followed.math,
                                                            followed.body_tables, followed.scene})));
    ASSERT_TRUE(ran(game.cinematic_camera(actor::button::kUp)));
    EXPECT_EQ(game.camera, followed.camera);

    game.cinematic.pan = PanValue::P8;
    // P8 sets the look-at point to the focus actor's head and leaves the eye where the previous
    // pan put it.
    game.cinematic.focus = id;
    const V3 eye = game.camera.position;
    ASSERT_TRUE(ran(game.cinematic_camera(0)));
    EXPECT_EQ(game.camera.reference, head(*game.roster.get(id)));
    EXPECT_EQ(game.camera.position, eye);
}

TEST(Cinematic, StaleActorIndicesFailTheUpdate) {
    Game game = with_script(CadBuilder().sequence(1).wait(9));
    ASSERT_TRUE(game.start_cinematic(1).value());
    // An index past the slots cannot belong to an actor. A missing identity at the start is a
    // quiet refusal, but a stale index in a running scene is an error, both for the tracked focus
    // and for a controlled slot. The slot used is the third, with the first two empty.
    const size_t missing = game.roster.slots.size() + 3;
    Game tracked = game;
    tracked.cinematic.pan = PanValue::P8;
    tracked.cinematic.focus = missing;
    EXPECT_EQ(tracked.cinematic_camera(0).error(), "Cinematic actor no longer exists");
    game.cinematic.controlled[2] = cinematic::Controlled{missing, 1, 0};
    EXPECT_EQ(game.cinematic_step().error(), "Cinematic actor no longer exists");
}

// ---------------------------------------------------------------------------
// Captions and tanka

// The stage font as these tests lay it out: every width 6 except the ones
// set here; 8-bit texels on page 5, origin (16, 32).
void known_font(Game& game) {
    auto& font = game.assets.font.edit();
    // Widths are looked up by glyph number. That is the byte minus 32 for letters but the byte
    // itself below 32, so the line feed uses entry 10, the same entry as '*' (42 - 32).
    font.widths.fill(6);
    font.widths['A' - 32] = 8;
    font.widths[10] = 4;  // the line feed
    font.widths['C' - 32] = 10;
    font.image.page = 0x0105;
    font.image.clut = 0x7A41;
    font.image.uv = {16, 32};
}

TEST(Cinematic, TwoLinesAreCentredOnTheWholeText) {
    Game game = MissionKit::shared();
    known_font(game);
    game.cinematic.text = {'A', 'B', 10, 'C'};
    game.drawing.bytes = 0;
    game.cinematic_text();
    const auto& sprites = game.cinematic.sprites;
    // Four bytes give three sprites: the line feed draws nothing, yet its width is part of the 28.
    // Both lines start at half of that total, not at half of their own widths, and the second
    // stands 16 lower.
    ASSERT_EQ(sprites.size(), 3u);
    // 8 + 6 + 4 + 10 = 28: the lines start at -14.
    EXPECT_EQ(sprites[0].position, (std::array<int16_t, 2>{-14, 92}));
    EXPECT_EQ(sprites[1].position, (std::array<int16_t, 2>{-6, 92}));
    EXPECT_EQ(sprites[2].position, (std::array<int16_t, 2>{-14, 108}));
    // The drawing cost is 48 once plus 52 for each glyph drawn: 48 + 156 = 204.
    EXPECT_EQ(game.drawing.bytes, 48u + 3 * 52);
    // 'A': glyph 33; X = 320 + 16 + 3, Y = 32 + 32.
    const hud::Sprite& a = sprites[0];
    // The column comes from the byte's low four bits ('A' is 0x41, so 1 * 3) and the row from the
    // glyph number (33 / 16 = 2, so 2 * 16 = 32 below the origin). X 339 lies in page 5, at 339 &
    // 63 = 19.
    EXPECT_EQ(a.image, (morvek_assets::texture::Image{0x125, 0x7A41, {339 & 63, 64}, 3, 16}));
    EXPECT_EQ(a.color, (std::array<uint8_t, 3>{127, 127, 127}));
    EXPECT_EQ(a.scale, (std::array<int16_t, 2>{4096, 4096}));
}

TEST(Cinematic, GlyphCellsAndRaisedBytes) {
    struct Case {
        uint8_t byte;
        int16_t dy;
        uint16_t page;  // the sprite's
        std::array<uint8_t, 2> uv;
    };
    // 4-bit font on page 3 (depth 0), origin (16, 200), page Y bit set:
    // X = 192 + 4 + 3 (c & 15), Y = (200 | 256) + 16 (g / 16).
    const auto X = [](uint8_t c) { return 196 + 3 * (c & 15); };
    const auto Y = [](uint32_t g) { return 456 + 16 * (g / 16); };
    // For 'A', X = 196 + 3 = 199 and Y = 456 + 32 = 488. The page combines 0x20, 0x10 for the
    // lower half and 199 >> 6 = 3 into 0x33. Within the page u is 199 * 4 & 255 = 28, since one
    // unit of X holds four texels, and v is 488 & 255 = 232.
    const auto page = [](uint32_t x, uint32_t y) { return uint16_t(0x20 | ((y >> 4) & 0x10) | ((x >> 6) & 0xF)); };
    const auto uv = [](uint32_t x, uint32_t y) { return std::array<uint8_t, 2>{uint8_t((x << 2) & 255), uint8_t(y)}; };
    // Byte 5 is its own glyph number, 'A' and 0x81 lose 32, and the bytes from 0xC1 on lose 96;
    // 0x92 is first replaced by 0x27. A negative dy lifts the glyph and a positive one lowers it.
    // 0xC7 shows that not every byte of the upper group is shifted.
    const Case cases[] = {
        {'A', 0, page(X('A'), Y(33)), uv(X('A'), Y(33))},
        {0x92, 0, page(X(0x27), Y(7)), uv(X(0x27), Y(7))},  // drawn as an apostrophe
        {0xC1, -4, page(X(0xC1), Y(0xC1 - 96)), uv(X(0xC1), Y(0xC1 - 96))},
        {0xC7, 0, page(X(0xC7), Y(0xC7 - 96)), uv(X(0xC7), Y(0xC7 - 96))},
        {0xE7, 3, page(X(0xE7), Y(0xE7 - 96)), uv(X(0xE7), Y(0xE7 - 96))},
        {0xE1, -2, page(X(0xE1), Y(0xE1 - 96)), uv(X(0xE1), Y(0xE1 - 96))},
        {0x81, 0, page(X(0x81), Y(0x81 - 32)), uv(X(0x81), Y(0x81 - 32))},
        {5, 0, page(X(5), Y(5)), uv(X(5), Y(5))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.byte));
        Game game = MissionKit::shared();
        game.assets.font.edit().widths.fill(4);
        game.assets.font.edit().image.page = 0x0013;
        game.assets.font.edit().image.uv = {16, 200};
        game.cinematic.text = {c.byte};
        game.cinematic_text();
        ASSERT_EQ(game.cinematic.sprites.size(), 1u);
        const hud::Sprite& s = game.cinematic.sprites[0];
        EXPECT_EQ(s.position, (std::array<int16_t, 2>{-2, int16_t(92 + c.dy)}));
        EXPECT_EQ(s.image.page, c.page);
        EXPECT_EQ(s.image.uv, c.uv);
        // Three units of X at four texels each.
        EXPECT_EQ(s.image.width, 12);
    }
}

TEST(Cinematic, JapaneseCaptionIsDrawnOncePerText) {
    Game game = MissionKit::shared();
    // あいう in Shift_JIS.
    game.cinematic.text = {0x82, 0xA0, 0x82, 0xA2, 0x82, 0xA4};
    game.drawing.bytes = 0;
    game.cinematic_text();
    ASSERT_TRUE(game.cinematic.caption_image);
    const auto image = *game.cinematic.caption_image;
    // The six bytes are three characters, drawn together as one image. They therefore need one
    // sprite, centred by half the image's width, at a cost of 48 + 40.
    ASSERT_EQ(game.cinematic.sprites.size(), 1u);
    const hud::Sprite& s = game.cinematic.sprites[0];
    EXPECT_EQ(s.image, image);
    EXPECT_EQ(s.position, (std::array<int16_t, 2>{int16_t(-(image.width / 2)), 92}));
    EXPECT_EQ(s.color, (std::array<uint8_t, 3>{255, 255, 255}));
    EXPECT_EQ(game.drawing.bytes, 48u + 40);

    // The revision tells whether video memory was written. It must not move on the second call,
    // because the text is unchanged and its image is still there; the sprite is laid out again all
    // the same.
    const uint64_t revision = game.assets.vram.revision;
    game.cinematic_text();
    EXPECT_EQ(game.assets.vram.revision, revision);
    EXPECT_EQ(game.cinematic.sprites.size(), 1u);

    // A single-byte text drops the image and lays out glyphs.
    game.cinematic.text = {'H', 'i'};
    game.cinematic_text();
    EXPECT_FALSE(game.cinematic.caption_image);
    EXPECT_EQ(game.cinematic.sprites.size(), 2u);
}

TEST(Cinematic, TankaFadeInAndStayLit) {
    Game game = with_script(CadBuilder().sequence(1).text("3rd").wait(2).text("0").wait(3).text("3").wait(50));
    // In stage 10 a caption that begins with a digit switches the tanka and is not kept as text.
    // "3rd" lights the third, index 2, and "0" puts them all out.
    game.assets.stage.index = 10;
    game.assets.tanka_images.clear();
    for (uint16_t k = 0; k < 6; ++k) game.assets.tanka_images.push_back({0x10, 0x20, {0, 0}, uint16_t(40 + k), 60});
    ASSERT_TRUE(game.start_cinematic(1).value());
    EXPECT_EQ(game.cinematic.tanka, (std::array<bool, 6>{false, false, true, false, false, false}));
    EXPECT_TRUE(game.cinematic.text.empty());

    for (int n = 1; n <= 17; ++n) {
        game.drawing.bytes = 0;
        game.cinematic_text();
        ASSERT_EQ(game.cinematic.sprites.size(), 1u);
        const hud::Sprite& s = game.cinematic.sprites[0];
        // Each drawing adds 8 up to 128, which is reached at n = 16; the seventeenth checks that
        // the level stops there. No scene step runs in this loop, so the fade counts drawings and
        // not elapsed updates.
        const uint8_t level = uint8_t(std::min(8 * n, 128));
        EXPECT_EQ(s.color, (std::array<uint8_t, 3>{level, level, level})) << n;
        EXPECT_EQ(s.position, (std::array<int16_t, 2>{10, 12}));
        // The pivot is the middle of image 2, which is 42 wide and 60 high.
        EXPECT_EQ(s.pivot, (std::array<uint16_t, 2>{21, 30}));
        EXPECT_EQ(game.drawing.bytes, 48u + 24);
    }

    ASSERT_TRUE(ran(game.cinematic_step()));
    ASSERT_TRUE(ran(game.cinematic_step()));  // "0"
    EXPECT_EQ(game.cinematic.tanka, (std::array<bool, 6>{}));
    game.cinematic_text();
    EXPECT_TRUE(game.cinematic.sprites.empty());
    // Putting a tanka out hides it but keeps its level. That is why it comes back at full
    // brightness below, without a second fade.
    EXPECT_EQ(game.cinematic.tanka_levels[2], 128);

    ASSERT_TRUE(ran(game.cinematic_step()));  // "3" again: lit at once
    game.cinematic_text();
    ASSERT_EQ(game.cinematic.sprites.size(), 1u);
    EXPECT_EQ(game.cinematic.sprites[0].color, (std::array<uint8_t, 3>{128, 128, 128}));
}

TEST(Cinematic, SixTankaInTheirPlaces) {
    Game game = MissionKit::shared();
    // More images than flags, so the six sprites show that the flags decide how many are drawn.
    for (uint16_t k = 0; k < 7; ++k) game.assets.tanka_images.push_back({0x10, 0x20, {0, 0}, 20, 20});
    game.cinematic.tanka.fill(true);
    game.drawing.bytes = 0;
    game.cinematic_text();
    std::vector<std::array<int16_t, 2>> at;
    for (const hud::Sprite& s : game.cinematic.sprites) at.push_back(s.position);
    EXPECT_EQ(at, (std::vector<std::array<int16_t, 2>>{{50, -4}, {30, 4}, {10, 12}, {-10, -4}, {-30, 4}, {-58, 40}}));
    EXPECT_EQ(game.drawing.bytes, 48u + 6 * 24);
}

TEST(Cinematic, DigitCaptionsAreTextOutsideStageTen) {
    // The stage is left as the kit has it, so the caption that lights a tanka in stage 10 is
    // ordinary text here, with its digit.
    Game game = with_script(CadBuilder().sequence(1).text("3rd").wait(2));
    ASSERT_TRUE(game.start_cinematic(1).value());
    EXPECT_EQ(game.cinematic.text, (morvek_assets::Bytes{'3', 'r', 'd'}));
    EXPECT_EQ(game.cinematic.tanka, (std::array<bool, 6>{}));
}

// ---------------------------------------------------------------------------
// The music tail

TEST(Cinematic, SceneWithAStreamFreezesThirtyUpdates) {
    Game game = with_script(CadBuilder().sequence(1, 12).wait(2).wait(0));
    ASSERT_TRUE(game.start_cinematic(1).value());
    ASSERT_TRUE(ran(game.step(0)));
    ASSERT_TRUE(ran(game.step(0)));  // elapsed 2: the end
    // A scene with a stream does not stop the music at its end. It enters a tail of 30 updates,
    // during which it stays active and the stop request is held back.
    EXPECT_EQ(game.cinematic.tail, 30);
    EXPECT_TRUE(game.cinematic.active);
    EXPECT_TRUE(game.stream_requests.empty());
    const int32_t clock = game.clock;
    // These 29 steps and the one after the loop make up the 30. The clock stands still through all
    // of them, the last included, and moves again in the step after.
    for (int n = 1; n < 30; ++n) {
        ASSERT_TRUE(ran(game.step(0)));
        EXPECT_TRUE(game.cinematic.active);
        EXPECT_TRUE(game.stream_requests.empty());
    }
    ASSERT_TRUE(ran(game.step(0)));
    EXPECT_FALSE(game.cinematic.active);
    EXPECT_EQ(game.stream_requests, Streams{std::nullopt});
    EXPECT_EQ(game.clock, clock);
    ASSERT_TRUE(ran(game.step(0)));
    EXPECT_EQ(game.clock, clock + 1);
}

// ---------------------------------------------------------------------------
// The execution scene

Command place(int16_t actor, std::array<int16_t, 3> at, int16_t facing) {
    return cmd::Actor{actor, cmd::Place{cmd::Placement{at, facing}}};
}
Command play(int16_t actor, int16_t motion) { return cmd::Actor{actor, cmd::Motion{motion, {0, 0}}}; }
Command eye(int16_t x, int16_t y, int16_t z) { return cmd::Camera{cmd::Eye{{x, y, z}}}; }
Command look(int16_t x, int16_t y, int16_t z) { return cmd::Camera{cmd::LookAt{{x, y, z}}}; }
Command look_actor(int16_t actor) { return cmd::Camera{cmd::LookAtActor{actor}}; }
Command blood(std::array<int16_t, 3> at, int16_t drops) { return cmd::Effect{cmd::Blood{at, drops}}; }

TEST(Cinematic, ExecutionSceneRewrite) {
    // Records that the rewrite changes stand next to near copies that it must leave: a placement
    // one unit away, blood at another point, actor 0's motion before the beheading, and sequence
    // 21 with the same placement as sequence 20. A match therefore depends on sequence, actor,
    // point and place in the scene.
    const std::vector<Command> stage = {
        cmd::Sequence{20, 0},
        place(143, {-21, 0, -3}, 0),
        place(143, {-21, 0, -4}, 0),
        cmd::Wait{30},
        cmd::Sequence{100, 5},
        blood({-2900, -40, -200}, 5),
        blood({1, 2, 3}, 5),
        play(0, 0x0109),  // before the beheading: kept as it is
        cmd::Wait{40},
        play(143, 0x1100),
        eye(1, 1, 1),
        cmd::Pan{PanValue::P2, 9},
        blood({-2900, -40, -200}, 5),
        cmd::Effect{cmd::Empty{}},
        play(0, 0x0109),
        cmd::Text{},  // no offset: the shots stay
        cmd::Text{size_t(7)},
        look(5, 5, 5),  // after the caption: kept
        cmd::Wait{0},
        cmd::Sequence{21, 0},
        place(143, {-21, 0, -3}, 0),
        play(143, 0x1100),
    };
    // In sequence 20 the first placement is moved and turned. In sequence 100 the first blood
    // grows from 5 to 60 and a new shot goes in before motion 0x1100. After that motion the
    // stage's own eye, pan and second blood are dropped. New shots follow it, then actor 0's
    // motion, and another precedes the caption with an offset; from that caption on the stage's
    // records stay.
    const std::vector<Command> want = {
        cmd::Sequence{20, 0},
        place(143, {-25, 0, -3}, 1024),
        place(143, {-21, 0, -4}, 0),
        cmd::Wait{30},
        cmd::Sequence{100, 5},
        blood({-2900, -40, -200}, 60),
        blood({1, 2, 3}, 5),
        play(0, 0x0109),
        cmd::Wait{40},
        eye(-250, -60, -60),
        look_actor(143),
        play(143, 0x1100),
        cmd::Wait{40},
        eye(-290, 0, -50),
        look(-290, -10, -20),
        cmd::Pan{PanValue::P3, 5},
        cmd::Effect{cmd::Empty{}},
        play(0, 0x0109),
        eye(-250, -60, -60),
        look_actor(0),
        cmd::Pan{PanValue::P0, 20},
        cmd::Text{},
        eye(-330, -30, 10),
        look(-280, 0, -20),
        cmd::Pan{PanValue::P4, 1},
        cmd::Text{size_t(7)},
        look(5, 5, 5),
        cmd::Wait{0},
        cmd::Sequence{21, 0},
        place(143, {-21, 0, -3}, 0),
        play(143, 0x1100),
    };
    // The added second Wait{40} has already been reached when it is read. Waits are absolute and
    // one batch runs per update, so the motion starts in one update and the camera cuts in the
    // next.
    const std::vector<Command> got = cinematic::execution::commands(stage);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "command " << i;
}

TEST(Cinematic, ExecutionSceneChosenOnlyForItsScenes) {
    struct Case {
        const char* name;
        uint8_t sequence;
        uint64_t stage;
        bool option;
        bool chosen;
    };
    // The rewrite needs the option, stage 10 and sequence 20 or 100 together. The first two rows
    // meet all three conditions, and each later row breaks one of them.
    const Case cases[] = {
        {"stage 10, sequence 20", 20, 10, true, true},
        {"sequence 100", 100, 10, true, true},
        {"option off", 20, 10, false, false},
        {"another stage", 20, 3, true, false},
        {"another sequence", 21, 10, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game game = with_script(CadBuilder().sequence(int16_t(c.sequence)).wait(9));
        game.assets.stage.index = c.stage;
        game.combat.dismemberment.execution_scene = c.option;
        game.cinematic.commands = std::vector<Command>{};  // a previous scene's is dropped
        ASSERT_TRUE(game.start_cinematic(c.sequence).value());
        EXPECT_EQ(game.cinematic.commands.has_value(), c.chosen);
    }
}

TEST(Cinematic, SavedMidSceneContinuesTheSame) {
    Game game = with_script(CadBuilder()
                                .sequence(20, 7)
                                .record(2, 0, {12, 0, -12}, 1024)
                                .record(3, 0, {0x0200, 3, 0})
                                .record(4, 1, {}, 2500)
                                .record(6, 2, {}, 40)
                                .text("Hello\nthere")
                                .wait(20)
                                .record(6, 7, {}, 30)
                                .blank()
                                .wait(45)
                                .wait(0));
    game.assets.stage.index = 10;
    game.combat.dismemberment.execution_scene = true;
    ASSERT_TRUE(game.start_cinematic(20).value());
    // Ten updates in, the caption, the pan and the motion are under way and the batch at 20 is
    // still to come. Stage 10 with the option on also puts the rewritten command list into the
    // saved state.
    for (int n = 0; n < 10; ++n) ASSERT_TRUE(ran(game.step(0)));
    ASSERT_TRUE(game.cinematic.commands);
    const auto bytes = codec::encode(game);
    Game restored = codec::decode<Game>(bytes).value();
    ASSERT_EQ(restored, game);
    // The scene ends at update 45 and its tail at 75. Ten updates before the save and 90 after it
    // make 100, so ordinary play after the scene is compared too.
    for (int n = 0; n < 90; ++n) {
        ASSERT_TRUE(ran(game.step(0)));
        ASSERT_TRUE(ran(restored.step(0)));
    }
    EXPECT_FALSE(game.cinematic.active);
    EXPECT_EQ(codec::encode(restored), codec::encode(game));
}

// The kit's scene, and one with a stream that ends in the closing tail,
// saved at updates inside them: the written state reads back to the same
// bytes, and the restored game plays every later update as the saved one,
// through the scene's end and back into the player's control.
TEST(Cinematic, SavedAnywhereInASceneContinuesTheSame) {
    // The end at 20 starts the tail of 30 updates, so a save at update 30 falls inside it. The
    // cases keep this builder's address, so it has to outlive them.
    const CadBuilder streamed = CadBuilder().sequence(1, 12).text("Caption").wait(20).wait(0);
    struct Case {
        const char* name;
        const CadBuilder* script;  // the kit's own when null
        int saved_at;
        bool in_tail;
    } cases[] = {
        {"first update", nullptr, 1, false},
        {"captioned", nullptr, 12, false},
        {"after the blank", nullptr, 45, false},
        {"closing tail", &streamed, 30, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game game = MissionKit::shared(true);
        if (c.script) {
            ASSERT_TRUE(ran(MissionKit::use_cutscene(game, c.script->bytes())));
        }
        starts_scene(game);
        for (int n = 0; n < c.saved_at; ++n) ASSERT_TRUE(ran(game.step(actor::button::kUp)));
        ASSERT_TRUE(game.cinematic.active);
        EXPECT_EQ(game.cinematic.tail != 0, c.in_tail);

        const auto saved = codec::encode(game);
        auto read = codec::decode<Game>(saved);
        ASSERT_TRUE(read.ok()) << read.error();
        Game restored = std::move(read).value();
        // Writing the restored game again must give the same bytes. A field missing from both
        // writing and reading would pass this check, so the updates below look for its effects.
        EXPECT_EQ(codec::encode(restored), saved);

        // Rows of what the trace shows, update by update.
        const auto row = [](const Game& g) {
            // This selection is compared after every update, so a difference is reported where it
            // first shows. The whole state is compared once, after the last update.
            return codec::encode(std::tuple{g.player_actor(), g.cinematic, g.random, g.clock, g.events.outcome,
                                            g.stream_requests, g.drawing.bytes});
        };
        bool ended = false;
        for (int n = c.saved_at; n < 120; ++n) {
            // The pad alternates between 25 updates up and 15 left, so the restored player also
            // has to follow changing input. The loop runs to 120, well past the ends at 60 for the
            // kit's scene and 50 for the streamed one.
            const uint16_t pad = n % 40 < 25 ? actor::button::kUp : actor::button::kLeft;
            ASSERT_TRUE(ran(game.step(pad)));
            ASSERT_TRUE(ran(restored.step(pad)));
            ASSERT_EQ(row(restored), row(game)) << n;
            ended = ended || !game.cinematic.active;
        }
        EXPECT_TRUE(ended);
        EXPECT_FALSE(game.cinematic.active);
        EXPECT_EQ(codec::encode(restored), codec::encode(game));
    }
}

}  // namespace
}  // namespace morvek_core::game
