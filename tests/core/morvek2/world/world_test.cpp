/*
 * Pins down the exact bytes a World encodes to, and checks copying, capturing, decoding and the
 * small queries on a World. Many tests begin with busy_world(), whose filled fields give the
 * encoder something to lose, and compare against codec::encode as the reference form. The capture
 * tests run World::capture into recording sinks and read their logs by index, so those indices,
 * the summed offsets and the literal byte lists depend on the order in which World writes its
 * fields. Moving or adding a field there means recomputing them here. The tests share no state,
 * since each builds its own worlds.
 */
#include "core/morvek2/world/world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "assets/codec.h"
#include "assets/codec_json.h"
#include "tests/support/capture.h"
#include "tests/support/codec_checks.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::world {
namespace {

namespace codec = morvek_assets::codec;
using Bytes = std::vector<uint8_t>;

// Joins the parts in the order given, with no separator or length between them, so an expected
// record can be written as the sum of its encoded fields.
Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Matches whole entries, not prefixes: counting "shared" does not pick up "shared_arc". The flat
// capture test relies on that to tell the two apart.
size_t count(const std::vector<std::string>& log, const std::string& what) {
    return size_t(std::count(log.begin(), log.end(), what));
}

TEST(Morvek2World, BinaryFormRoundTrips) {
    const World busy = morvek_test::busy_world();
    // The default world covers empty lists and absent optionals, the busy one the filled case.
    for (const World& world : {World{}, busy}) {
        const auto decoded = codec::decode<World>(codec::encode(world));
        ASSERT_TRUE(decoded.ok()) << decoded.error();
        EXPECT_EQ(*decoded, world);
        // Equality alone would miss a field that operator== skips; encoding again also shows that
        // the decoded value leads back to the same bytes.
        EXPECT_EQ(codec::encode(*decoded), codec::encode(world));
    }
}

TEST(Morvek2World, TruncatedStatesEndEarly) {
    morvek_test::expect_truncations_end_early<World>(codec::encode(morvek_test::busy_world()));
}

TEST(Morvek2World, RefusesABoolByteOfTwoForTheHiddenScene) {
    const World w = morvek_test::busy_world();
    // The hidden flag directly follows these seven fields, so their encoded sizes add up to its
    // offset. A field placed before the flag has to join this sum.
    const size_t at = codec::encode(w.training).size() + codec::encode(w.audio).size() +
                      codec::encode(w.items).size() + codec::encode(w.effects).size() +
                      codec::encode(w.camera).size() + codec::encode(w.stage_collision).size() +
                      codec::encode(w.environment).size();
    const Bytes bytes = codec::encode(w);
    // Confirms that the offset lands on a byte holding 1 before that byte is swapped for 2. If the
    // sum drifted, the test would stop here rather than corrupt some other field.
    ASSERT_EQ(bytes[at], 1);  // the busy world hides its scene
    morvek_test::expect_refused<World>(bytes, {{"hidden scene", at, 2, "Invalid bool byte 2"}});
}

TEST(Morvek2World, TrainingIsWrittenWholeInASaveState) {
    World without = morvek_test::busy_world();
    // The copy has to be taken before reset(), which destroys the value it is read from.
    const tutorial::Training training = *without.training;
    without.training.reset();
    const Bytes plain = codec::encode(without);
    EXPECT_EQ(plain.front(), 0);  // no course: one zero byte

    World with = without;
    with.training = training;
    const Bytes grown = codec::encode(with);
    // Drops the zero presence byte. What remains is the part that must be the same with and
    // without a course.
    const Bytes rest(plain.begin() + 1, plain.end());
    // With a course, the leading byte becomes 1, then come the whole tutorial, the state and the
    // playing value. The tutorial is written out in full although worlds share it in memory, so a
    // save can be loaded without the original object.
    EXPECT_EQ(grown, concat({{1}, codec::encode(*training.tutorial), codec::encode(training.state),
                             codec::encode(training.playing), rest}));
}

TEST(Morvek2World, StatisticsAreFourBytesWithTheirKeys) {
    const Statistics s{1, 2, 3, 250};
    // The value 250 shows these are plain bytes: the variable-length form used for other integers
    // would need two, 0xFA 0x01.
    EXPECT_EQ(codec::encode(s), (Bytes{1, 2, 3, 250}));
    EXPECT_EQ(codec::decode<Statistics>(Bytes{1, 2, 3}).error(), "Binary record ends early");
    EXPECT_EQ(codec::to_json(s).dump(), R"({"killed":1,"stealth_kills":2,"combat_kills":3,"innocents":250})");
}

TEST(Morvek2World, StealthSessionBytes) {
    const control::stealth::StealthSession session{{2, 6, 300}, {-1, 0, 64}};
    // Unsigned values go out seven bits at a time, low group first, with the high bit meaning more
    // follows: 300 is 2 * 128 + 44, so 0xAC 0x02. Signed values are first folded so that small
    // negatives stay short: -1 becomes 1, 0 stays 0, and 64 becomes 128, written 0x80 0x01.
    EXPECT_EQ(codec::encode(session), (Bytes{2, 6, 0xAC, 0x02, 1, 0, 0x80, 0x01}));
    World world;
    world.controls.stealth = session;
    const auto decoded = codec::decode<World>(codec::encode(world));
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(decoded->controls.stealth, session);
}

TEST(Morvek2World, FeetStartAtTheOriginOverFloorZero) {
    // Declared without braces, so the values checked below come from the type's own defaults.
    const Instance fresh;
    for (const Foot& foot : fresh.feet) {
        EXPECT_EQ(foot.position, (Vector3<int32_t>{0, 0, 0}));
        // The floor is optional, and an empty one does not compare equal to 0. This therefore
        // checks that a fresh foot has a floor, at height 0.
        EXPECT_EQ(foot.floor, 0);
    }
    EXPECT_EQ(fresh.feet[0], Foot{});
    EXPECT_EQ(fresh.instance_state, 0);
    EXPECT_EQ(fresh.motion_mark, 0);
}

// Height grows downwards here, so -300 is above a floor at 200. The shadow takes the floor's y
// only when the foot is above it; otherwise it stays at the foot's own y, so a foot at 500 keeps
// 500. x and z pass through unchanged.
TEST(Morvek2World, FootShadowFallsToTheFloorOnlyFromAbove) {
    struct Case {
        const char* what;
        int32_t y;
        std::optional<int32_t> floor;
        int32_t shadow_y;
    } cases[] = {
        {"above its floor", -300, 200, 200},
        {"below its floor", 500, 200, 500},
        {"on its floor", 200, 200, 200},
        {"without a floor", -300, std::nullopt, -300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Foot foot{{-40, c.y, 70}, c.floor};
        EXPECT_EQ(foot.floor_point(), (Vector3<int32_t>{-40, c.shadow_y, 70}));
    }
}

TEST(Morvek2World, InstanceBytesFlattenTheFeet) {
    Instance instance;
    instance.rig.root = 3;
    // 300 needs two bytes as a node index, so the expected list also shows that joints are
    // variable-length and preceded by their count.
    instance.rig.joints = {4, 300};
    instance.rig.attachments[1] = 4;
    instance.cast_slot = 6;
    instance.bounds_height = -900;
    instance.feet[0] = {{-2, 1, 64}, -10};
    // An absent floor costs one zero byte, while a present one is a 1 followed by the value: -10
    // folds to 19.
    instance.feet[1] = {{5, 0, -1}, std::nullopt};
    instance.motion_mark = 200;
    instance.instance_state = kInstanceHidden;
    // Signed numbers fold before they are split: -900 becomes 1799, which is 14 * 128 + 7, hence
    // 0x87 0x0E. The attachments carry no count, only a presence byte per slot, so changing the
    // number of slots shifts the bytes after them.
    const Bytes expected = {
        3, 2, 4, 0xAC, 0x02,       // root, two joints
        0, 1, 4, 0, 0, 0,          // attachments: slot 1 holds node 4
        6,                         // cast slot
        0x87, 0x0E,                // bounds height -900
        3, 2, 0x80, 0x01, 1, 19,   // left foot: (-2, 1, 64), floor -10
        10, 0, 1, 0,               // right foot: (5, 0, -1), no floor
        0xC8, 0x01,                // motion mark 200
        1,                         // hidden
    };
    EXPECT_EQ(codec::encode(instance), expected);
}

TEST(Morvek2World, CopiesAreDeepButShareTheImmutableParts) {
    const World world = morvek_test::busy_world();
    const World before = world;
    World clone = world;

    // Shared, and not writable through the copy.
    ASSERT_TRUE(world.training && clone.training);
    EXPECT_EQ(clone.training->tutorial.get(), world.training->tutorial.get());
    // The reference has to be stripped first, because is_const is false for a reference even when
    // it refers to a const object.
    static_assert(std::is_const_v<std::remove_reference_t<decltype(*clone.training->tutorial)>>);
    ASSERT_TRUE(world.agents[1].actor.unarmed && world.agents[2].actor.unarmed);
    EXPECT_EQ(world.agents[1].actor.unarmed->moves.get(), world.agents[2].actor.unarmed->moves.get());
    // This dereferences unarmed for each agent, so the busy world must give all of them one, not
    // just the two asserted above.
    for (size_t i = 0; i < world.agents.size(); ++i)
        EXPECT_EQ(clone.agents[i].actor.unarmed->moves.get(), world.agents[i].actor.unarmed->moves.get());
    static_assert(std::is_const_v<std::remove_reference_t<decltype(*clone.agents[0].actor.unarmed->moves)>>);
    // Compares the addresses of the grids themselves. A copy shares the grid until one side calls
    // edit().
    EXPECT_EQ(&*clone.stage_collision.cells, &*world.stage_collision.cells);

    // These writes cover plain values, list entries, optionals, sets and the shared grid. They
    // need a busy world with at least two agents and models, and one item to remove.
    clone.agents[1].actor.health = 1;
    clone.camera.eye.x += 100;
    clone.items.entries.pop_back();
    clone.items.held.reset();
    clone.random.seed ^= 0x5A5A;
    clone.scene.models[1].local.translation.y -= 30;
    clone.stage_collision.cells.edit()[0].surfaces[0].attributes ^= 0x0100;
    clone.training->state.zone = 3;
    clone.controls.hud.bandages = 9;
    clone.script_hidden.insert(0);

    // The snapshot shares the grid as well, so a write leaking into the shared grid would change
    // both sides and still compare equal here. The grid comparisons below are what would catch
    // that.
    EXPECT_EQ(world, before);
    EXPECT_EQ(codec::encode(world), codec::encode(before));
    EXPECT_NE(clone, world);
    // The writer took its own grid; the original still shares its tutorial.
    EXPECT_NE(&*clone.stage_collision.cells, &*world.stage_collision.cells);
    EXPECT_NE(clone.stage_collision, world.stage_collision);
    EXPECT_EQ(clone.training->tutorial.get(), world.training->tutorial.get());
}

TEST(Morvek2World, FlatCaptureIsTheBinaryForm) {
    for (const World& world : {World{}, morvek_test::busy_world()}) {
        morvek_test::FlatCapture flat;
        ASSERT_TRUE(world.capture(flat).ok());
        EXPECT_EQ(flat.bytes(), codec::encode(world));
    }
    // The tutorial by identity, the stage collision by content, the rest as
    // values.
    morvek_test::FlatCapture flat;
    ASSERT_TRUE(morvek_test::busy_world().capture(flat).ok());
    EXPECT_EQ(count(flat.log(), "shared_arc"), 1u);
    EXPECT_EQ(count(flat.log(), "shared"), 1u);
    // Index 0 is the training's presence flag and index 1 its tutorial. State and playing follow,
    // then audio, items, effects and camera at 4 to 7, which puts the stage collision at 8.
    EXPECT_EQ(flat.log()[1], "shared_arc");
    EXPECT_EQ(flat.log()[8], "shared");
    // The 38 fields, the training's in four operations.
    EXPECT_EQ(flat.log().size(), 38u + 3u);
}

TEST(Morvek2World, RewindFramesStoreTheSharedPartsOnce) {
    World world = morvek_test::busy_world();
    morvek_test::FrameCapture frames;
    ASSERT_TRUE(world.capture(frames).ok());
    // This sink logs the tutorial and the grid under the same name, so both count here, unlike in
    // the flat capture. The log covers the current frame only, which is why the counts below start
    // again after next_frame().
    EXPECT_EQ(count(frames.log(), "shared"), 2u);
    frames.next_frame();

    // Unchanged: both are references to the first frame's entries.
    ASSERT_TRUE(world.capture(frames).ok());
    EXPECT_EQ(count(frames.log(), "shared"), 0u);
    EXPECT_EQ(count(frames.log(), "reference"), 2u);
    frames.next_frame();

    // A trigger floor rewrote one surface: a new grid entry, the same tutorial.
    world.stage_collision.cells.edit()[1].surfaces[0].attributes |= 0x0100;
    ASSERT_TRUE(world.capture(frames).ok());
    EXPECT_EQ(frames.log()[1], "reference");
    EXPECT_EQ(frames.log()[8], "shared");
    frames.next_frame();

    // Equal course data in another object is stored again: identity counts.
    world.training->tutorial = std::make_shared<const tutorial::Tutorial>(*world.training->tutorial);
    ASSERT_TRUE(world.capture(frames).ok());
    EXPECT_EQ(frames.log()[1], "shared");
    // The grid has not changed since the previous frame, so it goes back to being a reference.
    EXPECT_EQ(frames.log()[8], "reference");
}

TEST(Morvek2World, CaptureStopsAtTheFirstFailure) {
    const World world = morvek_test::busy_world();
    morvek_test::FlatCapture full;
    // Eight operations succeed: four for training, then audio, items, effects and camera. The
    // ninth is the first to fail.
    full.fail_after = 8;  // the stage collision
    EXPECT_EQ(world.capture(full).error(), "Capture full");
    EXPECT_EQ(full.log().size(), 8u);
    // Everything before the stage collision, nothing of it or after it.
    const Bytes before = concat({codec::encode(world.training), codec::encode(world.audio),
                                 codec::encode(world.items), codec::encode(world.effects),
                                 codec::encode(world.camera)});
    EXPECT_EQ(full.bytes(), before);
}

// Both queries need the Playing phase with no outcome pending. They differ only when a script is
// set: that ends mission_in_progress() but leaves free_play() true.
TEST(Morvek2World, MissionInProgressAndFreePlay) {
    struct Case {
        const char* what;
        uint16_t script;
        mission::Phase phase;
        bool in_progress;
        bool free_play;
    } cases[] = {
        {"playing", 0, mission::phase::Playing{}, true, true},
        {"a script holds play", 3, mission::phase::Playing{}, false, true},
        {"an outcome pending", 0, mission::phase::Playing{mission::Outcome::Arrived}, false, false},
        {"ending", 0, mission::phase::Ending{}, false, false},
        {"finished", 0, mission::phase::Finished{}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World world;
        world.script = c.script;
        world.mission.phase = c.phase;
        EXPECT_EQ(world.mission_in_progress(), c.in_progress);
        EXPECT_EQ(world.free_play(), c.free_play);
    }
}

// Guard kinds run from 32 to 95 inclusive, with 31 and 96 testing the edges. Being on duty also
// needs health above zero, no protection, an idle program that is not a player's, and a combat
// program that is not Disabled. A sleeping guard with 1 health still counts.
TEST(Morvek2World, GuardsOnDuty) {
    struct Case {
        const char* what;
        int16_t kind;
        int16_t health;
        bool protected_;
        ai::Program idle;
        ai::Program combat;
        bool guard;
        bool on_duty;
    } cases[] = {
        {"guard", 32, 10, false, ai::Program::Patrol, ai::Program::Combat, true, true},
        {"last guard kind", 95, 1, false, ai::Program::Sleep, ai::Program::Flank, true, true},
        {"kind 31", 31, 10, false, ai::Program::Patrol, ai::Program::Combat, false, false},
        {"kind 96", 96, 10, false, ai::Program::Patrol, ai::Program::Combat, false, false},
        {"dead", 40, 0, false, ai::Program::Patrol, ai::Program::Combat, true, false},
        {"protected", 40, 10, true, ai::Program::Patrol, ai::Program::Combat, true, false},
        {"player one", 40, 10, false, ai::Program::PlayerOne, ai::Program::Combat, true, false},
        {"player two", 40, 10, false, ai::Program::PlayerTwo, ai::Program::Combat, true, false},
        {"combat disabled", 40, 10, false, ai::Program::Patrol, ai::Program::Disabled, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World world;
        // Two slots make index 1 the agent under test and index 2 the first one past the end.
        world.agents.resize(2);
        ai::runtime::Agent& agent = world.agents[1];
        agent.actor.kind = c.kind;
        agent.actor.health = c.health;
        agent.behavior.profile.protected_ = c.protected_;
        agent.behavior.programs.idle = c.idle;
        agent.behavior.programs.combat = c.combat;
        EXPECT_EQ(world.is_guard(1), c.guard);
        EXPECT_EQ(world.on_duty_guard(1), c.on_duty);
        // An index past the end answers false, so callers may pass one without checking the size.
        EXPECT_FALSE(world.is_guard(2));
        EXPECT_FALSE(world.on_duty_guard(2));
    }
}

TEST(Morvek2World, PlayerThroughItsSlot) {
    World world = morvek_test::busy_world();
    world.player_id = 1;
    ASSERT_NE(world.player(), nullptr);
    EXPECT_EQ(world.player(), &world.agents[1].actor);
    world.player_id = 3;
    // An id without an agent gives null, so callers have to test the pointer before using it.
    EXPECT_EQ(world.player(), nullptr);
}

TEST(Morvek2World, MoveControlFieldsFollowTheMission) {
    const World fresh;
    EXPECT_EQ(fresh.stealth_counter, 0);
    EXPECT_FALSE(fresh.resurrecting);
    EXPECT_TRUE(fresh.agents.empty() && fresh.instances.empty() && fresh.script_hidden.empty());
    EXPECT_EQ(fresh.player_id, 0u);
    EXPECT_EQ(fresh.tick, 0u);
    EXPECT_FALSE(fresh.tracking);

    World world;
    world.stealth_counter = 7;
    world.fallback_point = {-3, 2, 100};
    world.resurrecting = true;
    world.alternate = true;
    const Bytes bytes = codec::encode(world);
    // ... then the model revision, 0.
    const Bytes tail = {7, 5, 4, 0xC8, 0x01, 1, 1, 0};
    // Stops the test before the iterator arithmetic below could step in front of the buffer.
    ASSERT_GT(bytes.size(), tail.size());
    EXPECT_EQ(Bytes(bytes.end() - ptrdiff_t(tail.size()), bytes.end()), tail);
    // Right after the mission.
    const Bytes mission = codec::encode(world.mission);
    const auto mission_end = bytes.end() - ptrdiff_t(tail.size());
    EXPECT_EQ(Bytes(mission_end - ptrdiff_t(mission.size()), mission_end), mission);
    EXPECT_EQ(codec::decode<World>(bytes).value(), world);
}

TEST(Morvek2World, SaveRestoreAndContinueGiveTheSameBytes) {
    World run = morvek_test::busy_world();
    // Starting values away from the defaults matter: a counter or point dropped by the codec would
    // decode as zero and still differ after the same step.
    ASSERT_NE(run.stealth_counter, 0);
    ASSERT_TRUE(run.resurrecting);
    ASSERT_NE(run.fallback_point, (Vector3<int32_t>{}));
    auto restored = codec::decode<World>(codec::encode(run));
    ASSERT_TRUE(restored.ok()) << restored.error();
    // What the step does to these fields, on both.
    for (World* w : {&run, &*restored}) {
        --w->stealth_counter;
        w->resurrecting = false;
        w->fallback_point.z += 10;
        // Both worlds draw once, so the generator's state has to survive the round trip for the
        // final bytes to agree.
        w->random.next();
        ++w->tick;
        w->stage_collision.cells.edit()[0].surfaces[0].attributes ^= 0x0100;
    }
    EXPECT_EQ(codec::encode(*restored), codec::encode(run));
}

}  // namespace
}  // namespace morvek_core::morvek2::world
