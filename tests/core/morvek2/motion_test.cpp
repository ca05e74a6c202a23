/*
 * Checks how a Motion picks a clip, blends into it, plays it and writes its pose to a scene.
 * Selecting sets the frame to minus the blend length and fills the tracks, the root first and then
 * one per joint; each advance then poses the joints and moves the frame on, and publish copies the
 * result to the scene's nodes. Synthetic clips with simple keys make the expected angles easy to
 * work out by hand. The second half runs a player that samples through a TrackMemo beside one that
 * does not, and requires both to stay equal, failures included. The memo must be given the clip
 * map and math through use before it can answer.
 */
#include "core/morvek2/motion.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "assets/wrap.h"
#include "core/morvek2/actor.h"
#include "tests/support/clip_builder.h"
#include "tests/support/math_tables.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::motion {
namespace {

using morvek_assets::morvek2::motions::Clip;
using morvek_test::key;
using morvek_test::kHumanoid;
using morvek_test::kIdle;
using morvek_test::kHumanoidJoints;
using Rotation = math::Vector3<int16_t>;
using Translation = math::Vector3<int32_t>;

const Basis& basis() { return morvek_test::synthetic_motion_basis(); }

// Bundles a Motion with the resources it reads. The clips sit behind a pointer to const, so a test
// that wants to change one copies the map and passes the copy on.
struct Player {
    actor::Resources resources = morvek_test::morvek2_resources();
    Motion motion = Motion::create(morvek_test::humanoid_parts()).value();

