/*
 * Pins how a Motion picks a clip, counts through it and writes its pose. The tests build a body
 * with fresh() and clips with ramp() or ClipBuilder, select a clip through change, change_clip or
 * select_clip, then call play or step, which works on the frame named by count and afterwards
 * moves count on. A negative count blends toward frame 0, and negative loops freeze the motion.
 * Selection has to come before play, and the clip list is passed again on each call because a
 * Motion holds only an index into it. The closing tests replay a fixed script and check the
 * encoded form.
 */
#include "core/motion/motion.h"

#include <gtest/gtest.h>

#include "assets/codec.h"
#include "tests/support/clip_builder.h"
#include "tests/support/math_tables.h"
#include "tests/support/motion_printers.h"

namespace morvek_core::motion {
namespace {

using morvek_assets::model::Part;
using morvek_test::ClipBuilder;
using morvek_test::key;
using morvek_test::part_chain;
using morvek_test::still;
using morvek_test::Track;
namespace codec = morvek_assets::codec;

using morvek_test::synthetic_motion_basis;

// A three-part body whose root stands 500 up (root_height -500).
std::vector<Part> body(size_t parts = 3) {
    auto p = part_chain(parts, {0, -100, 0});
    // Indexes the first part, so parts must be at least 1; the test that needs a body without
    // parts calls Motion::create({}) itself. The y set here becomes the pose's root_height.
    p[0].offset = {0, -500, 0};
    return p;
}

Motion fresh(size_t parts = 3) { return Motion::create(body(parts)).value(); }

// A clip turning every part from 0 to 1000 about y over `duration` frames,
// its root rising to 4096 (the model's full height) and moving 64 along x.
Clip ramp(int16_t id, int16_t duration, int8_t sweep = 0, size_t parts = 3) {
    // The sweep becomes the starting count on selection: 0 begins at frame 0, -3 blends for three
    // updates first, and 2 begins at frame 2. A duration of 0 would put both keys on frame 0, so
    // the one-frame test builds its clip from single keys.
    return ClipBuilder(id)
        .duration(duration)
        .sweep(sweep)
        .root({key(0, 0, 0, 0), key(duration, 64, 4096, 0)})
        .bones(parts, {key(0, 0, 0, 0), key(duration, 0, 1000, 0)})
        .build();
}

TEST(Motion, New) {
    const Motion motion = fresh();
    EXPECT_EQ(motion.action, -1);
    EXPECT_EQ(motion.clip, std::nullopt);
    EXPECT_EQ(motion.count, 0);
    EXPECT_EQ(motion.loops, 0);
    EXPECT_EQ(motion.mask, 0xFFFFFFFFu);
    EXPECT_EQ(motion.mode, 0);
    EXPECT_EQ(motion.pose, Pose::create(body()).value());
    EXPECT_EQ(motion.pose.root_height, -500);

    // Part 0 names parent 3, a number no part carries, so the error from linking the parts comes
    // out through Motion::create.
    auto broken = Motion::create(std::vector<Part>{morvek_test::part(0, 3, {})});
    ASSERT_FALSE(broken.ok());
    EXPECT_EQ(broken.error(), "Missing model parent");
}

TEST(Motion, NormalisesAngles) {
    // The result equals the input modulo 4096 but need not lie within 2048 of zero: 3000 becomes
    // 3000 - 4096 = -1096, while 7000 becomes 2904 and not -1192. Exactly 2048 and -2048 both stay
    // as they are.
    const std::pair<int16_t, int16_t> cases[] = {
        {3000, -1096}, {-3000, 1096}, {7000, 2904},   {32767, 4095}, {2049, -2047}, {-2049, 2047},
        {2048, 2048},  {-2048, -2048}, {0, 0},        {-32768, 0},   {-7000, -2904}, {4096, 0},
    };
    for (auto [in, want] : cases) EXPECT_EQ(normalize_angle(in), want) << in;

    // Selection normalises every part, masked or not.
    Motion motion = fresh();
    // A mask of 0 keeps sampling away from the parts, so using it here shows that selection does
    // not consult the mask: 3000 in part 0 still becomes -1096.
    motion.mask = 0;
    motion.pose.rotations = {{3000, -3000, 7000}, {32767, 2049, -2049}, {2048, -2048, 5}};
    ASSERT_TRUE(motion.select_clip(0, std::vector<Clip>{ramp(1, 10)}).ok());
    EXPECT_EQ(motion.pose.rotations,
              (std::vector<Vector3<int16_t>>{{-1096, 1096, 2904}, {4095, -2047, 2047}, {2048, -2048, 5}}));
}

TEST(Motion, Lookup) {
    // Ids and positions differ, since clip_index answers with a position: id 30 is found at 2. Id
    // 20 stands at 1 and again at 3 to show which one wins.
    const std::vector<Clip> clips = {ramp(10, 5), ramp(20, 5), ramp(30, 5), ramp(20, 5)};
    using R = MotionRegistration;
    struct Case {
        const char* name;
        std::vector<R> own, common;
        std::optional<size_t> want;
    };
    // Each registration pairs an action with a clip id. With own pairs {0x0501, 99} and {0x0501,
    // 10}, no clip has id 99, the second pair is passed over although clip 10 exists, and the
    // common list's id 30 gives index 2.
    const Case cases[] = {
        {"own list first", {{0x0501, 20}}, {{0x0501, 10}}, 1},
        {"common list", {{0x0200, 20}}, {{0x0501, 30}}, 2},
        {"own clip missing falls through", {{0x0501, 99}}, {{0x0501, 30}}, 2},
        {"only the first own pair counts", {{0x0501, 99}, {0x0501, 10}}, {{0x0501, 30}}, 2},
        {"only the first common pair counts", {}, {{0x0501, 99}, {0x0501, 10}}, std::nullopt},
        {"missing from both", {{0x0502, 10}}, {{0x0503, 10}}, std::nullopt},
        {"repeated clip id: the first", {{0x0501, 20}}, {}, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(Motion::clip_index(0x0501, c.own, c.common, clips), c.want) << c.name;
    const std::vector<R> both = {{0x0501, 10}};
    // Registrations alone are not enough: with no clips, id 10 matches nothing in either list.
    EXPECT_EQ(Motion::clip_index(0x0501, both, both, {}), std::nullopt);
}

TEST(Motion, Change) {
    // The sweeps -3 and 2 differ from 0 and from each other, so the count after a change tells
    // which clip was started.
    const std::vector<Clip> clips = {ramp(10, 5, -3), ramp(20, 8, 2)};
    const std::vector<MotionRegistration> own = {{0x0501, 10}};
    std::vector<MotionRegistration> common = {{0x0200, 20}};

    Motion motion = fresh();
    // A change resets count and loops but must leave mode alone, hence a value that a reset would
    // wipe out.
    motion.mode = 0x55;
    motion.loops = -2;  // a frozen motion is released by a change
    EXPECT_EQ(motion.change(0x0501, own, common, clips), ClipChange::Changed);
    EXPECT_EQ(motion.action, 0x0501);
    EXPECT_EQ(motion.clip, 0u);
    EXPECT_EQ(motion.count, -3);
    EXPECT_EQ(motion.loops, 0);
    EXPECT_EQ(motion.mode, 0x55);

    // The current action stays as it is, even where the lists now find
    // another clip.
    ASSERT_TRUE(motion.play(clips, synthetic_motion_basis(), true).ok());
    motion.loops = 4;
    const Motion before = motion;
    const std::vector<MotionRegistration> moved = {{0x0501, 20}};
    EXPECT_EQ(motion.change(0x0501, moved, common, clips), ClipChange::Unchanged);
    EXPECT_EQ(motion, before);
    EXPECT_EQ(motion.change(0x0777, own, common, clips), ClipChange::Missing);
    EXPECT_EQ(motion, before);

    EXPECT_EQ(motion.change(0x0200, own, common, clips), ClipChange::Changed);
    EXPECT_EQ(motion.clip, 1u);
    EXPECT_EQ(motion.count, 2);
    EXPECT_EQ(motion.loops, 0);

    // By index: the same rules, and select_clip keeps the action.
    EXPECT_EQ(motion.change_clip(0x0200, 0, clips).value(), ClipChange::Unchanged);
    EXPECT_EQ(motion.clip, 1u);
    EXPECT_EQ(motion.change_clip(0x0300, 0, clips).value(), ClipChange::Changed);
    EXPECT_EQ(motion.action, 0x0300);
    EXPECT_EQ(motion.clip, 0u);
    // select_clip swaps the clip under the current action, so afterwards the pair need not match
    // any registration. Count restarts at the new clip's sweep, 2.
    ASSERT_TRUE(motion.select_clip(1, clips).ok());
    EXPECT_EQ(motion.action, 0x0300);
    EXPECT_EQ(motion.clip, 1u);
    EXPECT_EQ(motion.count, 2);
}

TEST(Motion, StoredClipIndexPastTheList) {
    const std::vector<Clip> clips = {ramp(10, 5)};
    Motion motion = fresh();
    motion.clip = 1;  // restored over a mission with fewer clips
    const Motion before = motion;
    // Index 1 is one past a list of one clip. It must be caught with and without sampling, as both
    // ways need the clip's duration to know when count wraps.
    for (bool sampled : {false, true}) {
        auto played = motion.play(clips, synthetic_motion_basis(), sampled);
        ASSERT_FALSE(played.ok());
        EXPECT_EQ(played.error(), "Motion not selected");
    }
    // The index has to be checked before the action is written; otherwise the refused change would
    // leave 0x0100 behind and the comparison below would fail.
    EXPECT_EQ(motion.change_clip(0x0100, 1, clips).error(), "Motion not selected");
    EXPECT_EQ(motion.select_clip(5, clips).error(), "Motion not selected");
    EXPECT_EQ(motion, before);
}

TEST(Motion, PlayErrors) {
    Motion motion = fresh();
    EXPECT_EQ(motion.play({}, synthetic_motion_basis(), false).error(), "Motion not selected");

    // A frozen motion returns 0 before anything is checked.
    motion.loops = -1;
    EXPECT_EQ(motion.play({}, synthetic_motion_basis(), true).value(), 0);

    // A root track without part tracks stops sampling but not counting. The failed play leaves
    // count at 0, so the unsampled one after it returns 1.
    const std::vector<Clip> clips = {ClipBuilder(1).duration(5).root(still(5, 0, 0, 0)).build()};
    Motion no_tracks = fresh();
    ASSERT_TRUE(no_tracks.select_clip(0, clips).ok());
    EXPECT_EQ(no_tracks.play(clips, synthetic_motion_basis(), true).error(), "Selected motion has no model parts");
    // Unsampled it still runs.
    EXPECT_EQ(no_tracks.play(clips, synthetic_motion_basis(), false).value(), 1);

    // The same error from the other side: the clip has three part tracks, but the body has no
    // parts to turn.
    Motion no_parts = Motion::create({}).value();
    ASSERT_TRUE(no_parts.select_clip(0, std::vector<Clip>{ramp(1, 5)}).ok());
    EXPECT_EQ(no_parts.play(std::vector<Clip>{ramp(1, 5)}, synthetic_motion_basis(), true).error(),
              "Selected motion has no model parts");
}

TEST(Motion, CountsAndLoops) {
    for (bool sampled : {false, true}) {
        const std::vector<Clip> clips = {ramp(1, 10)};
        Motion motion = fresh();
        ASSERT_TRUE(motion.select_clip(0, clips).ok());
        std::vector<int16_t> got;
        for (int i = 0; i < 12; ++i) got.push_back(motion.play(clips, synthetic_motion_basis(), sampled).value());
        // play returns the count after the update. Count takes the values 0 to 10 inclusive, so
        // one pass of a clip of duration 10 needs eleven updates: the eleventh returns 0 and adds
        // a loop, the twelfth returns 1.
        EXPECT_EQ(got, (std::vector<int16_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 1})) << sampled;
        EXPECT_EQ(motion.loops, 1) << sampled;
    }
}

TEST(Motion, SamplesPartsAndRoot) {
    const std::vector<Clip> clips = {ramp(1, 10)};
    Motion motion = fresh();
    ASSERT_TRUE(motion.select_clip(0, clips).ok());
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(motion.step(clips, synthetic_motion_basis()).ok());
    // The fifth step sampled frame 4.
    const Value bone = sample(clips[0].bones[0], 4, 10, synthetic_motion_basis()).value();
    const Value root = sample(clips[0].root, 4, 10, synthetic_motion_basis()).value();
    for (size_t j = 0; j < 3; ++j) EXPECT_EQ(motion.pose.rotations[j], bone) << j;
    // The root's y is a share of root_height in units of 1/4096, so it is multiplied by -500 and
    // shifted down by 12, while x and z go in unscaled. Part 1 keeps its offset because part
    // tracks give rotations only.
    EXPECT_EQ(motion.pose.translations[0], (Vector3<int32_t>{root.x, (root.y * -500) >> 12, root.z}));
    EXPECT_EQ(motion.pose.translations[1], (Vector3<int32_t>{0, -100, 0}));
    // With a root y of 0 the scaled value would be 0 whatever the height, and the check above
    // would prove little.
    EXPECT_NE(root.y, 0);
}

TEST(Motion, RootHeightScaling) {
    struct Case {
        int16_t y, height;
        int32_t want;
    };
    // The shift rounds toward minus infinity: -1 * 100 = -100 becomes -1, where a division would
    // give 0, and 4095 * 3 = 12285 becomes 2. The last product is 2^30, which still fits 32 bits,
    // and its result 262144 needs more than 16.
    const Case cases[] = {
        {2048, -500, -250}, {4095, 3, 2}, {-1, 100, -1}, {4096, -32768, -32768}, {-32768, -32768, 262144},
    };
    for (const auto& c : cases) {
        const std::vector<Clip> clips = {
            ClipBuilder(1).duration(4).root(still(4, 9, c.y, -9)).bone(still(4, 0, 0, 0)).build()};
        Motion motion = fresh(1);
        // fresh(1) starts with -500; overwriting the field is enough, because the scaling reads
        // the pose and not the part offsets it was built from.
        motion.pose.root_height = c.height;
        ASSERT_TRUE(motion.select_clip(0, clips).ok());
        ASSERT_TRUE(motion.step(clips, synthetic_motion_basis()).ok());
        EXPECT_EQ(motion.pose.translations[0], (Vector3<int32_t>{9, c.want, -9})) << c.y << " " << c.height;
    }
}

TEST(Motion, BlendsIntoTheFirstFrame) {
    // Frame 0 holds 7 on every part; the root's frame 0 is twice the
    // model's height up, (64, -1000, 0).
    const std::vector<Clip> clips = {ClipBuilder(1)
                                         .duration(6)
                                         .sweep(-4)
                                         .root({key(0, 64, 8192, 0), key(6, 0, 0, 0)})
                                         .bones(3, {key(0, 7, 7, 7), key(6, 600, 600, 600)})
                                         .build()};
    // The sweep is held as an unsigned byte, so -4 reads back as 252. Selection has to take it as
    // signed to start count at -4.
    ASSERT_EQ(clips[0].sweep, 0xFC);
    Motion motion = fresh();
    motion.pose.rotations[1] = {1000, -1000, 7};
    ASSERT_TRUE(motion.select_clip(0, clips).ok());
    EXPECT_EQ(motion.count, -4);

    // Each update covers 1/d of what is left, truncated toward zero; the
    // last (d = 1) lands exactly.
    struct Step {
        Vector3<int16_t> part;
        Vector3<int32_t> root;
    };
    // Here d is the negated count before the update. Part 1's x goes 1000 - 993 / 4 = 752, 752 -
    // 745 / 3 = 504, 504 - 497 / 2 = 256, then 7. The root's y moves by 125 each time, from -500
    // to 8192 * -500 / 4096 = -1000. The part's z starts at its target of 7 and must not move.
    const Step steps[] = {
        {{752, -749, 7}, {16, -625, 0}},
        {{504, -497, 7}, {32, -750, 0}},
        {{256, -245, 7}, {48, -875, 0}},
        {{7, 7, 7}, {64, -1000, 0}},
    };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(motion.step(clips, synthetic_motion_basis()).value(), -3 + i) << i;
        EXPECT_EQ(motion.pose.rotations[1], steps[i].part) << i;
        EXPECT_EQ(motion.pose.translations[0], steps[i].root) << i;
    }
    // Frame 0 is then sampled once more, and play goes on from there.
    motion.pose.rotations[1] = {};
    EXPECT_EQ(motion.step(clips, synthetic_motion_basis()).value(), 1);
    EXPECT_EQ(motion.pose.rotations[1], (Vector3<int16_t>{7, 7, 7}));
    EXPECT_EQ(motion.step(clips, synthetic_motion_basis()).value(), 2);
    // Going from -1 to 0 at the end of the blend is not a wrap and must not count as a loop.
    EXPECT_EQ(motion.loops, 0);
}

TEST(Motion, OneFrameClips) {
    const std::vector<Clip> clips = {
        ClipBuilder(1).duration(0).root({key(0, 5, 0, 0)}).bones(3, {key(0, 11, 22, 33)}).build(), ramp(2, 4)};

    Motion motion = fresh();
    ASSERT_TRUE(motion.select_clip(0, clips).ok());
    // After one sample a clip of duration 0 has nothing more to show, so a sampled update sets
    // loops to -1 and later ones return 0 early.
    EXPECT_EQ(motion.step(clips, synthetic_motion_basis()).value(), 0);
    EXPECT_EQ(motion.loops, -1);
    EXPECT_EQ(motion.pose.rotations[2], (Vector3<int16_t>{11, 22, 33}));
    // Wiping the part makes further sampling visible: the frozen motion has to keep the zeros and
    // not bring back 11, 22, 33.
    motion.pose.rotations[2] = {};
    const Motion frozen = motion;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(motion.step(clips, synthetic_motion_basis()).value(), 0);
    EXPECT_EQ(motion, frozen);
    // Selecting a clip lifts the freeze, so the next update counts from 0 to 1 again.
    ASSERT_TRUE(motion.select_clip(1, clips).ok());
    EXPECT_EQ(motion.step(clips, synthetic_motion_basis()).value(), 1);

    // Unsampled, the same clip wraps every update.
    Motion loose = fresh();
    ASSERT_TRUE(loose.select_clip(0, clips).ok());
    for (int16_t i = 1; i <= 3; ++i) {
        EXPECT_EQ(loose.play(clips, synthetic_motion_basis(), false).value(), 0);
        // Count 0 is already the last frame, so loops grows by one per update and never turns to
        // -1 on this path.
        EXPECT_EQ(loose.loops, i);
    }
}

TEST(Motion, Masks) {
    // The forty part tracks also serve the bodies of three parts, where the tracks past the last
    // part go unused.
    const std::vector<Clip> clips = {ramp(1, 10, 0, 40)};
    struct Case {
        const char* name;
        size_t parts;
        uint32_t mask;
        std::vector<size_t> sampled;
        bool root;
    };
    // Part j follows bit j mod 32, so bit 0 governs parts 0 and 32, and bit 7 governs parts 7 and
    // 39. The root's translation follows bit 0, like part 0's rotation.
    const Case cases[] = {
        {"mask 0", 3, 0, {}, false},
        {"no bit 0", 3, 0x6u, {1, 2}, false},
        {"bit 0 only", 3, 0x1u, {0}, true},
        {"40 parts, bit 0", 40, 0x1u, {0, 32}, true},
        {"40 parts, bit 7", 40, 0x80u, {7, 39}, false},
    };
    for (const auto& c : cases) {
        Motion motion = fresh(c.parts);
        motion.mask = c.mask;
        const Pose rest = motion.pose;
        ASSERT_TRUE(motion.select_clip(0, clips).ok());
        ASSERT_TRUE(motion.step(clips, synthetic_motion_basis()).ok());
        // Two updates are needed: the ramp's frame 0 equals the rest rotation of zero, so only the
        // second, sampling frame 1, leaves a trace. Count reaches 2 even with mask 0, as the mask
        // limits writing and not time.
        ASSERT_EQ(motion.step(clips, synthetic_motion_basis()).value(), 2) << c.name;
        std::vector<size_t> sampled;
        for (size_t j = 0; j < c.parts; ++j)
            if (motion.pose.rotations[j] != rest.rotations[j]) sampled.push_back(j);
        EXPECT_EQ(sampled, c.sampled) << c.name;
        EXPECT_EQ(motion.pose.translations[0] != rest.translations[0], c.root) << c.name;
        EXPECT_EQ(motion.pose.translations[1], rest.translations[1]) << c.name;
    }
}

TEST(Motion, SamplingErrorKeepsWhatWasWritten) {
    // Part 2's track is broken: parts 0 and 1 and the root are written,
    // part 3 is not, and the counters stay.
    for (int16_t sweep : {int16_t(0), int16_t(-2)}) {
        const std::vector<Clip> clips = {ClipBuilder(1)
                                             .duration(8)
                                             .sweep(int8_t(sweep))
                                             .root({key(0, 30, 0, 0), key(8, 30, 0, 0)})
                                             .bones(2, {key(0, 100, 0, 0), key(8, 100, 0, 0)})
                                             .bone({})
                                             .bone({key(0, 100, 0, 0), key(8, 100, 0, 0)})
                                             .build()};
        Motion motion = fresh(4);
        ASSERT_TRUE(motion.select_clip(0, clips).ok());
        // Set after select_clip, which resets loops; the 3 then shows that the failed update left
        // it alone.
        motion.loops = 3;
        auto played = motion.step(clips, synthetic_motion_basis());
        ASSERT_FALSE(played.ok());
        EXPECT_EQ(played.error(), "Empty animation track");
        EXPECT_EQ(motion.count, sweep);
        EXPECT_EQ(motion.loops, 3);
        EXPECT_NE(motion.pose.translations[0].x, 0) << sweep;
        EXPECT_NE(motion.pose.rotations[0].x, 0) << sweep;
        EXPECT_NE(motion.pose.rotations[1].x, 0) << sweep;
        EXPECT_EQ(motion.pose.rotations[3].x, 0) << sweep;
    }
}

TEST(Motion, StepScalarUsesTheScalarSampler) {
    const Track wave = {key(0, 0, 0, 0), key(10, 1001, -999, 333), key(20, 7, 5, -3)};
    const std::vector<Clip> clips = {ClipBuilder(1).duration(20).root(wave).bone(wave).build()};
    Motion fast = fresh(1), scalar = fresh(1);
    ASSERT_TRUE(fast.select_clip(0, clips).ok());
    ASSERT_TRUE(scalar.select_clip(0, clips).ok());
    // The two samplers may agree on many frames. At least one difference is required, or the test
    // could not tell step_scalar from step.
    bool differed = false;
    // Count starts at 0, so update t samples frame t, and twenty-one updates cover both end
    // frames.
    for (int16_t t = 0; t <= 20; ++t) {
        ASSERT_TRUE(fast.step(clips, synthetic_motion_basis()).ok());
        ASSERT_TRUE(scalar.step_scalar(clips, synthetic_motion_basis()).ok());
        EXPECT_EQ(fast.pose.rotations[0], sample(wave, t, 20, synthetic_motion_basis()).value()) << t;
        EXPECT_EQ(scalar.pose.rotations[0], sample_scalar(wave, t, 20, synthetic_motion_basis()).value()) << t;
        differed = differed || fast.pose.rotations[0] != scalar.pose.rotations[0];
    }
    EXPECT_TRUE(differed);
}

// Changes, blends, wraps and freezes over three clips; the motion after
// every update.
std::vector<Motion> scripted(Motion motion, size_t from, size_t to) {
    const std::vector<Clip> clips = {ramp(1, 6, -3), ramp(2, 4), ramp(3, 3, 2)};
    const std::vector<MotionRegistration> own = {{0x0201, 1}, {0x0702, 3}};
    const std::vector<MotionRegistration> common = {{0x0100, 2}};
    std::vector<Motion> trace;
    // u is the absolute update number, so a run from 20 skips the changes at 0 and 9 and stays in
    // line with a full run.
    for (size_t u = from; u < to; ++u) {
        if (u == 0) {
            EXPECT_EQ(motion.change(0x0201, own, common, clips), ClipChange::Changed);
        }
        // Nine updates have taken count from -3 to 6. The new clip ends at frame 4, so updates 9
        // to 13 bring count to 1, 2, 3, 4, 0 and complete a loop.
        if (u == 9) {
            EXPECT_EQ(motion.change(0x0100, own, common, clips), ClipChange::Changed);
        }
        // Negative loops freeze updates 14 to 16; setting 0 afterwards lets the clip go on from
        // the count it held.
        if (u == 14) motion.loops = -1;
        if (u == 17) motion.loops = 0;
        // This clip starts at its sweep of 2 and ends at frame 3, so update 21 already wraps.
        if (u == 20) {
            EXPECT_EQ(motion.change(0x0702, own, common, clips), ClipChange::Changed);
        }
        if (u == 26) {
            EXPECT_EQ(motion.change(0x0201, own, common, clips), ClipChange::Changed);
        }
        // Every fifth update runs unsampled. EXPECT is used because a gtest ASSERT returns without
        // a value, which a function returning a vector cannot do.
        EXPECT_TRUE(motion.play(clips, morvek_test::synthetic_math_tables().motion_basis, u % 5 != 4).ok()) << u;
        trace.push_back(motion);
    }
    return trace;
}

TEST(Motion, DeterministicAndResumable) {
    // scripted takes the motion by value and builds its clips anew, so one run cannot pass state
    // to the next through them.
    const auto first = scripted(fresh(), 0, 40);
    EXPECT_EQ(scripted(fresh(), 0, 40), first);

    // Stored halfway and read back, it continues exactly.
    const auto head = scripted(fresh(), 0, 20);
    auto restored = codec::decode<Motion>(codec::encode(head.back()));
    ASSERT_TRUE(restored.ok()) << restored.error();
    EXPECT_EQ(*restored, head.back());
    auto tail = scripted(*restored, 20, 40);
    std::vector<Motion> joined = head;
    joined.insert(joined.end(), tail.begin(), tail.end());
    EXPECT_EQ(joined, first);
}

TEST(Motion, StoredForm) {
    Motion motion = fresh();
    // No action yet: the i16 -1, one zig-zag byte.
    EXPECT_EQ(codec::encode(motion).front(), 0x01);

    // The values test the edges of the record: negative counters, a clip index too large for one
    // byte, and an angle of 4095, which must come back without being normalised.
    motion.action = -2;
    motion.clip = 300;
    motion.count = -4;
    motion.loops = -1;
    motion.mask = 0x7FFF;
    motion.mode = 1;
    motion.pose.rotations[2] = {-2048, 2048, 4095};
    const auto bytes = codec::encode(motion);
    auto back = codec::decode<Motion>(bytes);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, motion);

    // Every cut of the record fails as a codec error.
    for (size_t n = 0; n < bytes.size(); ++n) {
        auto cut = codec::decode<Motion>(std::span<const uint8_t>(bytes.data(), n));
        ASSERT_FALSE(cut.ok()) << n;
        EXPECT_EQ(cut.error(), codec::ended_early().message) << n;
    }
    // A nested pose that breaks its invariants fails the motion.
    Motion broken = motion;
    // Parts 0 and 2 name each other and part 1 hangs from part 0. All three indexes lie inside the
    // pose, so only the cycle check can refuse it.
    broken.pose.parents[0] = 2;
    broken.pose.parents[2] = 0;
    broken.pose.parents[1] = 0;
    EXPECT_EQ(codec::decode<Motion>(codec::encode(broken)).error(), "Cyclic model hierarchy");
}

}  // namespace
}  // namespace morvek_core::motion
