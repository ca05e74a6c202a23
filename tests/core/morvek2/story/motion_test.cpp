/*
 * Checks keyframed motion, in which a root track moves a position and one track per joint sets a
 * rotation. Motion::update finds the interval around a frame through a stored cursor, then
 * evaluates it as a straight line or as a tangent curve weighted by story_basis. Root keys hold
 * displacements, and previous records how much of the current one is already in the position;
 * joint keys hold angles. Updates therefore run frame by frame, root first, then the joints in
 * order. The camera and pose functions read the resulting position and rotations, while validate
 * checks restored cursors and counts against the animation.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/codec.h"
#include "assets/codec_json.h"
#include "core/morvek2/story/motion.h"
#include "tests/support/clip_builder.h"
#include "tests/support/math_tables.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::story {
namespace {

using morvek_test::story_animation;
using morvek_test::story_basis;
using morvek_test::story_key;

const math::Math& math_() { return morvek_test::synthetic_math(); }

// A still track over `end` frames: no rotation.
std::vector<Key> still(uint16_t end) { return {story_key(0, 0, 0, 0), story_key(end, 0, 0, 0)}; }

TEST(Morvek2StoryMotion, StartsAtTheOriginWithZeroedJoints) {
    const Animation a = story_animation(7, {1, 2, 3}, 10, still(10), {still(10), still(10)});
    const Motion m = Motion::create(a);
    EXPECT_EQ(m.position, (Vector3<int32_t>{1, 2, 3}));
    // Two joint tracks give two zero rotations and two cursors. update and validate rely on these
    // counts matching the animation.
    EXPECT_EQ(m.rotation, (std::vector<Vector3<int16_t>>(2)));
    EXPECT_EQ(m.joints, (std::vector<size_t>{0, 0}));
    EXPECT_EQ(m.previous, (Vector3<int32_t>{}));
    EXPECT_EQ(m.root, 0u);
}

TEST(Morvek2StoryMotion, AKeyFrameCompletesItsIntervalAndTheNextStartsFromThere) {
    // Straight lines into keys 10 and 20, then a still end.
    const Animation a = story_animation(0, {1000, 0, 0}, 120,
                                        {story_key(0, 0, 0, 0), story_key(10, 100, 0, 0, true),
                                         story_key(20, 50, 0, -20, true), story_key(120, 0, 0, 0)},
                                        {still(120)});
    Motion m = Motion::create(a);
    // previous_x is the share of the current displacement already in the position: 50 at frame 5,
    // and 0 again at key frame 10, when all 100 are in. Frame 15 then adds 50 × 5 / 10 = 25 to
    // 1100.
    struct Row {
        int16_t frame;
        int32_t x, z, previous_x;
    };
    const Row rows[] = {{0, 1000, 0, 0},       {5, 1050, 0, 50},       {10, 1100, 0, 0},
                        {15, 1125, -10, 25},   {20, 1150, -20, 0},     {21, 1150, -20, 0}};
    int16_t next = 0;
    for (const Row& row : rows) {
        // No frame is skipped between rows, because previous goes back to zero on the key frames;
        // jumping over one would mix two intervals.
        for (; next <= row.frame; ++next) ASSERT_TRUE(m.update(a, next, story_basis()).ok()) << next;
        EXPECT_EQ(m.position, (Vector3<int32_t>{row.x, 0, row.z})) << row.frame;
        EXPECT_EQ(m.previous.x, row.previous_x) << row.frame;
    }
}

TEST(Morvek2StoryMotion, PastTheEndTheRootStopsAndTheJointsHoldTheirEndPose) {
    const Animation a = story_animation(0, {0, 0, 0}, 30, {story_key(0, 0, 0, 0), story_key(30, 300, 0, 0, true)},
                                        {{story_key(0, 0, 0, 0), story_key(30, 0, 300, 0, true)}});
    Motion m = Motion::create(a);
    for (int16_t f = 0; f <= 30; ++f) ASSERT_TRUE(m.update(a, f, story_basis()).ok());
    const Motion at_end = m;
    EXPECT_EQ(at_end.position.x, 300);
    EXPECT_EQ(at_end.rotation[0].y, 300);
    for (int16_t f = 31; f <= 40; ++f) {
        ASSERT_TRUE(m.update(a, f, story_basis()).ok());
        // Comparing the whole motion also covers the cursors and previous. A root that kept adding
        // its displacement of 300 after frame 30 would fail here.
        EXPECT_EQ(m, at_end) << f;
    }
}

TEST(Morvek2StoryMotion, LongOrFlaggedIntervalsAreStraightLines) {
    struct Case {
        const char* name;
        uint16_t span;
        bool linear;
        // Left shift applied to the root displacement. For span 64 and shift 1, frame 16 gives (64
        // × 16 << 1) / 64 = 32, while the joint angle is 640 × 16 / 64 = 160.
        unsigned shift;
        int16_t frame;
        int32_t root;      // displacement reached
        int16_t rotation;  // angle reached
    };
    // Without the flag a span of 63 follows the curve, whose root value at a
    // third is not the straight third.
    const Case cases[] = {
        {"span 64", 64, false, 1, 16, (64 * 16 << 1) / 64, 160},
        {"bit 13", 63, true, 2, 21, (63 * 21 << 2) / 63, 210},
        {"span 0 when the keys share a frame", 0, true, 1, 0, 63 << 1, 0},
    };
    // Two keys on one frame leave a span of 0, by which the line formula cannot divide. The whole
    // displacement is expected instead, 63 << 1 = 126. The joint key is 10 × 0 there, so its angle
    // stays 0.
    for (const Case& c : cases) {
        const Animation a =
            story_animation(0, {0, 0, 0}, c.span,
                            {story_key(0, 0, 0, 0), story_key(c.span, int16_t(c.span == 0 ? 63 : c.span), 0, 0,
                                                              c.linear, c.shift)},
                            {{story_key(0, 0, 0, 0), story_key(c.span, int16_t(10 * c.span), 0, 0, c.linear)}});
        Motion m = Motion::create(a);
        ASSERT_TRUE(m.update(a, c.frame, story_basis()).ok()) << c.name;
        EXPECT_EQ(m.position.x, c.root) << c.name;
        EXPECT_EQ(m.rotation[0].x, c.rotation) << c.name;
    }
    // These are the joint keys of the bit 13 case without the flag. Frame 21 is a third of the
    // span, so a straight line would give 630 / 3 = 210.
    const Animation curved = story_animation(0, {0, 0, 0}, 63, {story_key(0, 0, 0, 0), story_key(63, 63, 0, 0)},
                                             {{story_key(0, 0, 0, 0), story_key(63, 630, 0, 0)}});
    Motion m = Motion::create(curved);
    ASSERT_TRUE(m.update(curved, 21, story_basis()).ok());
    EXPECT_NE(m.rotation[0].x, 210);
}

TEST(Morvek2StoryMotion, OneCurveValuePerAxisByHand) {
    // Keys at 0, 32 and 64 with the end at 64; frame 16 takes basis row 16,
    // the weights (2048, 2048, 512, -512). c = 256 (the first key stands in
    // for the one before), d = 32 × 256 / 64 = 128.
    ASSERT_EQ(story_basis()[16], (std::array<int16_t, 4>{2048, 2048, 512, -512}));
    // The basis weights count in 1/4096 and belong to the start value, end value, start tangent
    // and end tangent. Row 16 is the middle of the 32-frame span: 1/2, 1/2, 1/8 and -1/8.
    const std::vector<Key> keys{story_key(0, 0, 0, 0), story_key(32, 1000, -1000, 64), story_key(64, 3000, 0, 0)};
    const Animation a = story_animation(0, {10, 20, 30}, 64, keys, {keys});
    Motion m = Motion::create(a);
    // A single update straight to frame 16 puts the full curve value into the position, because
    // previous starts at zero.
    ASSERT_TRUE(m.update(a, 16, story_basis()).ok());
    // Rotations: start tangent P1 - P0 = (1000, -1000, 64), end tangent
    // 128 × (R - P0) >> 8 = (1500, 0, 0);
    // x = (1000 × 2048 + 1000 × 512) >> 12 + (1500 × -512) >> 12 = 625 - 188.
    EXPECT_EQ(m.rotation[0], (Vector3<int16_t>{437, -625, 40}));
    // Displacements: start tangent P1 + P0 = P1, end tangent 128 × (P1 + R)
    // >> 8 = (2000, -500, 32); no start-value term;
    // y = (-1000 × 512 - 1000 × 2048) >> 12 + (-500 × -512) >> 12 = -625 + 62.
    EXPECT_EQ(m.position, (Vector3<int32_t>{10 + 375, 20 - 563, 30 + 36}));
}

TEST(Morvek2StoryMotion, TangentsAtTheEndsOfATrack) {
    // Rotation tangents take the difference of the neighbouring keys, 50 - 10 = 40. Displacement
    // tangents take a sum, 50 + 10 = 60, since each root key holds the step made in its own
    // interval.
    const std::vector<Key> keys{story_key(0, 10, 20, 30), story_key(8, 50, 60, 70), story_key(16, 1, 2, 3)};
    struct Case {
        const char* name;
        int16_t frame;
        bool displacements;
        Vector3<int16_t> start, end;
    };
    // The two intervals meet at key 8 with equal spans, so the end tangent of the first is the
    // start tangent of the second: (-5, -9, -14) for rotations, (25, 31, 36) for displacements.
    // The arithmetic shift rounds down: (1 - 10) × 128 >> 8 is -4.5 and becomes -5.
    const Case cases[] = {
        // The first interval: its start key is the one before (c = 256).
        // d = 8 × 256 / 16 = 128: the end tangent halved, shifted arithmetically.
        {"first, rotations", 4, false, {40, 40, 40}, {-5, -9, -14}},
        {"first, displacements", 4, true, {60, 80, 100}, {25, 31, 36}},
        // The last key at the end is its own follower (d = 256, c = 128).
        {"last, rotations", 12, false, {-5, -9, -14}, {-49, -58, -67}},
        {"last, displacements", 12, true, {25, 31, 36}, {2, 4, 6}},
    };
    for (const Case& c : cases) {
        // Each case begins with cursor 0, so for frame 12 interval has to move on to the second
        // pair of keys by itself.
        size_t cursor = 0;
        const auto iv = interval(keys, cursor, 16, c.frame, c.displacements);
        ASSERT_TRUE(iv.ok()) << c.name;
        EXPECT_EQ(iv.value().start_tangent, c.start) << c.name;
        EXPECT_EQ(iv.value().end_tangent, c.end) << c.name;
    }
}

TEST(Morvek2StoryMotion, IntervalErrors) {
    struct Case {
        const char* name;
        std::vector<Key> keys;
        int16_t end, frame;
        const char* message;
    };
    // A curve needs a neighbour on both sides of its interval. A first key at frame 0 may stand in
    // for the one before it, and a last key at the animation's end for the one after. Keys 5, 9
    // and 20 break the first condition at frame 6; keys 0 and 8 with end 16 break the second at
    // frame 4. The first three cases stop earlier, as no pair of keys encloses the frame.
    const Case cases[] = {
        {"past the last key", still(10), 20, 11, "Missing Morvek 2 story interval"},
        {"one key", {story_key(0, 0, 0, 0)}, 10, 0, "Missing Morvek 2 story interval"},
        {"before the first key", {story_key(5, 0, 0, 0), story_key(9, 0, 0, 0)}, 20, 2,
         "Missing Morvek 2 story interval"},
        {"a first key after frame 0", {story_key(5, 0, 0, 0), story_key(9, 0, 0, 0), story_key(20, 0, 0, 0)}, 20, 6,
         "Missing preceding story key"},
        {"no key after one before the end", {story_key(0, 0, 0, 0), story_key(8, 0, 0, 0)}, 16, 4,
         "Missing following story key"},
    };
    for (const Case& c : cases) {
        size_t cursor = 0;
        const auto iv = interval(c.keys, cursor, c.end, c.frame, false);
        ASSERT_FALSE(iv.ok()) << c.name;
        EXPECT_EQ(iv.error(), c.message) << c.name;
    }
}

TEST(Morvek2StoryMotion, AMismatchedSkeletonFailsAfterTheRootAndAFailingJointKeepsTheEarlierOnes) {
    const Animation a = story_animation(0, {0, 0, 0}, 10, {story_key(0, 0, 0, 0), story_key(10, 100, 0, 0, true)},
                                        {{story_key(0, 0, 0, 0), story_key(10, 50, 0, 0, true)}, {story_key(0, 0, 0, 0)}});
    Motion m = Motion::create(a);
    // The root reaches 100 × 4 / 10 = 40 and joint 0 reaches 50 × 4 / 10 = 20 before joint 1 fails
    // on its single key. Nothing is rolled back, so after an error the caller holds a partly
    // advanced motion.
    const auto failed = m.update(a, 4, story_basis());
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "Missing Morvek 2 story interval");
    EXPECT_EQ(m.position.x, 40);
    EXPECT_EQ(m.rotation[0].x, 20);  // joint 0 before the failing joint 1

    Motion short_one = Motion::create(a);
    // One rotation is left for two joint tracks. The mismatch is reported after the root has
    // already moved to 100 × 5 / 10 = 50.
    short_one.rotation.pop_back();
    const auto mismatch = short_one.update(a, 5, story_basis());
    ASSERT_FALSE(mismatch.ok());
    EXPECT_EQ(mismatch.error(), "Mismatched Morvek 2 story skeleton");
    EXPECT_EQ(short_one.position.x, 50);
}

TEST(Morvek2StoryMotion, PlayingForwardSearchesOncePerIntervalAndARestoredCursorFindsItsInterval) {
    std::vector<Key> keys;
    for (uint16_t t = 0; t <= 120; t += 10) keys.push_back(story_key(t, int16_t(t), int16_t(-t), 0));
    const Animation a = story_animation(0, {0, 0, 0}, 120, keys, {keys});
    Motion m = Motion::create(a);
    size_t searches = 0;
    Motion at_90;
    for (int16_t f = 0; f <= 120; ++f) {
        // This is counted before update moves the cursor. An interval includes its end key, so
        // frame 10 still belongs to the first one, and the searches fall on frames 11, 21 and so
        // on up to 111.
        searches += !brackets(a.joints[0], m.joints[0], f);
        ASSERT_TRUE(m.update(a, f, story_basis()).ok());
        if (f == 90) at_90 = m;
    }
    // Twelve intervals; the first is served by the initial cursor.
    EXPECT_EQ(searches, 11u);
    EXPECT_EQ(m.joints[0], 11u);

    Motion restored = at_90;
    // The cursors are a shortcut that can be found again from the frame. The rotations are
    // compared below and the position is not, because the position builds up from one update to
    // the next.
    restored.joints[0] = 0;
    restored.root = 0;
    // Frame 90 is served by the interval that ends at key 9.
    ASSERT_TRUE(restored.update(a, 90, story_basis()).ok());
    EXPECT_EQ(restored.joints[0], 8u);
    EXPECT_EQ(restored.root, 8u);
    EXPECT_EQ(restored.rotation, at_90.rotation);
}

TEST(Morvek2StoryMotion, CameraNeedsAJoint) {
    const Animation none = story_animation(0, {0, 0, 0}, 10, still(10), {});
    const Motion blind = Motion::create(none);
    EXPECT_EQ(blind.camera_view(0, math_()).error(), "Missing Morvek 2 story camera rotation");
    EXPECT_EQ(blind.camera_direction(math_()).error(), "Missing Morvek 2 story camera rotation");

    Motion eye = Motion::create(story_animation(0, {100, -50, 7}, 10, still(10), {still(10)}));
    // A direction of length 4096 stands for 1.0, and a full turn has 4096 angle steps, so 1024 is
    // 90 degrees. With no rotation the camera looks along +z.
    EXPECT_EQ(eye.camera_direction(math_()).value(), (Vector3<int32_t>{0, 0, 4096}));
    eye.rotation[0] = {0, 1024, 0};  // a quarter turn: forward is +x
    EXPECT_EQ(eye.camera_direction(math_()).value(), (Vector3<int32_t>{4096, 0, 0}));
    const auto view = eye.camera_view(0, math_());
    ASSERT_TRUE(view.ok());
    // The target point is the position plus the direction, 100 + 4096 = 4196 on x, with y and z as
    // in the position.
    EXPECT_EQ(view.value(), ::morvek_core::camera::view_matrix({100, -50, 7}, {4196, -50, 7}, 0, math_()).value());
    // The magnitude of INT32_MIN does not fit in int32_t, so the view is refused with an error.
    eye.position = {INT32_MIN, 0, 0};
    EXPECT_EQ(eye.camera_view(0, math_()).error(), "Camera coordinate magnitude overflow");
}

TEST(Morvek2StoryMotion, PoseTakesThePositionAndTheRotations) {
    Motion m = Motion::create(story_animation(0, {5, 6, 7}, 10, still(10), {still(10), still(10), still(10)}));
    m.rotation = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    // The motion has three rotations and the model two parts: the pose takes the first two in
    // order and leaves the third out.
    const auto two = m.pose(morvek_test::part_chain(2, {0, -100, 0}));
    ASSERT_TRUE(two.ok());
    EXPECT_EQ(two.value().translations[0], (Vector3<int32_t>{5, 6, 7}));
    EXPECT_EQ(two.value().rotations, (std::vector<Vector3<int16_t>>{{1, 2, 3}, {4, 5, 6}}));
    // A model without parts: an empty pose.
    const auto empty = m.pose({});
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty.value().translations.empty());
    auto orphan = morvek_test::part_chain(2, {0, -100, 0});
    // Index 40 lies outside the two-part chain, so this part has no parent to hang from.
    orphan[1].parent = 40;
    EXPECT_EQ(m.pose(orphan).error(), "Missing model parent");
}

TEST(Morvek2StoryMotion, ValidationOfARestoredMotion) {
    const Animation a = story_animation(0, {0, 0, 0}, 20,
                                        {story_key(0, 0, 0, 0), story_key(10, 0, 0, 0), story_key(20, 0, 0, 0)},
                                        {still(20)});
    struct Case {
        const char* name;
        size_t root;
        std::vector<size_t> joints;
        size_t rotations;
        bool valid;
    };
    // A cursor names the key that starts an interval and so needs a key after it. With three root
    // keys the highest valid cursor is 1, with two joint keys it is 0. The numbers of cursors and
    // rotations must both equal the number of joint tracks.
    const Case cases[] = {
        {"in range", 1, {0}, 1, true},
        {"root on the last key", 2, {0}, 1, false},
        {"joint on the last key", 0, {1}, 1, false},
        {"fewer joints", 0, {}, 0, false},
        {"rotations of another count", 0, {0}, 2, false},
    };
    for (const Case& c : cases) {
        Motion m = Motion::create(a);
        m.root = c.root;
        m.joints = c.joints;
        m.rotation.resize(c.rotations);
        const auto v = m.validate(a);
        EXPECT_EQ(v.ok(), c.valid) << c.name;
        if (!c.valid) {
            EXPECT_EQ(v.error(), "Invalid saved Morvek 2 story motion") << c.name;
        }
    }
    // A single root key forms no interval, so even the cursor 0 of a newly created motion is
    // rejected.
    const Animation one_root = story_animation(0, {0, 0, 0}, 20, {story_key(0, 0, 0, 0)}, {still(20)});
    EXPECT_FALSE(Motion::create(one_root).validate(one_root).ok());
}

TEST(Morvek2StoryMotion, RoundTripsAndNamesItsFields) {
    Motion m;
    // The values include coordinates beyond 16 bits, negative numbers and a cursor above one byte,
    // so a field stored too narrowly or without its sign would not come back equal.
    m.position = {-70000, 5, 1 << 20};
    m.rotation = {{1, -2, 3}, {-4096, 4095, 0}};
    m.previous = {-3, 0, 9};
    m.root = 4;
    m.joints = {2, 300};
    EXPECT_EQ(morvek_assets::codec::decode<Motion>(morvek_assets::codec::encode(m)).value(), m);
    const std::string json = morvek_assets::codec::to_json(m).dump();
    for (const char* key : {"\"position\"", "\"rotation\"", "\"previous\"", "\"root\"", "\"joints\""})
        EXPECT_NE(json.find(key), std::string::npos) << key;
}

}  // namespace
}  // namespace morvek_core::morvek2::story
