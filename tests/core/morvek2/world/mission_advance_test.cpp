/*
 * Checks how the outcome of a mission step acts on the world and what the world hands to the
 * mission in return. Flags for being spotted, for the ending and for the alarm go through
 * `apply_mission_flags`, which may give back a sound to play. `mission_input` collects the
 * player's and the tracked actors' state, and `advance_mission` runs a frame. Random draws are
 * counted along the way, because the alarm draws from the same generator as the rest of the world.
 */
#include <gtest/gtest.h>

#include "core/morvek2/world/activation.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/world.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::world {
namespace {

using morvek_test::ControlWorld;

constexpr size_t kGuardSlot = morvek_test::kControlGuardSlot;  // at (0, 0, -2000)

// The first seed from `from` whose first draw is (or is not) a multiple of three.
uint32_t seed_with_beat(bool beat, uint32_t from = 1) {
    // Has no upper limit and ends at the first seed that fits.
    for (uint32_t seed = from;; ++seed) {
        random::Random r(seed);
        if ((r.next() % 3 == 0) == beat) return seed;
    }
}

TEST(Morvek2MissionAdvance, TheSpotterTurnsToThePlayerAndTakesTheCamera) {
    ControlWorld w = ControlWorld::create();
    w.assets.camera_tables = morvek_test::camera_tables();
    World& world = w.world;
    // The player stands 1500 along x and the guard at z -2000, so the guard's line to the player
    // is (1500, 2000), the pair given to atan2 below.
    world.agents[0].actor.position = {1500, 0, 0};
    world.agents[kGuardSlot].actor.rotation.y = 3000;
    world.ai.last_spotter = kGuardSlot;
    world.camera.mode = camera::kModeHurt;
    // Far outside the 5000 allowed around the guard, so the checks on the eye can pass only if the
    // camera was really moved.
    world.camera.eye = {90000, -9000, 90000};
    const math::Math& math = w.tables().math;
    ASSERT_TRUE(world.apply_mission_flags({.spotted = true}, w.assets).ok());

    const int16_t toward = math.atan2(1500, 2000).value();
    // A turn has 4096 units; the mask makes angles equal that differ by whole turns.
    EXPECT_EQ((world.agents[kGuardSlot].actor.rotation.y - toward) & 4095, 0);
    EXPECT_EQ(world.controls.camera_actor, kGuardSlot);
    // The camera cut to the spotter before its frame: it looks from beside it.
    EXPECT_EQ(world.camera.mode, camera::kModeFollow);
    EXPECT_LT(std::abs(world.camera.eye.x), 5000);
    EXPECT_LT(std::abs(world.camera.eye.z + 2000), 5000);
    EXPECT_EQ(world.random.calls, 0u);

    // Without a spotter the flag changes nothing.
    ControlWorld quiet = ControlWorld::create();
    const World before = quiet.world;
    ASSERT_TRUE(quiet.world.apply_mission_flags({.spotted = true}, quiet.assets).ok());
    EXPECT_EQ(quiet.world, before);
}

TEST(Morvek2MissionAdvance, ASpotterPastTheActorsIsRefused) {
    ControlWorld w = ControlWorld::create();
    // The world has three actors, so slot 5 does not exist.
    w.world.ai.last_spotter = 5;
    const World before = w.world;
    // All three flags are set, yet the world must stay equal to its copy. The spotter therefore
    // has to be checked before the ending clears marks and before the alarm draws a number.
    const auto sound = w.world.apply_mission_flags({.spotted = true, .ended = true, .alarm = true}, w.assets);
    EXPECT_EQ(sound.error(), "Missing Morvek 2 last spotter");
    EXPECT_EQ(w.world, before);
}

TEST(Morvek2MissionAdvance, TheEndingClearsTheSuspiciousMarks) {
    ControlWorld w = ControlWorld::create();
    for (auto& agent : w.world.agents) {
        agent.actor.flags |= 0x10 | 0x2;
        agent.behavior.has_suspicious_program = true;
    }
    ASSERT_TRUE(w.world.apply_mission_flags({.ended = true}, w.assets).ok());
    // The mask 0x12 looks at both bits set above: 0x10 must go and 0x2 must survive, on every
    // actor. The suspicious program is cleared for slot 0 alone, and the guard keeps its own.
    for (const auto& agent : w.world.agents) EXPECT_EQ(agent.actor.flags & 0x12, 0x2u);
    EXPECT_FALSE(w.world.agents[0].behavior.has_suspicious_program);
    EXPECT_TRUE(w.world.agents[kGuardSlot].behavior.has_suspicious_program);
}

TEST(Morvek2MissionAdvance, TheAlarmSoundsOneBeatInThree) {
    struct Case {
        const char* name;
        bool beat;
        uint8_t voice;  // the rotating slot before
        uint8_t next;   // and after
    };
    // The voice slot rotates through 4 to 23. Slot 23 is used and followed by 4; a fresh 0 is
    // raised to 4 for this sound, which leaves 5 as the next. Without a beat the slot stays where
    // it was.
    const Case cases[] = {
        {"no beat", false, 9, 9},
        {"beat", true, 9, 10},
        {"last slot wraps", true, 23, 4},
        {"a fresh state starts at the first effect voice", true, 0, 5},
    };
    for (const Case& c : cases) {
        ControlWorld w = ControlWorld::create();
        World& world = w.world;
        const uint32_t seed = seed_with_beat(c.beat);
        world.random = random::Random(seed);
        world.audio.next_voice = c.voice;
        world.tick = 777;
        const auto sound = world.apply_mission_flags({.alarm = true}, w.assets);
        ASSERT_TRUE(sound.ok()) << c.name;
        EXPECT_EQ(world.audio.next_voice, c.next) << c.name;
        if (!c.beat) {
            EXPECT_FALSE(*sound) << c.name;
            // The draw that decides the beat is spent even when no sound follows.
            EXPECT_EQ(world.random.calls, 1u) << c.name;
            EXPECT_EQ(world.audio.last_ambient, 0) << c.name;
            continue;
        }
        // Replays the generator from the same seed: the first draw decides the beat, the second
        // leaves the drop in bits 16 and 17 of the seed. A drop of 0 to 3 gives a first sound
        // value of 36 down to 33.
        random::Random draws(seed);
        draws.next();
        draws.next();
        const uint8_t drop = uint8_t((draws.seed >> 16) & 3);
        ASSERT_TRUE(*sound) << c.name;
        const int16_t t = w.tables().math.tables().sin_cos[0][0];
        EXPECT_EQ(**sound, (audio::Sound{uint8_t(36 - drop), uint8_t(c.voice < 4 ? 4 : c.voice),
                                         uint8_t(127 + std::abs((t * 127) >> 12)), 127, 47}))
            << c.name;
        EXPECT_EQ(world.random.calls, 2u) << c.name;
        EXPECT_EQ(world.audio.last_ambient, 777) << c.name;
    }
}

TEST(Morvek2MissionAdvance, TrackedActorsGiveTheirVitals) {
    ControlWorld w = ControlWorld::create();
    World& world = w.world;
    world.agents[kGuardSlot].actor.health = 40;
    world.agents[kGuardSlot].actor.max_health = 90;
    // Entries are actor slots. One past the last actor gives an empty result in its own place, so
    // the others keep their index.
    world.mission.targets = {0, kGuardSlot, 9};
    world.agents[0].actor.motion.loops = activation::kCorpseMarker;
    world.agents[0].actor.state = actor::State::Hurt;
    world.statistics.killed = 4;
    world.ai.detections = 2;
    // The largest unsigned tick arrives as -1, because the mission's clock is signed.
    world.tick = 0xFFFFFFFFu;
    const auto input = world.mission_input();
    ASSERT_TRUE(input);
    const actor::Actor& hero = world.agents[0].actor;
    EXPECT_EQ(input->targets[0], (mission::Vitals{hero.health, hero.max_health}));
    EXPECT_EQ(input->targets[1], (mission::Vitals{40, 90}));
    EXPECT_EQ(input->targets[2], std::nullopt);  // slot 9 of three actors
    EXPECT_EQ(input->now, -1);
    EXPECT_EQ(input->death, activation::kCorpseMarker);
    EXPECT_EQ(input->state, uint8_t(actor::State::Hurt));
    EXPECT_EQ(input->killed, 4);
    EXPECT_EQ(input->detections, 2);
    EXPECT_EQ(input->position, hero.position);

    // Slot 3 is the first past the three actors. Without a player there is no input, and advancing
    // turns that into an error.
    world.player_id = 3;
    EXPECT_FALSE(world.mission_input());
    EXPECT_EQ(world.advance_mission(w.assets).error(), "Missing Morvek 2 player");
}

TEST(Morvek2MissionAdvance, APlayingMissionAdvancesWithoutDraws) {
    ControlWorld w = ControlWorld::create();
    for (int frame = 0; frame < 60; ++frame) {
        const auto sound = w.world.advance_mission(w.assets);
        ASSERT_TRUE(sound.ok()) << sound.error();
        EXPECT_FALSE(*sound);
        ++w.world.tick;
    }
    // A silent alarm beat would also return no sound, but it costs a draw; a count of 0 rules it
    // out.
    EXPECT_EQ(w.world.random.calls, 0u);
}

}  // namespace
}  // namespace morvek_core::morvek2::world