    const Clips& clips() const { return *resources.clips; }
    // A failed ASSERT leaves only this helper, not the test that called it, so the test carries on
    // with the old selection.
    void select(int16_t action) {
        auto chosen = motion.select(action, kHumanoid, resources.registry, clips());
        ASSERT_TRUE(chosen.ok()) << chosen.error();
        ASSERT_TRUE(chosen->has_value());
    }
    // ASSERT needs a function returning void, so this uses EXPECT and returns -100 on failure, a
    // value that no test here expects as a frame.
    int16_t advance() {
        auto frame = motion.advance(clips(), basis(), true);
        EXPECT_TRUE(frame.ok()) << frame.error();
        return frame.ok() ? *frame : int16_t(-100);
    }
};

TEST(Morvek2Motion, StartsWithNothingSelected) {
    const Motion motion = Motion::create(morvek_test::humanoid_parts()).value();
    EXPECT_EQ(motion.action, -1);
    EXPECT_EQ(motion.clip, std::nullopt);
    EXPECT_EQ(motion.frame, 0);
    EXPECT_EQ(motion.loops, 0);
    EXPECT_EQ(motion.mask, 0xFFFFFFFFu);
    EXPECT_TRUE(motion.tracks.empty());
    EXPECT_EQ(motion.pose.rotations.size(), kHumanoidJoints);
    // The single part names parent 5, which does not exist, so create refuses it.
    EXPECT_EQ(Motion::create(std::vector{morvek_test::part(0, 5, {})}).error(), "Missing model parent");
}

TEST(Morvek2Motion, BlendsOverTwelveFramesOntoTheFirstKeys) {
    Player p;
    // The clip blends over 12 frames, so the frame starts at -12 and reaches 0 when the blend is
    // done. Track 0 is the root, and joint j has track j + 1.
    p.select(morvek_test::kBlend);
    EXPECT_EQ(p.motion.frame, -12);
    EXPECT_EQ(p.motion.tracks.size(), kHumanoidJoints + 1);

    EXPECT_EQ(p.advance(), -11);
    // A twelfth of the way: 1200 / 12, -600 / 12, 36 / 12.
    EXPECT_EQ(p.motion.pose.rotations[4], (Rotation{100, -50, 3}));
    // Ten more updates bring the frame to -1, and the twelfth must land exactly on the first keys.
    for (int update = 2; update < 12; ++update) p.advance();
    EXPECT_EQ(p.advance(), 0);
    for (const auto& r : p.motion.pose.rotations) EXPECT_EQ(r, (Rotation{1200, -600, 36}));
    // The root key (120, 4096, 240), its y scaled by the root height -60.
    EXPECT_EQ(p.motion.pose.translations[0], (Translation{120, -60, 240}));
    // An advance samples the frame it starts on and returns the next one, so this pose is still
    // that of frame 0.
    EXPECT_EQ(p.advance(), 1);
    EXPECT_EQ(p.motion.pose.rotations[14], (Rotation{1200, -600, 36}));
}

TEST(Morvek2Motion, BlendStepsTruncateTowardZero) {
    Player p;
    // The starting angles are set before selecting, because the blend runs from whatever the pose
    // holds. They are small enough for selection to leave them as they are.
    p.motion.pose.rotations[0] = {7, -7, 0};
    p.motion.pose.translations[0] = {0, 0, 5};
    p.select(morvek_test::kBlend);
    p.advance();
    // (1200 - 7) / 12 = 99, (-600 + 7) / 12 = -49, 36 / 12; root z (240 - 5) / 12 = 19.
    EXPECT_EQ(p.motion.pose.rotations[0], (Rotation{7 + 99, -7 - 49, 3}));
    EXPECT_EQ(p.motion.pose.translations[0].z, 5 + 19);
}

TEST(Morvek2Motion, ThirtyFrameClipWrapsAndCountsLoops) {
    Player p;
    p.select(morvek_test::kWalk);
    EXPECT_EQ(p.motion.frame, -4);
    // The 4 blend updates and 30 more take the frame from -4 to 30. Frame 30 belongs to the clip,
    // so the wrap comes one update later.
    for (int update = 0; update < 4 + 30; ++update) p.advance();
    EXPECT_EQ(p.motion.frame, 30);
    EXPECT_EQ(p.motion.loops, 0);
    EXPECT_EQ(p.advance(), 0);
    EXPECT_EQ(p.motion.loops, 1);
    // A pass has 31 updates, for frames 0 to 30, so 31 more bring the second wrap.
    for (int update = 0; update < 31; ++update) p.advance();
    EXPECT_EQ(p.motion.loops, 2);
}

TEST(Morvek2Motion, StillClipIsShownOnceThenStops) {
    Player p;
    p.select(morvek_test::kStill);
    EXPECT_EQ(p.advance(), 0);
    // A loop count of -1 marks a still clip that has been shown.
    EXPECT_EQ(p.motion.loops, -1);
    EXPECT_EQ(p.motion.pose.rotations[9], (Rotation{100, 200, 300}));
    EXPECT_EQ(p.motion.pose.translations[0], (Translation{10, -60, 20}));
    const Motion shown = p.motion;
    // Once the clip is shown, advance returns -1 and must change nothing in the motion, the pose
    // included.
    EXPECT_EQ(p.advance(), -1);
    EXPECT_EQ(p.motion, shown);
    // A still clip is shown only once its blend is over.
    Player blended;
    // The blend is changed in a copy of the map, which must then be passed to both select_clip and
    // advance.
    Clip still = blended.clips().at(morvek_test::kStillClip);
    still.blend = 2;
    auto clips = blended.clips();
    clips[still.id] = still;
    ASSERT_TRUE(blended.motion.select_clip(morvek_test::kStill, still.id, clips).ok());
    EXPECT_EQ(*blended.motion.advance(clips, basis(), true), -1);
    // The second blend step reaches frame 0 with loops still 0. It takes a third advance to show
    // the clip itself and set loops to -1.
    EXPECT_EQ(*blended.motion.advance(clips, basis(), true), 0);
    EXPECT_EQ(blended.motion.loops, 0);
    EXPECT_EQ(*blended.motion.advance(clips, basis(), true), 0);
    EXPECT_EQ(blended.motion.loops, -1);
}

TEST(Morvek2Motion, RootOffsetClearedWithoutMaskBit31) {
    Player p;
    p.select(morvek_test::kWalk);
    // The bit is cleared after selecting. It affects the root's x and z; the height of -60 stays
    // either way.
    p.motion.mask &= ~kKeepRootOffset;
    for (int update = 0; update < 4; ++update) p.advance();
    // Forty updates go past the end of the 30-frame clip, so the offset must stay cleared across
    // the wrap too.
    for (int update = 0; update < 40; ++update) {
        p.advance();
        EXPECT_EQ(p.motion.pose.translations[0], (Translation{0, -60, 0})) << update;
    }
    // With the bit, the walk's root moves along its keys: (300, 600) at frame 30.
    Player kept;
    kept.select(morvek_test::kWalk);
    // After the 4 blend updates, 31 more sample frames 0 to 30. The last one poses frame 30 while
    // the frame itself wraps to 0, which is why the final key is visible here.
    for (int update = 0; update < 4 + 31; ++update) kept.advance();
    EXPECT_EQ(kept.motion.pose.translations[0], (Translation{300, -60, 600}));
}

TEST(Morvek2Motion, FewerJointTracksLeaveTheOtherJoints) {
    Player p;
    auto clips = p.clips();
    Clip arm = clips.at(morvek_test::kStillClip);
    // A number of its own keeps the shortened clip apart from the still clip it is copied from.
    arm.id = 300;
    arm.joints.resize(5);
    clips[arm.id] = arm;
    p.motion.pose.rotations[5] = {3000, 0, 0};  // out of range, but not animated: left alone
    p.motion.pose.rotations[10] = {7, 8, 9};
    ASSERT_TRUE(p.motion.select_clip(0x0200, arm.id, clips).ok());
    // Five joints and the root make six tracks. The last one, at index 5, belongs to joint 4.
    EXPECT_EQ(p.motion.tracks.size(), 6u);
    EXPECT_EQ(p.motion.tracks[5], (Track{300, 4}));
    ASSERT_TRUE(p.motion.advance(clips, basis(), true).ok());
    EXPECT_EQ(p.motion.pose.rotations[4], (Rotation{100, 200, 300}));
    EXPECT_EQ(p.motion.pose.rotations[5], (Rotation{3000, 0, 0}));
    EXPECT_EQ(p.motion.pose.rotations[10], (Rotation{7, 8, 9}));
}

TEST(Morvek2Motion, MaskedJointsKeepTheirRotation) {
    Player p;
    p.select(morvek_test::kStill);
    // Bit j stands for joint j, and bit 0 also covers the root track. With it clear the
    // translation keeps its rest value and does not take the clip's (10, -60, 20).
    p.motion.mask = kKeepRootOffset | 0b110;  // joints 1 and 2; bit 0 clear: no root track either
    p.advance();
    EXPECT_EQ(p.motion.pose.rotations[0], (Rotation{}));
    EXPECT_EQ(p.motion.pose.rotations[1], (Rotation{100, 200, 300}));
    EXPECT_EQ(p.motion.pose.rotations[2], (Rotation{100, 200, 300}));
    EXPECT_EQ(p.motion.pose.rotations[3], (Rotation{}));
    EXPECT_EQ(p.motion.pose.translations[0], (Translation{8, -60, 4}));
}

// A whole turn is 4096. For 10000, taking off one turn leaves 5904, and the remainder is 1808. For
// 32767 the steps give 28671 and then 4095, so a far value can still end up to almost a turn away
// from zero.
TEST(Morvek2Motion, SelectionBringsAnimatedAnglesWithinHalfATurn) {
    struct Case {
        int16_t angle;
        int16_t corrected;
    };
    // Past ±2048 a turn comes off towards zero, then the signed remainder of a turn.
    const Case cases[] = {{3000, -1096}, {-5000, -904}, {2048, 2048},   {-2048, -2048}, {2049, -2047},
                          {5096, 1000},  {10000, 1808}, {-10000, -1808}, {32767, 4095}, {-32768, 0}};
    Player p;
    // Each case gets a joint of its own, so one selection corrects them all. No advance follows,
    // which shows that the correction belongs to select.
    for (size_t i = 0; i < std::size(cases); ++i)
        p.motion.pose.rotations[i] = {cases[i].angle, cases[i].angle, cases[i].angle};
    p.select(morvek_test::kWalk);
    EXPECT_EQ(p.motion.mask & kKeepRootOffset, kKeepRootOffset);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(p.motion.pose.rotations[i], (Rotation{cases[i].corrected, cases[i].corrected, cases[i].corrected}))
            << cases[i].angle;
}

TEST(Morvek2Motion, SelectFindsOwnThenSharedClipsAndLeavesMissesAlone) {
    Player p;
    p.select(morvek_test::kWalk);
    p.advance();
    const Motion walking = p.motion;
    // Finding no clip is not an error: select succeeds with an empty result, and the motion that
    // was playing stays exactly as it was.
    const auto none = [&](int16_t action, int16_t kind) {
        auto chosen = p.motion.select(action, kind, p.resources.registry, p.clips());
        ASSERT_TRUE(chosen.ok()) << chosen.error();
        EXPECT_EQ(*chosen, std::nullopt);
        EXPECT_EQ(p.motion, walking);
    };
    none(0x0444, kHumanoid);  // no such action
    none(kIdle, 77);          // no such definition
    // The dog has no list of its own: the shared one answers.
    auto shared = p.motion.select(morvek_test::kIdle, morvek_test::kDog, p.resources.registry, p.clips());
    // The returned number is that of the clip chosen, so it tells the shared idle apart from an
    // own one.
    EXPECT_EQ(*shared, std::optional<int16_t>(morvek_test::kSharedIdleClip));
    // -1 restarts what plays, as action -1.
    p.select(morvek_test::kWalk);
    p.advance();
    p.advance();
    // The clip that is playing starts over with its blend, so the frame goes back to -4, while the
    // action is recorded as -1 rather than the walk's.
    auto restarted = p.motion.select(-1, kHumanoid, p.resources.registry, p.clips());
    EXPECT_EQ(*restarted, std::optional<int16_t>(morvek_test::kWalkClip));
    EXPECT_EQ(p.motion.action, -1);
    EXPECT_EQ(p.motion.frame, -4);
    // With nothing playing there is nothing to restart, and the result is empty.
    Motion fresh = Motion::create(morvek_test::humanoid_parts()).value();
    EXPECT_EQ(*fresh.select(-1, kHumanoid, p.resources.registry, p.clips()), std::nullopt);
    EXPECT_EQ(fresh.action, -1);
}

TEST(Morvek2Motion, OverlayLaysTheClipOverMaskedJoints) {
    Player p;
    p.select(morvek_test::kWalk);
    for (int update = 0; update < 6; ++update) p.advance();
    const Motion before = p.motion;
    // Starts from the same saved motion on every call, so the masks tried one after another do not
    // add up. Clip, action, frame and loops must stay those of the walk, since an overlay replaces
    // tracks alone.
    const auto overlay = [&](uint32_t mask) {
        p.motion = before;
        auto laid = p.motion.overlay(morvek_test::kStill, mask, kHumanoid, p.resources.registry, p.clips());
        EXPECT_TRUE(laid.ok()) << laid.error();
        EXPECT_EQ(*laid, (std::pair<bool, int16_t>(true, morvek_test::kStillClip)));
        EXPECT_EQ(p.motion.clip, before.clip);
        EXPECT_EQ(p.motion.action, before.action);
        EXPECT_EQ(p.motion.frame, before.frame);
        EXPECT_EQ(p.motion.loops, before.loops);
        std::vector<int16_t> clips;
        for (const auto& t : p.motion.tracks) clips.push_back(t.clip);
        return clips;
    };
    const int16_t walk = morvek_test::kWalkClip, still = morvek_test::kStillClip;
    // One entry per track, the root first. Mask 0 leaves every position on the walk except the
    // last.
    std::vector<int16_t> expected(kHumanoidJoints + 1, walk);
    expected.back() = still;  // the last position always takes the overlay
    EXPECT_EQ(overlay(0), expected);
    // Position j follows bit j - 1 (position 0 bit 0).
    expected[0] = expected[1] = still;
    // Mask 0b1001 has bits 0 and 3 set. Bit 0 decides positions 0 and 1, and bit 3 decides
    // position 4.
    expected[4] = still;
    EXPECT_EQ(overlay(0b1001), expected);

    // No clip for the action: nothing applied, nothing changed.
    p.motion = before;
    // A miss gives false with clip 0 and is not reported as an error.
    auto missing = p.motion.overlay(0x0444, 0xFFFF, kHumanoid, p.resources.registry, p.clips());
    EXPECT_EQ(*missing, (std::pair<bool, int16_t>(false, 0)));
    EXPECT_EQ(p.motion, before);
}

TEST(Morvek2Motion, OverlayKeepsOverlayTracksWhereNothingWasSaved) {
    Player p;  // nothing playing: no saved tracks
    // Mask 0 would normally bring back the earlier tracks, but there are none to bring back, so
    // the still clip stays in every position. It does not become the playing clip: clip and action
    // keep their unselected values.
    auto laid = p.motion.overlay(morvek_test::kStill, 0, kHumanoid, p.resources.registry, p.clips());
    EXPECT_EQ(*laid, (std::pair<bool, int16_t>(true, morvek_test::kStillClip)));
    for (const auto& t : p.motion.tracks) EXPECT_EQ(t.clip, morvek_test::kStillClip);
    EXPECT_EQ(p.motion.clip, std::nullopt);
    EXPECT_EQ(p.motion.action, -1);
}

TEST(Morvek2Motion, FailuresAreMessages) {
    struct Case {
        const char* name;
        // Runs after the walk is selected and before advance, so the frame is -4. A case that
        // wants the sampler rather than the blend must set the frame to 0 or later.
        std::function<void(Motion&, Clips&)> setup;
        const char* message;
    };
    // Returns a reference into the map it is given, so a change made through it is what advance
    // then reads.
    const auto keys = [](Clips& clips, int16_t id) -> Clip& { return clips.at(id); };
    const Case cases[] = {
        {"nothing selected", [](Motion& m, Clips&) { m = Motion::create(morvek_test::humanoid_parts()).value(); },
         "Morvek 2 motion not selected"},
        {"clip gone from the map", [](Motion&, Clips& c) { c.erase(morvek_test::kWalkClip); },
         "Missing Morvek 2 motion"},
        {"no root track", [](Motion& m, Clips&) { m.tracks.clear(); }, "Missing Morvek 2 root track"},
        {"track of another clip gone", [](Motion& m, Clips&) { m.tracks[3].clip = 999; }, "Missing Morvek 2 motion"},
        {"joint past the clip's tracks", [&](Motion&, Clips& c) { keys(c, morvek_test::kWalkClip).joints.resize(3); },
         "Missing Morvek 2 joint track"},
        {"empty track while blending", [&](Motion&, Clips& c) { keys(c, morvek_test::kWalkClip).joints[2].clear(); },
         "Empty Morvek 2 track"},
        {"sampler: frame before the first key",
         [&](Motion& m, Clips& c) {
             // Frame 0 lies before the first root key at 5, so the sampler has nothing to start
             // from.
             m.frame = 0;
             keys(c, morvek_test::kWalkClip).root = {key(5, 0, 0, 0), key(30, 0, 0, 0)};
         },
         "Animation time outside clip"},
        {"sampler: empty track",
         [&](Motion& m, Clips& c) {
             // The same empty joint track as in the blending case, met by the sampler this time
             // and reported with a different message.
             m.frame = 3;
             keys(c, morvek_test::kWalkClip).joints[0].clear();
         },
         "Empty animation track"},
        {"sampler: frame past the last key",
         [&](Motion& m, Clips& c) {
             // The joint's keys end at frame 10, so at frame 20 no pair of keys encloses the time.
             m.frame = 20;
             keys(c, morvek_test::kWalkClip).joints[1] = {key(0, 0, 0, 0), key(10, 0, 256, 0)};
         },
         "Animation interval missing"},
    };
    for (const auto& c : cases) {
        Player p;
        p.select(morvek_test::kWalk);
        // The changes go into a copy made for this case, so they do not reach the next one.
        Clips clips = p.clips();
        c.setup(p.motion, clips);
        EXPECT_EQ(p.motion.advance(clips, basis(), true).error(), c.message) << c.name;
    }
    Player p;
    // A failed select_clip must leave the motion equal to a newly created one.
    EXPECT_EQ(p.motion.select_clip(kIdle, 123, p.clips()).error(), "Missing Morvek 2 motion 123");
    EXPECT_EQ(p.motion, Motion::create(morvek_test::humanoid_parts()).value());
    // Without posing, only the clip and the frame count.
    p.select(morvek_test::kWalk);
    // With posing off, advance does not look at the tracks, so having none is no failure and the
    // frame still moves from -4 to -3.
    p.motion.tracks.clear();
    EXPECT_EQ(*p.motion.advance(p.clips(), basis(), false), -3);
}

TEST(Morvek2Motion, PublishWritesRootAndAnimatedJoints) {
    Player p;
    scene::Scene scene;
    const auto& m = morvek_test::synthetic_math();
    // bind adds the parts to the scene and returns their node indices, which publish expects in
    // part order.
    const std::vector<size_t> nodes = p.motion.pose.bind(scene, 0, m);
    p.select(morvek_test::kStill);
    p.advance();
    // Four tracks are the root and joints 0 to 2. Joint 5 is then given a rotation that must not
    // reach the scene, since no track animates it.
    p.motion.tracks.resize(4);  // joints 0 to 2 animated
    p.motion.pose.rotations[5] = {0, 1024, 0};
    ASSERT_TRUE(p.motion.publish(scene, nodes, nodes.size(), m).ok());
    EXPECT_EQ(scene.models[nodes[0]].local.translation, (Translation{10, -60, 20}));
    EXPECT_EQ(scene.models[nodes[0]].tick, 0u);
    EXPECT_EQ(scene.models[nodes[2]].local.rotation, m.rotate_yxz({100, 200, 300}));
    EXPECT_EQ(scene.models[nodes[5]].local.rotation, math::kIdentityRotation);
    // Node 99 does not exist. With a count of 1 it is looked up and refused; with a count of 0 the
    // list is not read, and publish succeeds.
    EXPECT_EQ(p.motion.publish(scene, std::vector<size_t>{99}, 1, m).error(), "Missing coordinate");
    EXPECT_TRUE(p.motion.publish(scene, std::vector<size_t>{99}, 0, m).ok());
}

// Every step of `script` taken by a player sampling through the memo and one
// sampling itself; the two must stay equal at every frame.
struct Twins {
    // The node lists below are filled from the players and scenes while the object is being built,
    // so those members have to be declared first.
    Player plain;
    Player memoed;
    TrackMemo memo;
    scene::Scene plain_scene;
    scene::Scene memo_scene;
    std::vector<size_t> plain_nodes = plain.motion.pose.bind(plain_scene, 0, plain.resources.math);
    std::vector<size_t> memo_nodes = memoed.motion.pose.bind(memo_scene, 0, memoed.resources.math);

