/*
 * Checks how a mission's game state advances, by stepping it and comparing fields, whole copies or
 * encoded bytes. Most tests copy one shared mission, set a few fields by hand, call step once or a
 * few times and look at what moved. Others run the halves of an update apart,
 * begin_recorded_update and then finish_recorded_update, or put two copies side by side that
 * differ in one request or setting, so that a difference belongs to that setting. The later groups
 * cover pad latching, steering, the wait after the player's death, and long runs that must replay
 * and reload to identical bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "assets/codec.h"
#include "assets/format.h"
#include "core/game/game.h"
#include "tests/support/actor_world.h"
#include "tests/support/kit_replay.h"
#include "tests/support/mission_kit.h"
#include "tests/support/status_checks.h"

namespace morvek_core::game {
namespace {

namespace codec = morvek_assets::codec;
namespace button = actor::button;
using actor::state::State;
using morvek_test::MissionKit;

// Fixed, so the random sequence starts the same on each run and results can be compared with
// written numbers.
constexpr uint32_t kUpdateSeed = 0x5EED;

// The kit's mission, built once; every test plays its own copy.
const Game& update_kit_game() {
    // The lambda runs on the first call, and later calls return the same object. It is const and
    // handed out by reference, so a test that wants to change it has to copy it first, as in "Game
    // game = update_kit_game();".
    static const Game built = [] {
        auto made = MissionKit().game(kUpdateSeed);
        EXPECT_TRUE(made.ok()) << made.error();
        return std::move(made).value();
    }();
    return built;
}

using morvek_test::ran;

// The layout's guard, which the setup leaves dormant.
size_t dormant_guard_of(const Game& game) {
    // Takes the first live actor of the guard kind that is not the player. If there is none, the
    // failure is recorded and the player's id comes back, so callers still hold an id they can
    // look up.
    for (size_t id : game.roster.live)
        if (id != game.player && game.roster.get(id)->kind == morvek_test::kGuardKind) return id;
    ADD_FAILURE() << "no guard";
    return game.player;
}

// The guard woken as the activation wakes an actor.
size_t awake_guard(Game& game) {
    // Two changes belong together here. Clearing the dormant bit lets the actor take part in the
    // update's pass, and the flag on its first model marks that model as holding a collision slot.
    // The complement is computed as int, hence the cast back to 16 bits.
    const size_t id = dormant_guard_of(game);
    actor::Actor& guard = *game.roster.get_mut(id);
    guard.attribute &= uint16_t(~actor::kDormant);
    game.scene.models.at(guard.models.front()).flags |= scene::kHasSlot;
    return id;
}

// ASSERT_TRUE returns from this helper alone, not from the calling test. A failed step ends the
// loop, and the caller carries on with the game as that step left it.
void steps(Game& game, size_t n, uint16_t pad = 0) {
    for (size_t i = 0; i < n; ++i) ASSERT_TRUE(ran(game.step(pad)));
}

// ---------------------------------------------------------------------------
// The update

TEST(Update, CinematicPlaysItsLatchedPadAndKeepsInput) {
    // The first step latches Circle into game.input. While the cinematic plays, the Cross passed
    // to step goes nowhere: the player receives the cinematic's own pad and game.input still says
    // Circle. Once the cinematic is off, the next step feeds both from its argument again.
    Game game = update_kit_game();
    ASSERT_TRUE(ran(game.step(button::kCircle)));
    EXPECT_EQ(game.input, button::kCircle);

    game.cinematic.active = true;
    game.cinematic.pad = button::kUp;
    ASSERT_TRUE(ran(game.step(button::kCross)));
    EXPECT_EQ(game.input, button::kCircle);
    EXPECT_EQ(game.player_actor().pad.held, button::kUp);
    EXPECT_TRUE(game.cinematic.was_active);

    game.cinematic.active = false;
    ASSERT_TRUE(ran(game.step(button::kCross)));
    EXPECT_EQ(game.input, button::kCross);
    EXPECT_EQ(game.player_actor().pad.held, button::kCross);
    EXPECT_FALSE(game.cinematic.was_active);
}

TEST(Update, OrbitRequestBecomesTheClampedLookPitch) {
    // Pairs of request and resulting pitch. Requests are limited to the range from -910 to 910, so
    // 2000 becomes 910, while -455 passes unchanged. The empty request must give an empty pitch,
    // not keep the 77 set below.
    const std::pair<std::optional<int16_t>, std::optional<int16_t>> cases[] = {
        {2000, 910}, {-2000, -910}, {910, 910}, {-455, -455}, {std::nullopt, std::nullopt}};
    for (const auto& [request, pitch] : cases) {
        Game game = update_kit_game();
        game.camera.look_pitch = 77;  // an earlier request's
        game.navigation.orbit = request;
        ASSERT_TRUE(ran(game.step(0)));
        EXPECT_EQ(game.camera.look_pitch, pitch) << request.value_or(0);
        // The request is used up by the step, so it cannot be applied a second time on the next
        // one.
        EXPECT_FALSE(game.navigation.orbit);
    }
}

TEST(Update, UserViewAppliesOnlyWhileTheCameraMayOrbit) {
    // The eye comes first and the point looked at second, matching the camera's position and
    // reference checked below.
    const navigation::Viewpoint wanted{{1000, -3000, -1000}, {1200, -900, -4000}};
    {
        Game game = update_kit_game();
        game.navigation.view = wanted;
        ASSERT_TRUE(ran(game.step(0)));
        EXPECT_EQ(game.camera.position, wanted.eye);
        EXPECT_EQ(game.camera.reference, wanted.look_at);
        EXPECT_EQ(game.view, game.camera.view);
        EXPECT_FALSE(game.navigation.view);
    }
    // Refused: the camera is as an update without the request leaves it.
    const std::pair<const char*, void (*)(Game&)> refusals[] = {
        {"aiming player", [](Game& g) { g.player_actor().status = State::AimShuriken; }},
        {"scripted player", [](Game& g) { g.player_actor().scripted = true; }},
        {"cinematic", [](Game& g) { g.cinematic.active = true; }},
    };
    for (const auto& [name, refuse] : refusals) {
        Game asked = update_kit_game();
        refuse(asked);
        // Copied after the refusing state is set, so the two games differ in nothing but the
        // request. Any difference between their cameras would then come from the refused view.
        Game plain = asked;
        asked.navigation.view = wanted;
        ASSERT_TRUE(ran(asked.step(0)));
        ASSERT_TRUE(ran(plain.step(0)));
        EXPECT_EQ(asked.camera, plain.camera) << name;
        // A refused request is dropped too. Were it kept, it would take effect later, as soon as
        // the camera was free again.
        EXPECT_FALSE(asked.navigation.view) << name;
    }
}

TEST(Update, DrawingStepDecidesSceneryAndSample) {
    Game base = update_kit_game();
    // The kit's bodies without their faces: a skipped step draws no actor
    // either, so the difference below is the scenery's alone.
    auto bodies = std::make_shared<morvek_assets::stage::CharacterModels>(base.assets.character_models());
    // The edit goes into a fresh copy of the models, and the pointer in base is then replaced. The
    // tables that other games may share through the old pointer stay as they were.
    for (auto& [kind, parts] : *bodies)
        for (auto& part : parts) part.geometry.clear();
    base.assets.models = bodies;
    // Nor the weapons in their hands, which a shown actor draws.
    base.assets.weapons.models = std::make_shared<const decltype(base.assets.weapons.models)::element_type>();
    // Sampling falls on clock values divisible by 30, so 29 steps leave the game right before such
    // an update and each begin_update below lands on clock 30.
    steps(base, 29);
    ASSERT_EQ(base.clock, 29);
    // A marker no count has written. Steps that must not sample are recognised by it still being
    // there afterwards.
    base.drawing.sampled = 12345;

    // Left to itself the game counts only the update it samples.
    for (const auto step : {drawing::Step::Skipped, drawing::Step::AfterLoad}) {
        Game uncounted = base;
        ASSERT_TRUE(uncounted.begin_update(0, step, false).ok());
        EXPECT_EQ(uncounted.drawing.bytes, 0u) << debug_text(step);
    }

    // Forces the count on whatever the step is, so that the byte counts of the three kinds of step
    // can be compared for the same update.
    base.drawing.counting.every_update = true;
    Game normal = base, skipped = base, after_load = base;
    ASSERT_TRUE(normal.begin_update(0, drawing::Step::Normal, false).ok());
    ASSERT_TRUE(skipped.begin_update(0, drawing::Step::Skipped, false).ok());
    ASSERT_TRUE(after_load.begin_update(0, drawing::Step::AfterLoad, false).ok());
    ASSERT_EQ(normal.clock, 30);

    // The scenery's own count, built again from where the update left it.
    Game counted = normal;
    const uint32_t scenery =
        counted.construction->packets(counted.assets, counted.scene, counted.camera, counted.drawing.subdivision)
            .value();
    ASSERT_GT(scenery, 0u);
    // The actors contribute nothing in either game, so the subtraction leaves exactly the
    // scenery's packets. A step after a load does draw the scenery and so matches the normal one;
    // what it leaves out is the sample.
    EXPECT_EQ(normal.drawing.bytes - skipped.drawing.bytes, scenery);
    EXPECT_EQ(after_load.drawing.bytes, normal.drawing.bytes);

    // The sample is capped at kSampleLimit while the byte count itself is not, so the two may
    // differ on a heavy update.
    EXPECT_EQ(normal.drawing.sampled, std::min(normal.drawing.bytes, drawing::kSampleLimit));
    EXPECT_EQ(skipped.drawing.sampled, 12345u);
    EXPECT_EQ(after_load.drawing.sampled, 12345u);
    EXPECT_EQ(skipped.drawing.step, drawing::Step::Skipped);

    // Off the second nothing is sampled.
    Game later = normal;
    ASSERT_TRUE(ran(later.step(0)));
    EXPECT_EQ(later.drawing.sampled, normal.drawing.sampled);
}

TEST(Update, EffectsAreCountedFromThisUpdatesAdvance) {
    // A fade's record, made by the advance after the lists were emptied,
    // adds its 32 bytes in the same update.
    Game plain = update_kit_game();
    // Needed because the clock is only 3 after the compared step. Without it both games would
    // report 0 bytes and the 32 could not show up.
    plain.drawing.counting.every_update = true;
    steps(plain, 2);
    Game faded = plain;
    // The fade is requested between two updates, and its record is built during the next one. The
    // copy without a fade supplies the byte count to compare with.
    faded.effects.fade({255, 0, 0}, 0, faded.clock);
    ASSERT_TRUE(ran(plain.step(0)));
    ASSERT_TRUE(ran(faded.step(0)));
    ASSERT_EQ(faded.effects.fades.size(), 1u);
    EXPECT_EQ(faded.drawing.bytes, plain.drawing.bytes + 32);
}

// ---------------------------------------------------------------------------
// The packet count, taken only where it is read

// Whether two games agree in everything but this update's packet bytes and
// the cached world frames of the scenery and the models it hangs from,
// which only the scenery's count asks for; the first field that differs
// otherwise.
std::optional<std::string> differs_beyond_the_count(const Game& a, const Game& b) {
    // Marks the models whose cached frames may differ. From each scenery object the walk climbs
    // through the parents and stops at the root, at an index out of range, or at a model already
    // marked, since the ancestors of that one have been dealt with.
    std::vector<bool> scenery(a.scene.models.size());
    for (const auto& object : a.construction->objects)
        for (std::optional<size_t> m = object.model; m && *m < scenery.size() && !scenery[*m];
             m = a.scene.models[*m].parent)
            scenery[*m] = true;
    std::optional<std::string> found;
    // Two nested visits pair the fields up by position: i is the field of a, j runs over the
    // fields of b, and a comparison happens where they meet. For i = 2, the inner visit passes
    // positions 0 and 1, compares at 2 and ignores the rest.
    size_t i = 0;
    Game::fields(a, [&](const char* name, const auto& x) {
        const std::string_view field = name;
        size_t j = 0;
        Game::fields(b, [&](const char*, const auto& y) {
            // The inner lambda is compiled for each combination of field types, including pairs
            // that have no equality operator. The compile-time test keeps the comparison out of
            // those combinations.
            if constexpr (std::is_same_v<decltype(x), decltype(y)>) {
                // The increment comes first in the condition, so j moves on even when a difference
                // has already been found.
                if (j++ != i || found) return;
                // The tables made with the mission: compared once, at the end.
                if (field == "assets" || field == "math" || field == "construction" || field == "body_tables") return;
                if constexpr (std::is_same_v<std::decay_t<decltype(x)>, scene::Scene>) {
                    // The sizes are compared before the loop, which indexes both lists by the same
                    // m. Setting found here also keeps the loop from starting.
                    if (x.tick != y.tick || x.models.size() != y.models.size()) found = "scene";
                    for (size_t m = 0; !found && m < x.models.size(); ++m) {
                        scene::Model u = x.models[m], v = y.models[m];
                        // The world frame and its tick are copied across for marked models only.
                        // An actor's model with a different world frame is still reported, as is
                        // any other difference in a marked model.
                        if (scenery[m]) u.world = v.world, u.tick = v.tick;
                        if (!(u == v)) found = morvek_assets::format("scene model {}", m);
                    }
                } else if constexpr (std::is_same_v<std::decay_t<decltype(x)>, drawing::Drawing>) {
                    drawing::Drawing u = x;
                    // Just the byte count is levelled; whatever else Drawing's equality looks at
                    // still has to agree.
                    u.bytes = y.bytes;
                    if (!(u == y)) found = "drawing";
                } else if (!(x == y)) {
                    found = std::string(field);
                }
            } else {
                // Fields of another type count as positions too. Without this, j would fall behind
                // i and the wrong fields would be paired.
                ++j;
            }
        });
        ++i;
    });
    return found;
}

TEST(PacketCount, UncountedUpdatesChangeNothingButTheCount) {
    // Each run plays a game left to itself beside one that counts every
    // update: the standing fight, the walk among the woken guards, and the
    // recorded steps of a window that skips and reloads now and then.
    struct Run {
        const char* name;
        bool woken;
        // Plain function pointers, which the lambdas below convert to because they capture
        // nothing. Pad and step therefore depend on the update's number alone, and both games get
        // the same ones.
        uint16_t (*pad)(size_t);
        drawing::Step (*step)(size_t);
        size_t updates;
    };
    const auto normal = [](size_t) { return drawing::Step::Normal; };
    const Run runs[] = {
        {"standing fight", false, [](size_t) { return uint16_t(0); }, normal, 720},
        {"walk among the woken", true, morvek_test::scripted_pad, normal, 720},
        {"recorded steps", true, morvek_test::scripted_pad,
         [](size_t n) {
             // The skip is tested first and wins when both match. Updates 3, 10 and 17 are
             // skipped, 5, 16 and 27 follow a load, and 38, which satisfies both conditions, is
             // skipped.
             return n % 7 == 3 ? drawing::Step::Skipped : n % 11 == 5 ? drawing::Step::AfterLoad : drawing::Step::Normal;
         },
         480},
    };
    // Every update's bytes in the counting game, in turn (FNV-1a): the count
    // as the game took it on every update before it left some uncounted.
    uint64_t digest = 0xCBF29CE484222325u;
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        Game plain = MissionKit::shared(true);
        // Everyone is woken before the counting game is copied from the plain one, so both start
        // with the same cast and the same flags.
        if (run.woken)
            for (const size_t id : plain.roster.live) {
                actor::Actor& a = *plain.roster.get_mut(id);
                a.attribute &= uint16_t(~actor::kDormant);
                plain.scene.models.at(a.models.front()).flags |= scene::kHasSlot;
            }
        Game counting = plain;
        counting.drawing.counting.every_update = true;
        size_t sampled = 0, uncounted = 0;
        for (size_t n = 0; n < run.updates; ++n) {
            const uint16_t pad = run.pad(n);
            const drawing::Step step = run.step(n);
            // Kept to tell afterwards whether this update moved the mission, since one that does
            // not leaves the clock where it was.
            const int32_t clock = plain.clock;
            for (Game* g : {&plain, &counting}) {
                const auto moved = g->begin_recorded_update(pad, step);
                ASSERT_TRUE(moved.ok()) << n << ": " << moved.error();
                // The second half is run only if the first reports that the mission moved. Its
                // argument says whether the frame is presented, and for a skipped step it is not.
                if (*moved) {
                    ASSERT_TRUE(ran(g->finish_recorded_update(step != drawing::Step::Skipped))) << n;
                }
            }
            // Compared after each update rather than at the end of the run, so the message names
            // the first update and field where leaving out the count had a side effect.
            if (const auto field = differs_beyond_the_count(plain, counting)) FAIL() << *field << " at update " << n;
            // Each encoded byte is mixed in with an exclusive or and then a multiplication that
            // wraps at 64 bits. This comes before the check on the clock, so updates that did not
            // move are part of the digest as well.
            for (const uint8_t byte : codec::encode(counting.drawing.bytes)) digest = (digest ^ byte) * 0x100000001B3u;
            if (plain.clock == clock) continue;
            // The one case in which the plain game must count by itself: a clock divisible by 30
            // on a normal step. There both games have to agree on the bytes, and on any other
            // moved update the plain game has to show 0.
            if (plain.clock % 30 == 0 && step == drawing::Step::Normal) {
                ++sampled;
                ASSERT_EQ(plain.drawing.bytes, counting.drawing.bytes) << n;
                ASSERT_EQ(plain.drawing.sampled, std::min(counting.drawing.bytes, drawing::kSampleLimit)) << n;
            } else {
                ++uncounted;
                ASSERT_EQ(plain.drawing.bytes, 0u) << n;
            }
        }
        // Guards against a run in which the checks above hardly applied. For 720 updates at least
        // 20 samples and more than 360 uncounted updates are required, for 480 at least 12 and
        // more than 240. The allowance of 4 leaves room for updates that do not move or whose
        // clock falls on a step that is not sampled.
        EXPECT_GE(sampled, run.updates / 30 - 4);
        EXPECT_GT(uncounted, run.updates / 2);
        EXPECT_TRUE(plain.assets == counting.assets);
        EXPECT_NE(counting.drawing.sampled, 0u);
    }
    // Ties the count to fixed numbers. The comparisons inside the loop would not notice a change
    // that altered both games alike, but this value would.
    EXPECT_EQ(digest, 12473332144978477329u);
}

TEST(PacketCount, ASaveOnAnUncountedUpdateContinuesAsIfNeverStopped) {
    Game game = MissionKit::shared(true);
    steps(game, 317);
    // Makes sure that the save really falls on an update whose packets were not counted, the
    // situation the test is about.
    ASSERT_NE(game.clock % 30, 0);
    ASSERT_FALSE(game.drawing.counted());
    const auto saved = codec::encode(game);
    auto read = codec::decode<Game>(saved);
    ASSERT_TRUE(read.ok()) << read.error();
    Game restored = std::move(read).value();
    // Encoding the restored game again must give the same bytes, so reading back loses nothing
    // that the encoding holds.
    EXPECT_EQ(codec::encode(restored), saved);
    // Over three samples and the fight they steer.
    for (int n = 0; n < 95; ++n) {
        ASSERT_TRUE(ran(game.step(0)));
        ASSERT_TRUE(ran(restored.step(0)));
        ASSERT_EQ(restored.drawing.bytes, game.drawing.bytes) << n;
        ASSERT_EQ(restored.drawing.sampled, game.drawing.sampled) << n;
        // The two counters are checked on each update, the complete encodings only at n = 0, 19,
        // 38, 57, 76 and 94, which covers the whole state without encoding it 190 times.
        if (n % 19 == 0 || n == 94) {
            ASSERT_EQ(codec::encode(restored), codec::encode(game)) << n;
        }
    }
}

TEST(Update, DecidedMissionCountsAndResetsButDoesNotMove) {
    for (const auto outcome : {events::Outcome::Complete, events::Outcome::GameOver}) {
        Game game = update_kit_game();
        // Three steps with Up held get the player going, so a mission that still moved after its
        // outcome would show in the roster and the scene.
        steps(game, 3, button::kUp);
        game.events.outcome = outcome;
        // Three requests at once: steer, view and orbit. The step has to clear them all, but only
        // the orbit takes effect, as the look pitch of 300 checked below. The turn and the view
        // must leave the actors and the camera's position alone.
        game.navigation = {100, navigation::Viewpoint{{1, 2, 3}, {4, 5, 6}}, 300};
        // This and the next few lines fill what belongs to a single update, so that the step has
        // something to empty.
        game.stream_requests = {7};
        game.intelligence.voices.push_back({});
        game.effects.sounds.push_back({{1, 2, 3}, 4});
        game.drawing.bytes = 999;
        const Game before = game;

        ASSERT_TRUE(ran(game.step(button::kUp)));
        // The tick goes up with each step, the clock only when the mission moves. That is what
        // tells a decided mission's update from an ordinary one.
        EXPECT_EQ(game.tick, before.tick + 1);
        EXPECT_EQ(game.clock, before.clock);
        EXPECT_EQ(game.input, button::kUp);
        EXPECT_EQ(game.navigation, navigation::Navigation{});
        EXPECT_TRUE(game.stream_requests.empty());
        EXPECT_TRUE(game.intelligence.voices.empty());
        EXPECT_TRUE(game.effects.sounds.empty());
        EXPECT_EQ(game.drawing.bytes, 0u);
        EXPECT_EQ(game.roster, before.roster);
        EXPECT_EQ(game.scene, before.scene);
        EXPECT_EQ(game.random, before.random);
        EXPECT_EQ(game.visible_actors, before.visible_actors);
        EXPECT_EQ(game.camera.position, before.camera.position);
        EXPECT_EQ(game.camera.look_pitch, std::optional<int16_t>(300));
        EXPECT_EQ(game.view, before.view);
    }
}

TEST(Update, CinematicOnlyStepsMoveOnlyWhileACinematicPlays) {
    Game game = update_kit_game();
    const Game before = game;
    // Without a cinematic the call succeeds but returns false: the tick is counted, while the
    // clock and the scene stay as they were.
    EXPECT_FALSE(game.step_cinematic(0).value());
    EXPECT_EQ(game.tick, 1u);
    EXPECT_EQ(game.clock, 0);
    EXPECT_EQ(game.scene, before.scene);

    game.cinematic.active = true;
    EXPECT_TRUE(game.step_cinematic(0).value());
    EXPECT_EQ(game.clock, 1);
    // The second half ran: the scene counts the presented frame.
    EXPECT_NE(game.scene.tick, before.scene.tick);
}

TEST(Update, SecondHalfCountsOnlyPresentedFrames) {
    Game game = update_kit_game();
    ASSERT_TRUE(game.begin_recorded_update(0, drawing::Step::Normal).value());
    const uint32_t tick = game.scene.tick;
    // False stands for a frame that is not presented. The second half then succeeds without
    // advancing the scene's tick, whereas each call with true adds one.
    ASSERT_TRUE(ran(game.finish_recorded_update(false)));
    EXPECT_EQ(game.scene.tick, tick);
    ASSERT_TRUE(ran(game.finish_recorded_update(true)));
    EXPECT_EQ(game.scene.tick, tick + 1);
    // The largest 32-bit value would wrap to 0, but the expected result is 1: the scene's tick
    // passes over 0, the value that steering writes into a model whose frame it has changed.
    game.scene.tick = 0xFFFFFFFFu;
    ASSERT_TRUE(ran(game.finish_recorded_update(true)));
    EXPECT_EQ(game.scene.tick, 1u);
}

TEST(Update, TailFreezesTheSceneAfterTheTextureMoves) {
    Game game = update_kit_game();
    game.cinematic.active = true;
    // The tail is the number of frozen updates left. Starting from 2, the first update leaves 1
    // with the cinematic still active, and the second reaches 0 and ends it.
    game.cinematic.tail = 2;
    game.stream_requests = {5};
    game.intelligence.voices.push_back({});
    game.effects.sounds.push_back({{1, 2, 3}, 4});
    game.effects.damage_flashes.push_back({5, 6, 7});
    // One texel block moved within video memory.
    game.assets.vram.pixels.set(0, 0x1234);
    game.effects.texture_moves.push_back({{0, 0, 1, 1}, {16, 0}});
    const Game before = game;

    // The call succeeds and returns false, meaning the mission did not move. The texture move is
    // nevertheless carried out, and the lists of the last update are emptied, before the scene is
    // held.
    ASSERT_FALSE(game.begin_update(0, drawing::Step::Normal, false).value());
    EXPECT_EQ(game.assets.vram.pixels[16], 0x1234);
    EXPECT_TRUE(game.effects.texture_moves.empty());
    EXPECT_EQ(game.cinematic.tail, 1);
    EXPECT_TRUE(game.cinematic.active);
    EXPECT_TRUE(game.stream_requests.empty());
    EXPECT_TRUE(game.intelligence.voices.empty());
    EXPECT_TRUE(game.effects.sounds.empty());
    EXPECT_TRUE(game.effects.damage_flashes.empty());
    EXPECT_EQ(game.roster, before.roster);
    EXPECT_EQ(game.clock, before.clock);

    ASSERT_TRUE(ran(game.step(0)));
    EXPECT_EQ(game.cinematic.tail, 0);
    EXPECT_FALSE(game.cinematic.active);
    // The update that ends the tail leaves exactly one entry in the emptied list, and that entry
    // has no value.
    EXPECT_EQ(game.stream_requests, (std::vector<std::optional<int16_t>>{std::nullopt}));
    EXPECT_EQ(game.clock, before.clock);
}

TEST(Update, ResetsAndDrainsTheUpdateLists) {
    Game game = update_kit_game();
    // An id left over from an earlier update; the list has to be rebuilt, not added to.
    game.visible_actors = {99};
    game.combat.request_life(game.player, 10, 20);
    // The population change is added in 16 bits and wraps around: 32767 + 2 = 32769, which is
    // stored as -32767. The citizens show the plain case, 4 - 3 = 1. The change is then set back
    // to zero so that it counts once.
    game.statistics.enemies = 32767;
    game.statistics.citizens = 4;
    game.intelligence.population_delta = {2, -3};
    ASSERT_TRUE(ran(game.step(0)));
    EXPECT_TRUE(game.combat.life_requests.empty());
    EXPECT_EQ(game.statistics.enemies, -32767);
    EXPECT_EQ(game.statistics.citizens, 1);
    EXPECT_EQ(game.intelligence.population_delta, (std::array<int16_t, 2>{0, 0}));
    // Refilled with what this update draws, in roster order.
    EXPECT_EQ(std::count(game.visible_actors.begin(), game.visible_actors.end(), 99u), 0);
    // The live list filtered down to the visible actors. Being equal to it means that the visible
    // list follows roster order, holds no id twice and names no actor that is not live.
    std::vector<size_t> in_order;
    for (size_t id : game.roster.live)
        if (std::count(game.visible_actors.begin(), game.visible_actors.end(), id)) in_order.push_back(id);
    EXPECT_EQ(game.visible_actors, in_order);
}

TEST(Update, OrvanActorRunsOnTheAlternateTerrainAndGivesItBack) {
    Game game = update_kit_game();
    const size_t id = awake_guard(game);
    game.roster.get_mut(id)->kind = 133;
    game.assets.orvan_terrain = morvek_test::world_terrain();
    const auto terrain = game.assets.terrain;
    const auto orvan = *game.assets.orvan_terrain;
    // The two terrains have to differ, or a swap that was never undone would go unnoticed in the
    // checks below.
    ASSERT_NE(terrain, orvan);

    ASSERT_TRUE(ran(game.step(0)));
    EXPECT_EQ(game.assets.terrain, terrain);
    EXPECT_EQ(game.assets.orvan_terrain, orvan);

    // An error of the actor's own steps: the actor and the terrain go back.
    game.roster.get_mut(id)->status = State::unsupported(18);
    // The guard's watch turned it: its motion is the turn's.
    const uint16_t motion = actor::code(game.roster.get(id)->motion.action);
    auto failed = game.step(0);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(),
              morvek_assets::format("Actor state 0x12, motion 0x{:x} is not implemented yet", motion));
    ASSERT_TRUE(game.roster.get(id));
    // The failed actor is back in its slot with the state it had, and no slot is still reserved
    // for it. The terrains are checked as well, since an early return must not skip giving them
    // back.
    EXPECT_EQ(game.roster.get(id)->status, State::unsupported(18));
    EXPECT_FALSE(game.roster.reserved);
    EXPECT_EQ(game.assets.terrain, terrain);
    EXPECT_EQ(game.assets.orvan_terrain, orvan);

    // An alternate terrain without areas cannot be swapped in.
    game.roster.get_mut(id)->status = State::Normal;
    // This map is present but empty, a different failure from the one above: the update is refused
    // with an error of its own, and both the actor and the usual terrain remain in place.
    game.assets.orvan_terrain = morvek_assets::terrain::AreaMap{};
    failed = game.step(0);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "Empty Orvan terrain");
    EXPECT_TRUE(game.roster.get(id));
    EXPECT_FALSE(game.roster.reserved);
    EXPECT_EQ(game.assets.terrain, terrain);
}

TEST(Update, AnActorSpawnedDuringThePassRunsInIt) {
    Game game = update_kit_game();
    const size_t caller = awake_guard(game);
    actor::Actor& g = *game.roster.get_mut(caller);
    // A guard at its alarm point, far out of the player's sight, calls one
    // reinforcement on this update.
    ASSERT_TRUE(ran(g.setup_think(0x4454)));
    // Replaces the mode instead of adding to it: the old mode bits are cleared first, then the
    // notice mode and the alarm bit are set. The other attribute bits keep their values.
    g.attribute = uint16_t((g.attribute & ~ai::kModeBits) | ai::kNoticeMode | actor::kAlarm);
    g.target_model = game.player_actor().root_model;
    g.position = {40000, 0, -40000};
    g.brain.timer = 2;
    g.brain.chase = {40000, -43000};
    game.assets.stage_kinds = {morvek_test::kGuardKind, morvek_test::kGuardKind};
    const size_t before = game.roster.live.size();
    ASSERT_TRUE(ran(game.step(0)));
    ASSERT_EQ(game.roster.live.size(), before + 1);
    // A new actor is appended to the live list, so the reinforcement is the last entry.
    const actor::Actor& member = *game.roster.get(game.roster.live.back());
    EXPECT_EQ(member.recruitment, ai::Recruitment::Reinforcement);
    // It ran in the same pass: its pad was latched once, a new press or the
    // clock moved on from the fresh pad's 0.
    EXPECT_TRUE(member.pad.trigger != 0 || member.pad.time == 1);
}

// A rope ride at the block: the body keeps its collision slot all the way,
// so its contact steps run every update; the ride ends at the face or at the
// hook, and the fall lands on the floor below.
TEST(Update, RopeRideKeepsTheBodyInTheContactSteps) {
    using morvek_test::kBlockX;
    using morvek_test::kBlockY;
    struct Case {
        const char* name;
        int32_t hook_y;   // the hook's point lies 1,000 beyond the face
        int32_t lands_y;  // the floor the fall meets
    };
    // Heights grow towards negative y. The low hook is 400 above the floor, so the block's face is
    // in the way and the fall ends at 0. The high one is 2,000 above the block's top, so the ride
    // clears the edge and the fall ends on the top at kBlockY.
    const Case cases[] = {
        {"low: the face stops the ride", -400, 0},
        {"high: over the top", kBlockY - 2000, kBlockY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game game = update_kit_game();
        const math::Vector3<int32_t> start{kBlockX - 3000, 0, -1000};
        ASSERT_TRUE(ran(game.teleport_player(start, true)));
        game.camera.target = {kBlockX + 1000, c.hook_y, -1000};
        actor::Actor& p = game.player_actor();
        {
            // The context lives in its own block, so it is gone before the game is stepped. Action
            // 0x0402 is the ride, and the loop below recognises it by the same code.
            actor::Context ctx = game.context();
            ASSERT_TRUE(p.enter(ctx, 0x0402, 1).value());
        }
        // An index into the scene's models, read again through the scene after each step, so no
        // reference has to stay valid across updates.
        const size_t waist = p.models.front();
        std::optional<int32_t> landed;
        bool rode = false;
        // Ends at the first landing or after 40 updates. In the second case landed stays empty and
        // the assertion after the loop reports it.
        for (int i = 0; i < 40 && !landed; ++i) {
            ASSERT_TRUE(ran(game.step(0))) << i;
            const actor::Actor& a = game.player_actor();
            ASSERT_TRUE(game.scene.models.at(waist).flags & scene::kHasSlot) << i;
            if (actor::code(a.motion.action) == 0x0402) {
                rode = true;
                // Never into the block.
                if (c.lands_y == 0) {
                    EXPECT_LT(a.position.x, kBlockX) << i;
                }
            } else if (rode && (a.attribute & actor::kMetFloor)) {
                landed = a.position.y;
            }
        }
        EXPECT_TRUE(rode);
        ASSERT_TRUE(landed) << "the fall never met a floor";
        EXPECT_EQ(*landed, c.lands_y);
        // The slot was placed from the body's last frames: it is near it.
        const actor::Actor& a = game.player_actor();
        const auto& slot = game.collision.slots.at(game.scene.models.at(waist).slot.value());
        EXPECT_LT(std::abs(slot.position.x - a.position.x), 400);
        EXPECT_LT(std::abs(slot.position.z - a.position.z), 400);
    }
}

TEST(Update, StateIndicesAreCheckedNotTrusted) {
    // Indices that point beyond their lists, and a body without any models. Each must come back
    // from step as an error. The guard is woken in the last two because a dormant actor is left
    // out of the pass and its broken body would never be looked at.
    const std::pair<const char*, void (*)(Game&)> cases[] = {
        {"player slot", [](Game& g) { g.player = 500; }},
        {"live entry", [](Game& g) { g.roster.live.push_back(500); }},
        {"body model", [](Game& g) { g.roster.get_mut(awake_guard(g))->models.front() = 1u << 20; }},
        {"no body", [](Game& g) { g.roster.get_mut(awake_guard(g))->models.clear(); }},
    };
    for (const auto& [name, corrupt] : cases) {
        Game game = update_kit_game();
        corrupt(game);
        const auto ran = game.step(0);
        EXPECT_FALSE(ran.ok()) << name;
        // Even when the update breaks off in the middle, no roster slot may stay reserved.
        EXPECT_FALSE(game.roster.reserved) << name;
    }
}

// ---------------------------------------------------------------------------
// Pad

TEST(Pad, EveryActorLatchesOnceAnUpdate) {
    Game game = update_kit_game();
    const size_t id = awake_guard(game);
    const int16_t time = game.roster.get(id)->pad.time;
    ASSERT_LT(time, 5);

    ASSERT_TRUE(ran(game.step(button::kUp)));
    const input::Pad& hero = game.player_actor().pad;
    EXPECT_EQ(hero.held, button::kUp);
    // Trigger holds buttons that are newly pressed. If the pad were latched twice in this update,
    // Up would already be the previous value at the second latch and trigger would be 0 here.
    EXPECT_EQ(hero.trigger, button::kUp);
    EXPECT_EQ(hero.stream[0], button::kUp);
    // The guard's watch turns it left: a new press.
    EXPECT_EQ(game.roster.get(id)->pad.held, button::kLeft);
    EXPECT_EQ(game.roster.get(id)->pad.time, 0);

    ASSERT_TRUE(ran(game.step(button::kUp)));
    EXPECT_EQ(game.player_actor().pad.previous, button::kUp);
    // Up is still held, so it is no longer a new press. For the guard, whose pad does not change
    // either, time goes from 0 to 1.
    EXPECT_EQ(game.player_actor().pad.trigger, 0);
    EXPECT_EQ(game.roster.get(id)->pad.previous, button::kLeft);
    EXPECT_EQ(game.roster.get(id)->pad.time, 1);

    // A dormant actor is left out of the pass.
    game.roster.get_mut(id)->attribute |= actor::kDormant;
    // The whole pad is compared, including its time, which would have gone up by one if the
    // dormant guard had been latched.
    const input::Pad resting = game.roster.get(id)->pad;
    ASSERT_TRUE(ran(game.step(button::kUp)));
    EXPECT_EQ(game.roster.get(id)->pad, resting);
}

// ---------------------------------------------------------------------------
// Steering

TEST(Steering, EqualFacingOrAForbiddenTurnChangesNothing) {
    const std::pair<const char*, void (*)(Game&)> cases[] = {
        {"same facing", [](Game&) {}},
        {"scripted", [](Game& g) { g.player_actor().scripted = true; }},
        {"cinematic", [](Game& g) { g.cinematic.active = true; }},
        {"no health", [](Game& g) { g.player_actor().health = 0; }},
        {"struck", [](Game& g) { g.player_actor().attribute |= actor::kStruck; }},
        {"attacking", [](Game& g) { g.player_actor().motion.action = 0x0700; }},
    };
    for (const auto& [name, set] : cases) {
        Game game = update_kit_game();
        set(game);
        // A velocity other than zero, so that a turn which should have been refused would also
        // show up here.
        game.player_actor().velocity = {300, 0, -200};
        const Game before = game;
        const int16_t facing = game.player_actor().rotation[1];
        // Only the first case asks for the facing the player already has. The others ask for 1024
        // more, so nothing but the state set above can be the reason that the turn is ignored.
        game.steer_player(std::string_view(name) == "same facing" ? facing : int16_t(facing + 1024));
        EXPECT_EQ(game, before) << name;
    }
}

TEST(Steering, TurnsTheVelocityWithTheFacing) {
    struct Case {
        uint16_t action;
        std::array<int16_t, 3> velocity;
        int16_t facing;  // from 0
        std::array<int16_t, 3> want;
    };
    // Sine and cosine of 512 are both 2896 in the tables; of 1024, 4096
    // and 0. Products are 32-bit, shifted arithmetically, cut to 16 bits.
    const Case cases[] = {
        // Turned by d = 512: x = 1000 * 2896 >> 12 = 707, z = -2896000 >> 12 = -708.
        {0x0000, {1000, 5, 0}, 512, {707, 5, -708}},
        // A quarter turn: z = (0 + 32768 * 4096) >> 12 = 32768, cut to -32768.
        {0x0000, {-32768, 0, 100}, 1024, {100, 0, -32768}},
        {0x0000, {-32768, 0, 100}, -1024, {-100, 0, -32768}},
        // Running: rebuilt from the clip's speeds (forward 60, side 0):
        // x = (0 * 0 - 60 * 4096) >> 12 = -60, z = (-(0 * 4096) - 60 * 0) >> 12 = 0.
        {0x0600, {3, 0, 4}, 1024, {-60, 0, 0}},
        // Standing still in the running action: rotated (nothing to rotate).
        {0x0600, {0, 7, 0}, 1024, {0, 7, 0}},
    };
    // The turn by -1024 needs no cut, unlike its opposite: with sine -4096 and cosine 0, z = (0 -
    // (-32768) * (-4096)) >> 12 = -32768, which fits in 16 bits, and x = (100 * -4096) >> 12 =
    // -100.
    for (const Case& c : cases) {
        Game game = update_kit_game();
        // The expected velocities were worked out from these table values, so they are confirmed
        // before anything is compared.
        ASSERT_EQ(game.math.pair(512), (std::pair<int32_t, int32_t>{2896, 2896}));
        actor::Actor& hero = game.player_actor();
        hero.rotation = {0, 0, 0};
        hero.motion.action = c.action;
        // The running case takes its forward and side speeds from the clip, so the clip must be
        // the run, whatever the action is.
        hero.motion.clip = morvek_test::clip_index(game.assets, morvek_test::clip::kRun);
        hero.velocity = c.velocity;
        // Any value other than 0 would do; it makes the reset to 0 after the turn visible.
        game.scene.models.at(hero.root_model).tick = 9;
        game.steer_player(c.facing);

        EXPECT_EQ(hero.velocity, c.want) << c.action << " " << c.facing;
        EXPECT_EQ(hero.rotation[1], c.facing);
        const scene::Model& root = game.scene.models.at(hero.root_model);
        // The root model's own frame is rebuilt within the call, from the new facing and the
        // actor's position, without waiting for an update.
        EXPECT_EQ(root.local.rotation, game.math.rotate_yxz({0, c.facing, 0}));
        EXPECT_EQ(root.local.translation, hero.position);
        EXPECT_EQ(root.tick, 0u);
    }
}

TEST(Steering, RequestTurnsThePlayerInTheUpdate) {
    Game game = update_kit_game();
    // Here the turn goes through the navigation request and a full update instead of a direct
    // call, and the request is cleared once it has been used.
    game.navigation.steer = 700;
    ASSERT_TRUE(ran(game.step(0)));
    EXPECT_EQ(game.player_actor().rotation[1], 700);
    EXPECT_FALSE(game.navigation.steer);
}

// ---------------------------------------------------------------------------
// Death wait and observation

// The player dead, its death motion over, the death events used up.
Game dead_player(int32_t time = -100) {
    // Each assignment meets one condition for a death wait: no health, the dead state, a finished
    // motion, no movement, and no event armed, pending or dying. The time is negative and runs
    // towards 0, so the default of -100 means 100 updates to go.
    Game game = update_kit_game();
    actor::Actor& hero = game.player_actor();
    hero.health = 0;
    hero.status = State::Dead;
    hero.motion.loops = -1;
    hero.velocity = {0, 0, 0};
    game.events.slots = {};
    game.events.pending.reset();
    game.events.dying = false;
    game.events.time = time;
    return game;
}

TEST(DeathWait, CountsTheDefeatDown) {
    // While the time is negative the wait is simply its opposite, so -37 gives 37. From 0 upwards
    // there is no wait to report.
    const std::pair<int32_t, std::optional<int32_t>> times[] = {
        {-100, 100}, {-37, 37}, {-1, 1}, {0, std::nullopt}, {5, std::nullopt}};
    for (const auto& [time, want] : times) EXPECT_EQ(dead_player(time).death_wait_ticks(), want) << time;

    // Each entry breaks a single condition of a game that would otherwise report 100, so an empty
    // answer shows that this one condition is checked.
    const std::pair<const char*, void (*)(Game&)> absent[] = {
        {"decided", [](Game& g) { g.events.outcome = events::Outcome::GameOver; }},
        {"cinematic", [](Game& g) { g.cinematic.active = true; }},
        {"alive", [](Game& g) { g.player_actor().health = 1; }},
        {"armed slot", [](Game& g) { g.events.slots[1] = events::Slot{0, g.player}; }},
        {"not dead", [](Game& g) { g.player_actor().status = State::Damaged; }},
        {"motion playing", [](Game& g) { g.player_actor().motion.loops = 0; }},
        {"falling", [](Game& g) { g.player_actor().velocity[1] = 20; }},
    };
    for (const auto& [name, set] : absent) {
        Game game = dead_player();
        set(game);
        EXPECT_EQ(game.death_wait_ticks(), std::nullopt) << name;
    }
}

TEST(DeathWait, PendingDeathEventIsOneUpdateAway) {
    // A pending hand-off of an event of kind 1, 2 or 3 while dying; the
    // kit's events are start 0, end 1, deaths 2 and 3.
    const auto& events = update_kit_game().assets.scripts->events;
    for (size_t e = 0; e < events.size(); ++e) {
        // Time 0 and a normal status shut off the countdown tested above, so an answer of 1 can
        // only come from the pending event.
        Game game = dead_player(0);
        game.player_actor().status = State::Normal;
        game.events.dying = true;
        game.events.pending = events::Pending{e, 0, 0};
        const uint8_t kind = events[e].id;
        const bool soon = kind >= 1 && kind <= 3;
        EXPECT_EQ(game.death_wait_ticks(), soon ? std::optional<int32_t>(1) : std::nullopt) << int(kind);
    }
}

TEST(DeathWait, ObservationRunsOnlyAtTheLastUpdateAndRepeats) {
    // At -2 there is still one update too many, so the boundary lies between -2 and -1. A refusal
    // must leave the whole game as it was, including the tick.
    for (const int32_t time : {-2, -100}) {
        Game game = dead_player(time);
        const Game before = game;
        const auto refused = game.observe_death();
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error(), "Post-death observation requires a finished death sequence");
        EXPECT_EQ(game, before);
    }
    {
        Game game = dead_player(-1);
        // The time alone would allow the observation here; a trial being present is enough to
        // refuse it.
        game.trial = trial::State{};
        EXPECT_EQ(game.observe_death().error(), "Post-death observation requires a finished death sequence");
    }

    Game game = dead_player(-1);
    game.events.enabled = true;
    game.intelligence.action_halt = ai::Halt::All;
    game.intelligence.ignore_player = false;
    const size_t body = game.player_actor().models.front();
    // The body must hold its slot at the start, or the check at the end, that it has left, would
    // prove nothing.
    ASSERT_TRUE(game.scene.models.at(body).flags & scene::kHasSlot);
    for (int i = 0; i < 3; ++i) {
        const uint64_t tick = game.tick;
        ASSERT_TRUE(ran(game.observe_death())) << i;
        EXPECT_EQ(game.tick, tick + 1);
        // The wait is 1 again after each observation although the tick has advanced, and that is
        // what allows the call to be repeated.
        EXPECT_EQ(game.death_wait_ticks(), std::optional<int32_t>(1));
        EXPECT_TRUE(game.events.enabled);
        EXPECT_EQ(game.intelligence.action_halt, ai::Halt::All);
        EXPECT_FALSE(game.intelligence.ignore_player);
    }
    // The body left the collision set.
    EXPECT_FALSE(game.scene.models.at(body).flags & scene::kHasSlot);
}

TEST(DeathWait, ObservationRestoresTheHeldValuesWhenTheUpdateFails) {
    Game game = dead_player(-1);
    game.events.enabled = true;
    game.intelligence.action_halt = ai::Halt::Nearby;
    game.intelligence.ignore_player = false;
    // An awake guard in a state that cannot run makes the update fail partway. No update has gone
    // before, so its motion is still 0x0 in the message, unlike in the Orvan test, where the guard
    // had already turned.
    game.roster.get_mut(awake_guard(game))->status = State::unsupported(18);
    const auto ran = game.observe_death();
    ASSERT_FALSE(ran.ok());
    EXPECT_EQ(ran.error(), "Actor state 0x12, motion 0x0 is not implemented yet");
    // The three values must come back on the failing path too, although the update did not reach
    // its end.
    EXPECT_TRUE(game.events.enabled);
    EXPECT_EQ(game.intelligence.action_halt, ai::Halt::Nearby);
    EXPECT_FALSE(game.intelligence.ignore_player);
}

// ---------------------------------------------------------------------------
// Determinism

using morvek_test::scripted_pad;

using Trace = std::vector<std::tuple<uint64_t, uint32_t, uint64_t, math::Vector3<int32_t>>>;

// The bounds are numbers in the scripted input, not a length. Playing 0 to 1000 and then 1000 to
// 1300 therefore feeds the same pads as playing 0 to 1300 at once.
Trace play(Game& game, size_t from, size_t to) {
    Trace trace;
    for (size_t i = from; i < to; ++i) {
        const auto ran = game.step(scripted_pad(i));
        EXPECT_TRUE(ran.ok()) << i << ": " << ran.error();
        // EXPECT_TRUE does not stop the loop, so the break does. The trace then comes out short,
        // which the caller can tell from its size.
        if (!ran.ok()) break;
        trace.emplace_back(game.tick, game.random.seed, game.random.calls, game.player_actor().position);
    }
    return trace;
}

// The kit's mission with its whole cast awake.
Game awake_cast() {
    Game game = update_kit_game();
    for (size_t id : game.roster.live) {
        // The same two changes as in awake_guard, made for each live actor, the player included.
        actor::Actor& a = *game.roster.get_mut(id);
        a.attribute &= uint16_t(~actor::kDormant);
        game.scene.models.at(a.models.front()).flags |= scene::kHasSlot;
    }
    return game;
}

TEST(Determinism, KitMissionReplaysAndRestoresExactly) {
    Game first = awake_cast(), second = awake_cast();
    const Trace a = play(first, 0, 2000);
    const Trace b = play(second, 0, 2000);
    // Checked before the comparison, because two runs that failed at the same update would give
    // equal but short traces.
    ASSERT_EQ(a.size(), 2000u);
    EXPECT_EQ(a, b);
    EXPECT_NE(std::get<3>(a.front()), std::get<3>(a.back()));  // the hero went somewhere

    // Saved halfway, read back and continued: the same bytes.
    Game straight = awake_cast();
    play(straight, 0, 1000);
    // Saving does not interrupt the first game. It goes on from the same point as the restored one
    // and receives the same pads.
    auto restored = codec::decode<Game>(codec::encode(straight));
    ASSERT_TRUE(restored.ok()) << restored.error();
    Game resumed = std::move(restored).value();
    play(straight, 1000, 1300);
    play(resumed, 1000, 1300);
    // The encodings cover far more than the trace, which holds just the tick, the random state and
    // the player's position.
    EXPECT_EQ(codec::encode(resumed), codec::encode(straight));
}

// The kit's sample walk (forward, a turn, a jump, an attack, a rest) over and
// over for 30,000 updates: after every update each model flagged as holding a
// collision slot holds an active one that follows it.
TEST(Update, EveryFlaggedModelHoldsItsCollisionSlotOverALongRun) {
    std::vector<std::pair<uint32_t, uint16_t>> runs;
    std::string_view text = morvek_test::kKitSampleInputs;
    while (!text.empty()) {
        // Without a newline, find returns its largest value, and the minimum turns that into the
        // rest of the text. The cut below is limited in the same way, since end + 1 would go one
        // past the end on a last line without a newline.
        const size_t end = std::min(text.find('\n'), text.size());
        const std::string line(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
        unsigned ticks = 0, pad = 0;
        // A line gives a decimal number of updates and a pad in hexadecimal, so "12 40" would mean
        // 12 updates with pad 0x40. Lines starting with # and lines without both numbers, such as
        // blank ones, are passed over.
        if (line.starts_with('#') || std::sscanf(line.c_str(), "%u %x", &ticks, &pad) != 2) continue;
        runs.emplace_back(ticks, uint16_t(pad));
    }
    // The outer loop below advances only inside the runs, so with an empty list it would never
    // end.
    ASSERT_FALSE(runs.empty());
    Game game = MissionKit::shared(true);
    for (uint32_t update = 0; update < 30000;) {
        for (const auto& [ticks, pad] : runs) {
            // The limit is checked here as well, so the walk may be cut off in the middle and
            // exactly 30,000 updates are played.
            for (uint32_t t = 0; t < ticks && update < 30000; ++t, ++update) {
                ASSERT_TRUE(ran(game.step(pad))) << "update " << update;
                for (size_t m = 0; m < game.scene.models.size(); ++m) {
                    const scene::Model& model = game.scene.models[m];
                    if (!(model.flags & scene::kHasSlot)) continue;
                    // Three things must hold: the model names a slot, the slot lies within the
                    // part in use, and the slot names this model in return. The last one catches a
                    // slot that has been handed to another model while the flag stayed set.
                    ASSERT_TRUE(model.slot && *model.slot < game.collision.used &&
                                game.collision.slots[*model.slot].model == m)
                        << "model " << m << " after update " << update;
                }
            }
        }
    }
}

}  // namespace
}  // namespace morvek_core::game
