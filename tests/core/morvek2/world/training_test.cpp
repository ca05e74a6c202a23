/*
 * Tests two services of the World: scripted walking of the player, and the training mode. For
 * training, training_input gives the tutorial step its view of the world, and apply_training
 * carries out what the step asks for, such as entering a course, starting a narration or ending
 * the alert. Helpers build a world by value, and tests copy it and compare whole worlds, so a
 * refused or idle call has to leave everything as it was. The last test drives training for 600
 * frames and compares encoded worlds, run straight through and continued from a save.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/world.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::world {
namespace {

namespace codec = morvek_assets::codec;
using morvek_assets::morvek2::motions::Clip;
using morvek_assets::morvek2::motions::Clips;
using morvek_test::kSettingsDummySlot;
using morvek_test::SettingsWorld;
using V = Vector3<int32_t>;

// --- Scripted walking -----------------------------------------------------------

constexpr int16_t kStroll = 901;  // 20 frames, forward speed 30
constexpr int16_t kAmble = 902;   // the same, another clip
constexpr int16_t kStill = 903;   // no forward speed
constexpr int16_t kFrozen = 904;  // no frames
constexpr int16_t kBare = 905;    // no joint tracks
// Never put into the clip map by walking_world, so it is an id that the lookup cannot find.
constexpr int16_t kAbsent = 906;

// The settings world with the walking clips above, the player driven by its
// input.
SettingsWorld walking_world() {
    SettingsWorld s = SettingsWorld::create();
    // The map is shared and const, so the clips are added to a copy, which then replaces it in
    // these assets alone.
    Clips clips = *s.assets.resources.clips;
    Clip walk = clips.at(morvek_test::kAreaWalkClip);
    walk.value_8 = 30;
    // Stroll and Amble differ in nothing but their id; the other three each break one condition of
    // a walk, so a refusal can have no other cause.
    for (const int16_t id : {kStroll, kAmble, kStill, kFrozen, kBare}) {
        Clip c = walk;
        c.id = id;
        if (id == kStill) c.value_8 = 0;
        if (id == kFrozen) c.frames = 0;
        if (id == kBare) c.joints.clear();
        clips[id] = c;
    }
    s.assets.resources.clips = std::make_shared<const Clips>(clips);
    s.world.agents[0].behavior.programs.idle = ai::Program::PlayerOne;
    return s;
}

TEST(Morvek2WorldWalking, OnlyAMovingAnimatedClipWalks) {
    const SettingsWorld fresh = walking_world();
    for (const int16_t clip : {kStill, kFrozen, kBare, kAbsent}) {
        SettingsWorld s = fresh;
        const Status walked = s.world.set_player_walk(true, clip, s.assets);
        ASSERT_FALSE(walked.ok()) << clip;
        EXPECT_EQ(walked.error(), "Walking requires a moving, animated native M2 clip") << clip;
        EXPECT_EQ(s.world, fresh.world) << clip;
    }
    // Starting stores the clip and plays nothing yet.
    SettingsWorld s = fresh;
    ASSERT_TRUE(s.world.set_player_walk(true, kStroll, s.assets).ok());
    EXPECT_EQ(s.world.controls.walking, (controls::walking::Walking{kStroll, false}));
    EXPECT_EQ(s.world.player()->motion, fresh.world.player()->motion);
    // Not walking and told to stop: nothing.
    SettingsWorld idle = fresh;
    ASSERT_TRUE(idle.world.set_player_walk(false, kStroll, idle.assets).ok());
    EXPECT_EQ(idle.world, fresh.world);
}

TEST(Morvek2WorldWalking, AnotherClipEndsTheWalkFirst) {
    SettingsWorld s = walking_world();
    World& w = s.world;
    actor::Actor& hero = *w.player();
    ASSERT_TRUE(w.set_player_walk(true, kStroll, s.assets).ok());
    // Walking with the scripted clip.
    ASSERT_TRUE(hero.motion.select_clip(0x0003, kStroll, *s.assets.resources.clips).ok());
    // Starting a walk plays no clip, so the test puts the actor into the middle of one by hand.
    // With held true, a call that started the walk again would set it back to false and fail the
    // comparison below.
    w.controls.walking->held = true;

    // The same clip again changes nothing, not even the walking phase.
    const World before = w;
    ASSERT_TRUE(w.set_player_walk(true, kStroll, s.assets).ok());
    EXPECT_EQ(w, before);

    // The old walk ends on the definition's own walk clip; the new clip
    // waits with phase 0.
    ASSERT_TRUE(w.set_player_walk(true, kAmble, s.assets).ok());
    EXPECT_EQ(hero.motion.clip, morvek_test::kAreaWalkClip);
    EXPECT_EQ(w.controls.walking, (controls::walking::Walking{kAmble, false}));

    // Turning off ends it the same way.
    ASSERT_TRUE(hero.motion.select_clip(0x0003, kAmble, *s.assets.resources.clips).ok());
    ASSERT_TRUE(w.set_player_walk(false, 0, s.assets).ok());
    EXPECT_EQ(hero.motion.clip, morvek_test::kAreaWalkClip);
    // No walk is an empty optional; a stored walk with held false is one that is still waiting to
    // start.
    EXPECT_FALSE(w.controls.walking);
}

// The new clip must be checked before the old walk is ended. In the other order a refused clip
// would still cost the player the walk already stored.
TEST(Morvek2WorldWalking, ABadClipLeavesTheWalkAlone) {
    SettingsWorld s = walking_world();
    ASSERT_TRUE(s.world.set_player_walk(true, kStroll, s.assets).ok());
    const World before = s.world;
    EXPECT_FALSE(s.world.set_player_walk(true, kStill, s.assets).ok());
    EXPECT_EQ(s.world, before);
}

// --- The training driver ------------------------------------------------------

// Cue 10's track made 750 sectors long: 150 frames.
constexpr uint16_t kLongCue = 10;
// 1750 - 1000 = 750 sectors over 150 frames, which is five sectors to a frame.
constexpr uint32_t kLongCueFrames = 150;

SettingsWorld training_world() {
    SettingsWorld s = SettingsWorld::training();
    auto course = morvek_test::training_tutorial();
    course.narration.at(kLongCue).start = 1000;
    course.narration.at(kLongCue).end = 1750;
    s.world.training->tutorial = std::make_shared<const tutorial::Tutorial>(course);
    return s;
}

// What a training step might ask: a course entered, a narration, whether
// it is a lesson's first, enough targets down.
tutorial::Output requests(std::optional<size_t> entered, std::optional<uint16_t> narration, bool fresh,
                          bool targets_down) {
    // Filled by position, so the order must match the fields of Output; the two flags are both
    // bool and would change places without an error.
    return {entered, narration, fresh, targets_down};
}

// Without training the update is no error: it answers with an empty output, so a caller can run it
// in any world.
TEST(Morvek2WorldTraining, NothingOutsideTraining) {
    SettingsWorld s = SettingsWorld::create();
    const World before = s.world;
    const auto output = s.world.update_training(s.assets);
    ASSERT_TRUE(output.ok()) << output.error();
    EXPECT_EQ(*output, tutorial::Output{});
    EXPECT_EQ(s.world, before);
}

TEST(Morvek2WorldTraining, TheStepIsToldThePlayerTheDummiesAndTheCamera) {
    SettingsWorld s = training_world();
    World& w = s.world;
    w.camera.mode = 12;
    w.agents[kSettingsDummySlot].actor.state = actor::State::Dead;
    const auto input = w.training_input(s.assets);
    ASSERT_TRUE(input.ok()) << input.error();
    // The address is compared, not the value: the input refers to the live player, so it is valid
    // only as long as that actor stays where it is.
    EXPECT_EQ(&input->player, w.player());
    EXPECT_EQ(input->targets_dead, 1u);
    EXPECT_EQ(input->command, 12);
    EXPECT_TRUE(input->narration_finished);  // nothing plays
    // The player's idle clip is 30 frames long.
    ASSERT_EQ(w.player()->motion.clip, morvek_test::kAreaIdleClip);
    EXPECT_EQ(input->clip_length, 30);

    // A dead actor of another kind is no target; a clip the assets lack has
    // no length.
    w.agents[1].actor.state = actor::State::Dead;
    w.player()->motion.clip = 999;
    const auto other = w.training_input(s.assets);
    ASSERT_TRUE(other.ok());
    EXPECT_EQ(other->targets_dead, 1u);
    EXPECT_EQ(other->clip_length, 0);
    w.player()->motion.clip.reset();
    EXPECT_EQ(w.training_input(s.assets)->clip_length, 0);
}

TEST(Morvek2WorldTraining, TheNarrationFinishesAfterItsLengthInFrames) {
    struct Case {
        uint32_t start;
        uint32_t elapsed;
        bool finished;
    };
    const std::vector<Case> cases = {{5000, 0, false},
                                     {5000, kLongCueFrames - 1, false},
                                     {5000, kLongCueFrames, true},
                                     {5000, kLongCueFrames + 1000, true},
                                     // The display counter wraps during the cue.
                                     {0xFFFFFFF0u, kLongCueFrames - 1, false},
                                     {0xFFFFFFF0u, kLongCueFrames, true}};
    const SettingsWorld fresh = training_world();
    for (const Case& c : cases) {
        SettingsWorld s = fresh;
        s.world.training->playing = tutorial::Playing{kLongCue, c.start};
        // The sum may pass the 32-bit end: 0xFFFFFFF0 + 150 is 134. Taking the start away again in
        // unsigned 32-bit arithmetic gives 150, so the elapsed time comes out right, where a wider
        // subtraction would turn negative.
        s.world.tick = c.start + c.elapsed;
        const auto input = s.world.training_input(s.assets);
        ASSERT_TRUE(input.ok()) << input.error();
        EXPECT_EQ(input->narration_finished, c.finished) << c.start << " + " << c.elapsed;
    }
}

// A save can name a cue that the loaded course lacks. That has to end in an error before the step
// changes the world.
TEST(Morvek2WorldTraining, ARestoredCueMissingFromTheCourseDataIsRefused) {
    SettingsWorld s = training_world();
    s.world.training->playing = tutorial::Playing{99, 0};
    const World before = s.world;
    const auto output = s.world.update_training(s.assets);
    ASSERT_FALSE(output.ok());
    EXPECT_EQ(output.error(), "Missing training narration");
    EXPECT_EQ(s.world, before);
}

TEST(Morvek2WorldTraining, TheStepsRequestsAreCarriedOutInOrder) {
    SettingsWorld s = training_world();
    World& w = s.world;
    w.tick = 4321;
    w.ai.global.perception.alert.remaining = 90;
    ASSERT_TRUE(w.apply_training(requests(std::nullopt, kLongCue, true, false), s.assets).ok());
    EXPECT_EQ(w.training->playing, (tutorial::Playing{kLongCue, 4321}));
    EXPECT_EQ(w.ai.global.perception.alert.remaining, 90);

    ASSERT_TRUE(w.apply_training(requests(std::nullopt, std::nullopt, false, true), s.assets).ok());
    EXPECT_EQ(w.ai.global.perception.alert.remaining, 0);

    // A course that cannot be entered stops the rest.
    w.ai.global.perception.alert.remaining = 90;
    // Course 3 rebuilds the dummy, whose body box hangs on joint 0; with no joints left, entering
    // it fails. The targets flag is set in the same request, so an alert still at 90 proves that
    // the error came back first.
    w.instances[kSettingsDummySlot].rig.joints.clear();
    const Status entered = w.apply_training(requests(3, std::nullopt, false, true), s.assets);
    ASSERT_FALSE(entered.ok());
    EXPECT_EQ(w.ai.global.perception.alert.remaining, 90);
}

// The pickups of the live item table, in table order.
std::vector<morvek2::items::pickup::Pickup> pickups(const World& w) {
    // New pickups are added behind the old ones, so the tests find them from the old count onward.
    std::vector<morvek2::items::pickup::Pickup> out;
    for (const auto& e : w.items.entries)
        if (const auto* p = std::get_if<morvek2::items::pickup::Pickup>(&e.state)) out.push_back(*p);
    return out;
}

TEST(Morvek2WorldTraining, ShurikenCourseTopsUpToThree) {
    const SettingsWorld fresh = training_world();
    const size_t before = pickups(fresh.world).size();
    for (const uint8_t held : {0, 1, 2, 3, 7}) {
        SettingsWorld s = fresh;
        s.world.player()->inventory.counts[4] = held;
        // A copy of the random state, drawn alongside: it predicts the positions and must end
        // equal to the world's own state.
        random::Random expected = s.world.random;
        ASSERT_TRUE(s.world.enter_training_course(2, s.assets).ok());
        const std::vector<morvek2::items::pickup::Pickup> placed = pickups(s.world);
        // One held asks for two pickups and four draws; 3 and 7 ask for none. The test of held
        // comes first because 3 - 7 turned into size_t would be a huge number.
        const size_t wanted = held >= 3 ? 0 : size_t(3 - held);
        ASSERT_EQ(placed.size(), before + wanted) << int(held);
        EXPECT_EQ(s.world.random.calls - fresh.world.random.calls, 2 * wanted) << int(held);
        for (size_t i = before; i < placed.size(); ++i) {
            // x from the first draw, z from the second.
            const int32_t x = expected.next() % 2000 - 41000;
            const int32_t z = expected.next() % 2000 - 9000;
            const morvek2::items::pickup::Pickup& p = placed[i];
            EXPECT_EQ(p.item, 4);
            EXPECT_EQ(p.flight.position, (V{x, -4000, z}));
            EXPECT_GE(x, -41000);
            EXPECT_LE(x, -39001);
            EXPECT_GE(z, -9000);
            EXPECT_LE(z, -7001);
            EXPECT_EQ(p.transform.rotation, math::Matrix{}.rotation);  // upright
        }
        EXPECT_EQ(s.world.random, expected);
    }
}

TEST(Morvek2WorldTraining, DummyCourseRevivesEveryDummy) {
    SettingsWorld s = training_world();
    World& w = s.world;
    // A finished corpse, moved, struck and carrying a resurrection leaf.
    actor::Actor& dummy = w.agents[kSettingsDummySlot].actor;
    // The values set from here on differ from what the revival must give, so a field left out of
    // it shows up below.
    ASSERT_TRUE(dummy.motion.select_clip(0x0B00, morvek_test::kAreaDeathClip, *s.assets.resources.clips).ok());
    dummy.health = 0;
    dummy.state = actor::State::Dead;
    dummy.motion.loops = -32768;
    dummy.hit = 3;
    dummy.target.reset();
    dummy.position = {9000, 500, 9000};
    dummy.dimensions = {100, 100};
    dummy.inventory.resurrections = 2;
    // Its body box went with its death.
    const size_t body_node = w.instances[kSettingsDummySlot].rig.joints[0];
    // Taken out so that entering has to create the box again; one still in place would hide an
    // entry that merely moves it.
    w.collision.remove(body_node);
    ASSERT_FALSE(w.collision.index(body_node));
    const World before = w;

    ASSERT_TRUE(w.enter_training_course(3, s.assets).ok());
    const auto& home = morvek_test::kSettingsDummyHome;
    EXPECT_EQ(dummy.health, dummy.max_health);
    EXPECT_GT(dummy.health, 0);
    EXPECT_EQ(dummy.position, (V{home[0], home[1] - 1000, home[2]}));
    EXPECT_EQ(dummy.motion.loops, 0);
    EXPECT_FALSE(dummy.hit);
    EXPECT_EQ(dummy.target, w.player_id);
    EXPECT_EQ(dummy.motion.action, 0);
    EXPECT_EQ(dummy.state, actor::State::Normal);
    EXPECT_EQ(dummy.dimensions, (std::array<int16_t, 2>{400, 1700}));
    EXPECT_EQ(dummy.inventory.resurrections, 0);
    ASSERT_TRUE(w.collision.index(body_node));
    const collision::Slot* body = w.collision.get(body_node);
    ASSERT_NE(body, nullptr);
    // The box holds half sizes: 400 / 2 = 200 across and 1700 / 2 = 850 in height.
    EXPECT_EQ(body->size, (Vector3<int16_t>{200, 850, 200}));
    EXPECT_EQ(body->owner, kSettingsDummySlot);
    EXPECT_EQ(body->flags, 0x2000);
    // Its pose went to the scene at the new place.
    EXPECT_EQ(w.scene.models[w.instances[kSettingsDummySlot].rig.root].local.translation, dummy.position);
    // The guards are left as they were.
    for (size_t slot = 0; slot < w.agents.size(); ++slot)
        if (slot != kSettingsDummySlot) {
            EXPECT_EQ(w.agents[slot], before.agents[slot]) << slot;
        }
}

TEST(Morvek2WorldTraining, OtherCoursesNeedNothing) {
    const SettingsWorld fresh = training_world();
    // An index with nothing to set up succeeds, and 99 is no exception: entering a course does not
    // refuse an unknown number.
    for (const size_t course : {0, 1, 4, 99}) {
        SettingsWorld s = fresh;
        ASSERT_TRUE(s.world.enter_training_course(course, s.assets).ok());
        EXPECT_EQ(s.world, fresh.world) << course;
    }
}

// --- A training run through save and restore -------------------------------------

// One frame of the driver: the player walks its path, enters course 2 at
// frame 100 and course 3 at frame 350, is hurt every 45 frames and asks for
// a bandage every 100; then the training step and the wound's frame.
Status training_frame(World& w, const assets::Assets& assets, uint32_t frame) {
    actor::Actor& hero = *w.player();
    // Seven frames bring 6 * 40 - 60 = 180 in x, so the player drifts on with steps back in
    // between, and its position differs from frame to frame.
    hero.position.x += frame % 7 == 0 ? -60 : 40;
    hero.position.z += 25;
    if (frame == 100) MORVEK_TRY(w.apply_training(requests(2, std::nullopt, false, false), assets));
    if (frame == 350) {
        // Without health the dummy gives course 3 something to restore; the narration asked for
        // along with it starts at this frame's tick.
        w.agents[kSettingsDummySlot].actor.health = 0;
        MORVEK_TRY(w.apply_training(requests(3, kLongCue, false, false), assets));
    }
    if (frame % 45 == 0) hero.bleeding->hit();
    if (frame % 100 == 50) hero.bleeding->requested = true;
    MORVEK_TRY(w.update_training(assets));
    w.bleeding_tick();
    // The tick moves last, so a cue requested in this frame and the update after it work with the
    // same value.
    w.tick += 1;
    return {};
}

SettingsWorld run_start() {
    SettingsWorld s = training_world();
    actor::Actor& hero = *s.world.player();
    hero.terrain.floor = 0;
    hero.terrain.height = 0;
    hero.health = 3000;
    hero.max_health = 3000;
    game::bleeding::Settings settings;
    settings.enabled = true;
    settings.chance = 60;
    settings.seconds = 3;
    settings.damage = 2;
    settings.bandages = 4;
    // training_frame reaches through hero.bleeding without a check, so the wound state must be set
    // up before the first frame.
    s.world.set_bleeding(settings);
    return s;
}

TEST(Morvek2WorldTraining, ARunReplaysThroughSaveAndRestore) {
    constexpr uint32_t kFrames = 600;
    constexpr uint32_t kSaveAt = 200;
    // The world is taken by value, so start and head stay usable for the next run. EXPECT is used
    // inside because a fatal ASSERT needs a function that returns void.
    const auto run = [&](uint32_t from, World w, const assets::Assets& assets) {
        for (uint32_t f = from; f < kFrames; ++f) {
            const Status status = training_frame(w, assets, f);
            EXPECT_TRUE(status.ok()) << f << ": " << status.error();
        }
        return w;
    };
    const SettingsWorld start = run_start();
    const World first = run(0, start.world, start.assets);
    const World second = run(0, start.world, start.assets);
    EXPECT_EQ(codec::encode(first), codec::encode(second));

    // Broken at frame 200 into a save state and continued from it.
    World head = start.world;
    for (uint32_t f = 0; f < kSaveAt; ++f) ASSERT_TRUE(training_frame(head, start.assets, f).ok());
    // Frame 200 lies between course 2 at 100 and course 3 at 350: the save has to carry the placed
    // pickups and the random state, while the dummy and the long cue still lie ahead. The assets
    // are not saved but handed over again.
    const World restored = codec::decode<World>(codec::encode(head)).value();
    const World resumed = run(kSaveAt, restored, start.assets);
    EXPECT_EQ(codec::encode(resumed), codec::encode(first));

    // The World's draws are course 2's six; the wound's are one per hit.
    EXPECT_EQ(first.random.calls - start.world.random.calls, 6u);
    // 600 / 45 is 13, and frame 0 counts as well: 14 hits, at 0, 45 and so on up to 585.
    EXPECT_EQ(first.player()->bleeding->random.calls, uint64_t(kFrames / 45 + 1));
    EXPECT_EQ(first.items.entries.size(), start.world.items.entries.size() + 3);
    EXPECT_NE(first.player()->health, 3000);
    EXPECT_LT(first.player()->bleeding->bandages, 4);
}

}  // namespace
}  // namespace morvek_core::morvek2::world