    // The basis comes from the math's own tables, because the memo is tied to those and would not
    // answer for another.
    const Basis& tables_basis() const { return plain.resources.math.tables().motion_basis; }
    // Must be called again whenever the memoed player gets other clips or other math. Until then
    // the memo does not hold them.
    void use() { memo.use(memoed.resources.clips, memoed.resources.math); }
    void advance(const std::string& where) {
        auto a = plain.motion.advance(plain.clips(), tables_basis(), true);
        // Apart from the memo argument, both calls are given equal inputs, so any difference in
        // result comes from the memo.
        auto b = memoed.motion.advance(memoed.clips(), tables_basis(), true, &memo);
        ASSERT_EQ(a.ok(), b.ok()) << where;
        // When both fail, the messages must match, and there is no new pose to publish.
        if (!a.ok()) {
            EXPECT_EQ(a.error(), b.error()) << where;
            return;
        }
        EXPECT_EQ(*a, *b) << where;
        EXPECT_EQ(plain.motion, memoed.motion) << where;
        if (memoed.motion.clip) publish(where);
    }
    // Both poses published, the memoed one with the rotations the memo gave.
    void publish(const std::string& where) {
        const math::Math& math = plain.resources.math;
        ASSERT_TRUE(plain.motion.publish(plain_scene, plain_nodes, plain_nodes.size(), math).ok()) << where;
        // given(math) hands publish the rotations that the memo worked out with this math, so they
        // need not be computed again from the angles.
        ASSERT_TRUE(memoed.motion.publish(memo_scene, memo_nodes, memo_nodes.size(), math, memo.given(math)).ok())
            << where;
        for (size_t j = 0; j < plain_nodes.size(); ++j)
            ASSERT_EQ(plain_scene.models[plain_nodes[j]].local, memo_scene.models[memo_nodes[j]].local)
                << where << " part " << j;
    }
    // Changes must reach both players, or the comparison would fail for reasons that have nothing
    // to do with the memo.
    void both(const std::function<void(Player&)>& change) {
        change(plain);
        change(memoed);
    }
};

TEST(Morvek2Motion, RememberedSamplesEqualTheSamplerAcrossClipsFramesMasksAndOverlays) {
    struct Case {
        const char* name;
        // The cases run one after another on the same pair, so each starts from the pose, mask and
        // tracks the last one left. The order is part of the test.
        std::function<void(Player&)> change;
        int updates;
    };
    const auto select = [](int16_t action) { return [action](Player& p) { p.select(action); }; };
    // The walk's 70 updates are 4 of blending, two passes of 31 and 4 more, so the later passes
    // read cells that the first one filled.
    const Case cases[] = {
        {"walk: blend-in, two passes and a wrap", select(morvek_test::kWalk), 70},
        {"idle at rest", select(kIdle), 35},
        {"walk again, from its first frame", select(morvek_test::kWalk), 10},
        {"joints masked, the root offset dropped",
         [](Player& p) { p.motion.mask = 0b1011'0110; },
         40},
        {"every joint again", [](Player& p) { p.motion.mask = 0xFFFFFFFFu; }, 5},
        {"still clip over some joints",
         [](Player& p) {
             ASSERT_TRUE(p.motion.overlay(morvek_test::kStill, 0b1001, kHumanoid, p.resources.registry, p.clips()).ok());
         },
         40},
        {"blend clip, blending then playing", select(morvek_test::kBlend), 50},
        {"still clip, shown once", select(morvek_test::kStill), 3},
        {"the shared idle", [](Player& p) {
             auto chosen = p.motion.select(kIdle, morvek_test::kDog, p.resources.registry, p.clips());
             ASSERT_TRUE(chosen.ok());
         }, 40},
    };
    Twins t;
    t.use();
    for (const Case& c : cases) {
        t.both(c.change);
        for (int update = 0; update < c.updates; ++update) t.advance(std::string(c.name) + " " + std::to_string(update));
    }
    // Angles changed after sampling, as a head turned towards a target: the
    // rotation follows the angles, not the memo.
    t.both([](Player& p) { p.select(morvek_test::kWalk); });
    for (int update = 0; update < 10; ++update) t.advance("walking " + std::to_string(update));
    // Only the angle changes, without a new sample. If publish used the remembered rotation for
    // joint 2, the two scenes would differ.
    t.both([](Player& p) { p.motion.pose.rotations[2].y = int16_t(p.motion.pose.rotations[2].y + 300); });
    t.publish("head turned");
    // A second player a few frames behind shares the memo and reads what the
    // first one's frames left there.
    Twins late;
    // The twin's own memo is not used. The late player reads the first one's memo, and so must
    // also use the first one's clip map and basis.
    late.both(select(morvek_test::kWalk));
    for (int update = 0; update < 70; ++update) {
        auto a = late.plain.motion.advance(late.plain.clips(), late.tables_basis(), true);
        auto b = late.memoed.motion.advance(t.memoed.clips(), t.tables_basis(), true, &t.memo);
        ASSERT_TRUE(a.ok() && b.ok());
        EXPECT_EQ(late.plain.motion, late.memoed.motion) << update;
    }
}

// Joint overrides are added as the pose is written, wrapping as angles do,
// and a joint they turn takes its own rotation rather than its memo cell's;
// the motion keeps its angles.
TEST(Morvek2Motion, PublishedOverridesTurnTheirJointsOnly) {
    Twins t;
    t.use();
    t.both([](Player& p) { p.select(morvek_test::kWalk); });
    for (int update = 0; update < 20; ++update) t.advance("walking " + std::to_string(update));
    const math::Math& math = t.plain.resources.math;
    // Only three joints have overrides, and the others are left as they are. The zero entry must
    // change nothing, and the extreme values in the third make the sums leave 16 bits.
    const std::vector<Rotation> overrides = {{0, 0, 0}, {5, -7, 0}, {0, 32767, -32768}};
    // The expected pose is built by hand: the overrides are added to a copy's angles with
    // wrapping, and the copy is published without memo or overrides.
    Motion turned = t.plain.motion;
    for (size_t j = 0; j < overrides.size(); ++j) {
        Rotation& r = turned.pose.rotations[j];
        const Rotation& o = overrides[j];
        r = {morvek_assets::wrap::to_i16(r.x + o.x), morvek_assets::wrap::to_i16(r.y + o.y),
             morvek_assets::wrap::to_i16(r.z + o.z)};
    }
    const Motion before = t.memoed.motion;
    const auto same = [&](const char* where) {
        for (size_t j = 0; j < t.plain_nodes.size(); ++j)
            ASSERT_EQ(t.plain_scene.models[t.plain_nodes[j]].local, t.memo_scene.models[t.memo_nodes[j]].local)
                << where << " part " << j;
    };
    ASSERT_TRUE(turned.publish(t.plain_scene, t.plain_nodes, t.plain_nodes.size(), math).ok());
    ASSERT_TRUE(t.memoed.motion
                    .publish(t.memo_scene, t.memo_nodes, t.memo_nodes.size(), math, t.memo.given(math), overrides)
                    .ok());
    same("whole pose");
    // Guards against an empty comparison: joint 1 must really differ from its rotation without the
    // override.
    EXPECT_NE(t.memo_scene.models[t.memo_nodes[1]].local.rotation, math.rotate_yxz(t.memoed.motion.pose.rotations[1]));
    EXPECT_EQ(t.memoed.motion, before);
    // The head alone, again over a pose written plain.
    ASSERT_TRUE(t.plain.motion.publish(t.plain_scene, t.plain_nodes, t.plain_nodes.size(), math).ok());
    ASSERT_TRUE(t.memoed.motion.publish(t.memo_scene, t.memo_nodes, t.memo_nodes.size(), math).ok());
    // Mask bit 2 picks joint 2 alone, so the other parts must keep the plain pose written just
    // before.
    ASSERT_TRUE(turned.pose.publish(t.plain_scene, t.plain_nodes, math, 1u << 2, 3).ok());
    ASSERT_TRUE(t.memoed.motion.publish_joints(t.memo_scene, t.memo_nodes, 3, math, 1u << 2, overrides).ok());
    same("head alone");
    // The mask asks for joints 1 and 2, and joint 1's node is 99, which does not exist.
    EXPECT_EQ(t.memoed.motion.publish_joints(t.memo_scene, std::vector<size_t>{1, 99, 2}, 3, math, 0b110, overrides)
                  .error(),
              "Missing coordinate");
}

TEST(Morvek2Motion, RememberedSamplesFollowANewClipMapOrNewTables) {
    Twins t;
    t.use();
    t.both([](Player& p) { p.select(morvek_test::kWalk); });
    for (int update = 0; update < 40; ++update) t.advance("first map " + std::to_string(update));
    // The walk rewritten under its number: a new map, so the memo forgets.
    t.both([](Player& p) {
        Clips clips = p.clips();
        // Adding 333 to every y of joint 2 makes an old remembered sample visibly wrong.
        for (auto& k : clips.at(morvek_test::kWalkClip).joints[2]) k.value[1] = int16_t(k.value[1] + 333);
        p.resources.clips = std::make_shared<const Clips>(std::move(clips));
    });
    // The clip keeps its number, so the number alone could not tell the memo that its keys have
    // changed. Passing the new map to use is what clears it.
    t.use();
    for (int update = 0; update < 40; ++update) t.advance("second map " + std::to_string(update));
    // A map the memo does not hold is sampled as it is.
    const Clips copy = t.memoed.clips();
    ASSERT_FALSE(t.memo.holds(copy, t.tables_basis()));
    // Steps a separate plain player with the copy, since Twins::advance would use each player's
    // own map. It is written back afterwards so the pair stays level.
    Player plain = t.plain;
    for (int update = 0; update < 10; ++update) {
        auto a = plain.motion.advance(copy, t.tables_basis(), true);
        auto b = t.memoed.motion.advance(copy, t.tables_basis(), true, &t.memo);
        ASSERT_TRUE(a.ok() && b.ok());
        EXPECT_EQ(plain.motion, t.memoed.motion) << update;
    }
    t.plain = plain;
    // Other tables, with another basis: the memo forgets them too.
    morvek_assets::executable::MathTables tables = t.plain.resources.math.tables();
    // Changes the basis that samples are computed with, so cells kept from the old tables would
    // give wrong angles.
    for (auto& row : tables.motion_basis) row[2] = int16_t(row[2] / 2 + 100);
    const math::Math other = math::Math::create(std::move(tables)).value();
    // Both players get the same new math, but the memo still holds the old one until use is called
    // again.
    t.both([&](Player& p) { p.resources.math = other; });
    ASSERT_FALSE(t.memo.holds(t.memoed.clips(), t.tables_basis()));
    t.use();
    ASSERT_TRUE(t.memo.holds(t.memoed.clips(), t.tables_basis()));
    for (int update = 0; update < 40; ++update) t.advance("other tables " + std::to_string(update));
}

TEST(Morvek2Motion, RememberedSamplesFailAsTheSamplerDoesAndKeepNoFailure) {
    struct Case {
        const char* name;
        std::function<void(Clips&)> change;
        // Runs after the selection, for faults that lie in the motion's tracks rather than in the
        // clips.
        std::function<void(Motion&)> after_select;
        const char* message;
    };
    const auto none = [](Motion&) {};
    const Case cases[] = {
        {"a joint's keys end before the clip does",
         [](Clips& c) { c.at(morvek_test::kWalkClip).joints[1] = {key(0, 0, 0, 0), key(10, 0, 256, 0)}; }, none,
         "Animation interval missing"},
        {"a key back in time after the segment",
         [](Clips& c) {
             // The key times go 0, 10, 20 and then back to 5. The segment from 10 to 20 is
             // affected as well, since a spline also looks at the key after it.
             c.at(morvek_test::kWalkClip).root = {key(0, 0, 0, 0), key(10, 0, 0, 0), key(20, 1, 0, 0),
                                                  key(5, 0, 0, 0)};
         },
         none, "Invalid spline interval"},
        {"a track of a clip the map lacks", [](Clips&) {}, [](Motion& m) {
             m.frame = 0;  // past the blend-in, where the memo answers
             m.tracks[5].clip = 999;
         },
         "Missing Morvek 2 motion"},
        {"a track past its clip's joints", [](Clips&) {}, [](Motion& m) {
             // The walk has no joint 60, so the track points past the end of the clip's joints.
             m.frame = 0;
             m.tracks[5].joint = 60;
         },
         "Missing Morvek 2 joint track"},
    };
    for (const Case& c : cases) {
        Twins t;
        t.both([&](Player& p) {
            Clips clips = p.clips();
            // The clips are changed before the walk is selected, so the motion, the player's map
            // and the memo all work from the same changed map.
            c.change(clips);
            p.resources.clips = std::make_shared<const Clips>(std::move(clips));
            p.select(morvek_test::kWalk);
            c.after_select(p.motion);
        });
        t.use();
        // A failing frame stays where it is: the updates after it meet the
        // same failure again, from the memo too.
        bool failed = false;
        // 45 updates are enough to get through the 4 blend frames and a whole pass, so faults that
        // show up late in the clip are reached too.
        for (int update = 0; update < 45; ++update) {
            auto b = t.memoed.motion.advance(t.memoed.clips(), t.tables_basis(), true, &t.memo);
            auto a = t.plain.motion.advance(t.plain.clips(), t.tables_basis(), true);
            ASSERT_EQ(a.ok(), b.ok()) << c.name << " " << update;
            if (!a.ok()) {
                failed = true;
                EXPECT_EQ(b.error(), c.message) << c.name << " " << update;
                EXPECT_EQ(a.error(), b.error()) << c.name << " " << update;
            }
            // Compared after failures as well: the memo must leave the motion in the same state
            // that the plain sampler does.
            EXPECT_EQ(t.plain.motion, t.memoed.motion) << c.name << " " << update;
        }
        // Without this, a case whose fault is never reached would pass unnoticed.
        EXPECT_TRUE(failed) << c.name;
    }
}

// The in-place read answers only the cells already taken from the clip
// sampled last, each the very cell sample() gives; anything else is null,
// so the caller asks sample().
TEST(Morvek2Motion, AKnownCellIsTheSampledOneAndNothingElseIsKnown) {
    Twins t;
    t.use();
    TrackMemo& memo = t.memo;
    const Clips& clips = t.memoed.clips();
    const Basis& basis = t.tables_basis();
    // The clip's last frame is included, so a clip with this count has one more sampled frame than
    // the number says.
    const int16_t frames = clips.at(morvek_test::kWalkClip).frames;
    const size_t joints = clips.at(morvek_test::kWalkClip).joints.size();
    const Track root{morvek_test::kWalkClip, std::nullopt};
    const Track joint{morvek_test::kWalkClip, size_t(1)};
    EXPECT_EQ(memo.known(root, 0), nullptr) << "nothing sampled yet";
    // This one cell is all that has been taken when the cases run, so every other track and frame
    // must come back null.
    const TrackMemo::Cell* first = memo.sample(joint, 3, clips, basis).value();
    ASSERT_NE(first, nullptr);
    struct Case {
        const char* name;
        Track track;
        int16_t frame;
        bool known;
    };
    const Case cases[] = {
        {"the sampled cell", joint, 3, true},
        {"the next frame, not yet taken", joint, 4, false},
        {"the root at the same frame, not yet taken", root, 3, false},
        {"a frame before the clip", joint, -1, false},
        {"a frame past the clip's end", joint, int16_t(frames + 1), false},
        {"a track past the clip's joints", Track{morvek_test::kWalkClip, joints}, 3, false},
        {"another clip", Track{int16_t(morvek_test::kWalkClip + 1), size_t(1)}, 3, false},
    };
    for (const Case& c : cases) {
        const TrackMemo::Cell* known = memo.known(c.track, c.frame);
        EXPECT_EQ(known != nullptr, c.known) << c.name;
        if (known) {
            // The pointer itself is compared: known must give the stored cell, not an equal copy.
            EXPECT_EQ(known, first) << c.name;
        }
    }
    // Every cell of the clip, once taken, is known as the same cell.
    for (int16_t f = 0; f <= frames; ++f) {
        // Position 0 is the root and position j is joint j - 1, the same layout as a motion's
        // tracks.
        for (size_t j = 0; j <= joints; ++j) {
            const Track track{morvek_test::kWalkClip, j == 0 ? std::nullopt : std::optional<size_t>(j - 1)};
            const TrackMemo::Cell* sampled = memo.sample(track, f, clips, basis).value();
            EXPECT_EQ(memo.known(track, f), sampled) << f << " " << j;
        }
    }
    EXPECT_EQ(memo.known(joint, int16_t(frames + 1)), nullptr);
    // Past the end, sample succeeds with a null cell instead of failing, so a caller has to check
    // the pointer as well as the result.
    EXPECT_EQ(memo.sample(joint, int16_t(frames + 1), clips, basis).value(), nullptr);
    // Another clip sampled moves the in-place read to it.
    const Track other{morvek_test::kStillClip, std::nullopt};
    ASSERT_TRUE(memo.sample(other, 0, clips, basis).ok());
    // The walk's cells were all taken above, yet known no longer answers for them, as it looks at
    // the last sampled clip alone.
    EXPECT_EQ(memo.known(root, 3), nullptr);
    EXPECT_NE(memo.known(other, 0), nullptr);
}

TEST(Morvek2Motion, ACopiedOrAssignedTrackMemoStartsEmpty) {
    Twins t;
    t.use();
    t.both([](Player& p) { p.select(morvek_test::kWalk); });
    for (int update = 0; update < 10; ++update) t.advance(std::to_string(update));
    ASSERT_TRUE(t.memo.holds(t.memoed.clips(), t.tables_basis()));
    const TrackMemo copy = t.memo;
    TrackMemo assigned;
    // Given the same clips and math before the assignment, so the test shows that assigning also
    // drops what the target held.
    assigned.use(t.memoed.resources.clips, t.memoed.resources.math);
    assigned = t.memo;
    EXPECT_FALSE(copy.holds(t.memoed.clips(), t.tables_basis()));
    EXPECT_FALSE(assigned.holds(t.memoed.clips(), t.tables_basis()));
    // Memos compare equal whatever they hold, so a filled one and an empty copy do not make two
    // owners differ.
    EXPECT_EQ(copy, t.memo);
}

}  // namespace
}  // namespace morvek_core::morvek2::motion
