#include "core/actor/sight.h"

#include <gtest/gtest.h>

#include <cmath>

#include "assets/codec.h"
#include "assets/codec_json.h"
#include "core/actor/actor.h"
#include "core/scene.h"
#include "tests/support/acm_writer.h"
#include "tests/support/actor_world.h"

namespace morvek_core::actor::sight {
namespace {

namespace codec = morvek_assets::codec;
using Bytes = std::vector<uint8_t>;

TEST(SightRecords, StoredForms) {
    EXPECT_EQ(codec::to_json(Detection::Glimpse), codec::Json("Glimpse"));
    EXPECT_EQ(codec::encode(Detection::None), (Bytes{2}));
    EXPECT_EQ(codec::decode<Detection>(Bytes{4}).value(), Detection::Glimpse);
    EXPECT_EQ(codec::decode<Detection>(Bytes{5}).error(), "Unknown variant index 5");

    const Sight extremes{INT32_MIN, INT16_MAX};
    EXPECT_EQ(codec::encode(Sight{-1, 1}), (Bytes{1, 2}));
    EXPECT_EQ(codec::decode<Sight>(codec::encode(extremes)).value(), extremes);
    // An angle of 32768 does not fit 16 bits.
    EXPECT_EQ(codec::decode<Sight>(Bytes{0, 0x80, 0x80, 0x04}).error(), "Variable-length integer exceeds 16 bits");
    EXPECT_EQ(codec::decode<Sight>(Bytes{0x80}).error(), "Binary record ends early");
}

using morvek_test::kHumanHeight;
using state::State;

// A floor at y 0 160,000 units around the origin, in one layer
// that points down to y 1,020 find.
morvek_assets::terrain::AreaMap open_floor() {
    return morvek_test::terrain_map({{100, {morvek_test::flat_node(-16000, -16000, 16000, 16000, 0)}}});
}

// The same floor cut by a wall: a block whose top stands 3,000 units up,
// 2,000 to 3,000 units in front of the origin (along -z).
morvek_assets::terrain::AreaMap walled_floor() {
    using morvek_test::flat_node;
    return morvek_test::terrain_map({{100,
                                      {flat_node(-16000, -16000, 16000, -301, 0),
                                       flat_node(-16000, -300, 16000, -201, -300),
                                       flat_node(-16000, -200, 16000, 16000, 0)}}});
}

// A guard at the origin facing along -z; its searches run on updates where
// its body's collision slot lets it test.
struct Lookout {
    morvek_test::ActorWorld world;
    size_t guard = 0;
    Sight sight;

    explicit Lookout(morvek_assets::terrain::AreaMap map = open_floor()) {
        world.use_terrain(std::move(map));
        guard = world.spawn(morvek_test::kGuardKind, {0, 0, 0}).value();
    }

    Actor& observer() { return world.actor(guard); }
    // The first update on which the guard tests.
    uint32_t testing_tick() {
        const auto& models = observer().models;
        if (models.empty() || models[0] >= world.scene.models.size()) return 0;
        const auto& slot = world.scene.models[models[0]].slot;
        const uint32_t s = slot ? uint32_t(*slot) : 31;
        return (32 - (s & 31)) & 31;
    }
    // The depth straight ahead at which the distance of (0, dy, -z) measures
    // exactly `distance`. The table square root is coarse: only some
    // distances are measured at all.
    int32_t ahead(int32_t distance, int32_t dy = 0, bool wide = false) const {
        const auto around = int32_t(std::sqrt(double(distance) * distance - double(dy) * dy));
        for (int32_t z = std::max(0, around - 400); z <= around + 400; ++z) {
            const Vector3<int32_t> v{0, dy, -z};
            if ((wide ? world.math.length_wide(v) : world.math.length(v)) == distance) return z;
        }
        ADD_FAILURE() << "no depth measures " << distance;
        return distance;
    }
    Query query(const Vector3<int32_t>& target, State status = State::Normal) {
        return Query{.active = true,
                     .target = target,
                     .target_height = kHumanHeight,
                     .target_status = status,
                     .observer = observer(),
                     .tick = testing_tick()};
    }
    Result<Detection> search(const Query& q) {
        World w{world.assets, world.math, world.scene, world.cursor};
        const uint64_t draws = world.random.calls;
        auto answer = sight.search(q, w);
        EXPECT_EQ(world.random.calls, draws) << "the search draws nothing";
        return answer;
    }
    // A target `distance` away straight ahead, `dy` below (negative: above).
    Detection look(int32_t distance, State status = State::Normal, int32_t dy = 0, uint16_t percent = 100,
                   int32_t alert = 0, bool wide = false) {
        Query q = query({0, dy, -ahead(distance, dy, wide)}, status);
        q.range_percent = percent;
        q.alert = alert;
        q.wide = wide;
        auto answer = search(q);
        EXPECT_TRUE(answer.ok()) << answer.error();
        return answer.value_or(Detection::None);
    }
};

TEST(SightProfile, RangesByPostureAndPercent) {
    EXPECT_EQ(profile(false, 100), (Profile{16000, 10000, 20000, 900}));
    EXPECT_EQ(profile(true, 100), (Profile{12000, 7000, 16000, 450}));
    EXPECT_EQ(profile(false, 50), (Profile{8000, 5000, 10000, 900}));
    EXPECT_EQ(profile(true, 3), (Profile{360, 210, 480, 450}));
    EXPECT_EQ(profile(false, 400), (Profile{64000, 40000, 80000, 900}));
    EXPECT_EQ(profile(false, 1000), profile(false, 400));
    EXPECT_EQ(profile(true, 65535), profile(true, 400));
    EXPECT_EQ(profile(false, 0), (Profile{0, 0, 0, 900}));
}

TEST(SightSearch, InactiveQueryChangesNothing) {
    Lookout l;
    l.sight = {1234, -56};
    Query q = l.query({0, 0, -5000});
    q.active = false;
    EXPECT_EQ(l.search(q).value(), Detection::None);
    EXPECT_EQ(l.sight, (Sight{1234, -56}));
}

TEST(SightSearch, RangesStraightAhead) {
    // Distances as measured. The console length reaches only some of them,
    // so a range is tested from the measured values on either side of it;
    // the wide length is exact beyond 46,340 and meets the ranges of the
    // higher percentages exactly.
    struct Case {
        int32_t distance;
        State status;
        uint16_t percent;
        bool wide;
        Detection expected;
    };
    const Case cases[] = {
        {19960, State::Normal, 100, false, Detection::Unseen},  // beyond the view range 16000
        {20068, State::Normal, 100, false, Detection::Gone},    // beyond the far range 20000
        {16028, State::Normal, 100, false, Detection::Unseen},
        {15996, State::Normal, 100, false, Detection::Glimpse},
        {12030, State::Normal, 100, false, Detection::Glimpse},
        {10034, State::Normal, 100, false, Detection::Glimpse},
        {9980, State::Normal, 100, false, Detection::Seen},
        {12500, State::Normal, 125, false, Detection::Glimpse},  // exactly the near range
        {12458, State::Normal, 125, false, Detection::Seen},
        {9980, State::Normal, 50, false, Detection::Unseen},  // view range 8000
        {8014, State::Normal, 50, false, Detection::Unseen},
        {7998, State::Normal, 50, false, Detection::Glimpse},
        {4990, State::Normal, 50, false, Detection::Seen},
        {80000, State::Normal, 400, true, Detection::Gone},
        {79999, State::Normal, 400, true, Detection::Unseen},
        {64000, State::Normal, 400, true, Detection::Unseen},
        {63999, State::Normal, 400, true, Detection::Glimpse},
        {64000, State::Normal, 1000, true, Detection::Unseen},  // as at 400
        {63999, State::Normal, 1000, true, Detection::Glimpse},
        {79999, State::Normal, 65535, true, Detection::Unseen},
        {39920, State::Normal, 1000, false, Detection::Seen},
        {45056, State::Normal, 1000, false, Detection::Glimpse},
        {6983, State::Crouch, 100, false, Detection::Seen},
        {7001, State::Crouch, 100, false, Detection::Glimpse},  // below the view range 12000
        {11986, State::Crouch, 100, false, Detection::Glimpse},
        {12030, State::Crouch, 100, false, Detection::Unseen},
        {15996, State::Crouch, 100, false, Detection::Unseen},
        {16028, State::Crouch, 100, false, Detection::Gone},
        {3500, State::Crouch, 50, false, Detection::Glimpse},  // exactly the near range
        {3491, State::Crouch, 50, false, Detection::Seen},
        {64000, State::Crouch, 400, true, Detection::Gone},
        {63999, State::Crouch, 400, true, Detection::Unseen},
        {48000, State::Crouch, 400, true, Detection::Unseen},
        {47999, State::Crouch, 400, true, Detection::Glimpse},
        {6983, State::Wall, 100, false, Detection::Seen},
        {12030, State::Wall, 100, false, Detection::Unseen},
        {16028, State::Wall, 100, false, Detection::Gone},
        {48000, State::Wall, 400, true, Detection::Unseen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.distance << " " << c.status.name() << " at " << c.percent
                                        << (c.wide ? " wide" : ""));
        Lookout l;
        EXPECT_EQ(l.look(c.distance, c.status, 0, c.percent, 0, c.wide), c.expected);
        EXPECT_EQ(l.sight.distance, c.distance);
        EXPECT_EQ(l.sight.angle, 0);
    }
}

TEST(SightSearch, ConsoleLengthWrapsWhereTheWideOneDoesNot) {
    // 50,000 ahead: the square exceeds 32 bits.
    Lookout l;
    Query q = l.query({0, 0, -50000});
    q.range_percent = 400;
    q.wide = true;
    EXPECT_EQ(l.search(q).value(), Detection::Glimpse);
    EXPECT_EQ(l.sight.distance, 50000);
    q.wide = false;
    (void)l.search(q);
    EXPECT_EQ(l.sight.distance, l.world.math.length({0, 0, -50000}));
    EXPECT_NE(l.sight.distance, 50000);
}

TEST(SightSearch, FieldOfView) {
    // The target stays straight ahead; the facing turns it away.
    struct Case {
        int16_t facing;
        State status;
        Detection expected;
    };
    const Case cases[] = {
        {-899, State::Normal, Detection::Seen},   {-900, State::Normal, Detection::Unseen},
        {899, State::Normal, Detection::Seen},    {900, State::Normal, Detection::Unseen},
        {-449, State::Crouch, Detection::Seen},   {-450, State::Crouch, Detection::Unseen},
        {450, State::Wall, Detection::Unseen},    {2048, State::Normal, Detection::Unseen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.facing << " " << c.status.name());
        Lookout l;
        l.observer().rotation[1] = c.facing;
        EXPECT_EQ(l.look(4990, c.status), c.expected);
        EXPECT_EQ(std::abs(l.sight.angle), std::abs(int32_t(c.facing)));
    }
}

TEST(SightSearch, StoredAngleFoldsPastAHalfTurn) {
    // The heading straight ahead is 0, so the difference is minus the facing.
    struct Case {
        int16_t facing;
        int16_t angle;
    };
    const Case cases[] = {{-3000, 1096}, {-1000, 1000}, {2900, 1196}, {1000, -1000}, {-2048, 2048}, {2048, 2048}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.facing);
        Lookout l;
        l.observer().rotation[1] = c.facing;
        Query q = l.query({0, 0, -5000});
        q.tick += 1;  // an update without the test measures all the same
        EXPECT_EQ(l.search(q).value(), Detection::None);
        EXPECT_EQ(l.sight.angle, c.angle);
    }
    // A heading of its own: the target along +x lies at -1024.
    Lookout l;
    EXPECT_EQ(l.search(l.query({5000, 0, 0})).value(), Detection::Unseen);
    EXPECT_EQ(l.sight.angle, -1024);
}

TEST(SightSearch, HeightRules) {
    // 3999 and 4007 are the measured distances on either side of 4000.
    struct Case {
        const char* what;
        State status;
        int32_t dy;
        int32_t distance;
        int32_t alert;
        Detection expected;
    };
    const Case cases[] = {
        {"3000 above", State::Normal, -3000, 4990, 0, Detection::Gone},
        {"3000 below", State::Normal, 3000, 4990, 0, Detection::Gone},
        {"2999 above", State::Normal, -2999, 4990, 0, Detection::Seen},
        {"alerted, 3000 above at 4007", State::Normal, -3000, 4007, 1, Detection::Seen},
        {"alerted, 3000 above at 3999", State::Normal, -3000, 3999, 1, Detection::Gone},
        {"alert -1, 3000 above at 4007", State::Normal, -3000, 4007, -1, Detection::Seen},
        {"hanging level", State::Hang, 0, 4990, 1, Detection::Gone},
        {"hanging below", State::Hang, 500, 4990, 1, Detection::Gone},
        {"hanging just above", State::Hang, -1, 4990, 0, Detection::Seen},
        {"hanging 3001 above at 3999", State::Hang, -3001, 3999, 1, Detection::Gone},
        {"hanging 3001 above at 4007", State::Hang, -3001, 4007, 0, Detection::Gone},
        {"alerted, hanging 3001 above at 4007", State::Hang, -3001, 4007, 1, Detection::Seen},
        {"hanging 3000 above at 3999", State::Hang, -3000, 3999, 0, Detection::Gone},
        {"hanging 2000 above at 2508", State::Hang, -2000, 2508, 0, Detection::Seen},
        {"alerted, hanging 2999 above at 3999", State::Hang, -2999, 3999, 1, Detection::Seen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Lookout l;
        EXPECT_EQ(l.look(c.distance, c.status, c.dy, 100, c.alert), c.expected);
    }
}

TEST(SightSearch, EachGuardTestsOnceEvery32Updates) {
    Lookout l;
    ASSERT_TRUE(l.world.scene.models.at(l.observer().models.at(0)).slot);
    const uint32_t first = l.testing_tick();
    std::vector<uint32_t> tested;
    for (uint32_t tick = 0; tick < 96; ++tick) {
        Query q = l.query({0, 0, -int32_t(5000 + tick)});
        q.tick = tick;
        l.sight = {};
        const Detection d = l.search(q).value();
        if (d != Detection::None) tested.push_back(tick);
        // Distance and angle are measured on every update.
        EXPECT_EQ(l.sight.distance, l.world.math.length({0, 0, -int32_t(5000 + tick)}));
    }
    EXPECT_EQ(tested, (std::vector<uint32_t>{first, first + 32, first + 64}));

    // A body without a collision slot counts as slot 31.
    l.world.scene.models.at(l.observer().models.at(0)).slot.reset();
    tested.clear();
    for (uint32_t tick : {0u, 1u, 2u, 31u, 32u, 33u, 0xFFFFFFE1u}) {
        Query q = l.query({0, 0, -5000});
        q.tick = tick;
        if (l.search(q).value() != Detection::None) tested.push_back(tick);
    }
    EXPECT_EQ(tested, (std::vector<uint32_t>{1, 33, 0xFFFFFFE1u}));
}

TEST(SightSearch, RayHalvesUntilWithinTheStepLimit) {
    struct Case {
        Vector3<int32_t> vector;
        int32_t limit;
        Ray expected;
    };
    const Case cases[] = {
        {{1200, 0, 0}, 300, {{300, 0, 0}, 4}},
        {{1200, 0, 0}, 500, {{300, 0, 0}, 4}},  // 1200 and 600 both exceed 500
        {{400, 0, 0}, 500, {{400, 0, 0}, 1}},
        {{400, 0, 0}, 300, {{200, 0, 0}, 2}},
        {{0, 0, 0}, 500, {{0, 0, 0}, 1}},
        {{500, -500, 500}, 500, {{500, -500, 500}, 1}},
        {{-1201, 7, 0}, 500, {{-301, 1, 0}, 4}},  // the shift rounds toward minus infinity
        {{0, 0, -501}, 500, {{0, 0, -251}, 2}},
        {{INT32_MIN, INT32_MAX, 0}, 500, {{-256, 255, 0}, 1u << 23}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.vector.x << "," << c.vector.y << "," << c.vector.z << " / " << c.limit);
        EXPECT_EQ(ray(c.vector, c.limit), c.expected);
    }
}

TEST(SightSearch, WallBlocksTheLineOfSight) {
    Lookout clear;
    EXPECT_EQ(clear.look(4990), Detection::Seen);
    Lookout walled(walled_floor());
    EXPECT_EQ(walled.look(4990), Detection::Gone);
    EXPECT_EQ(walled.look(4990, State::Crouch), Detection::Gone);
    // In front of the wall the view is clear.
    EXPECT_EQ(walled.look(1498), Detection::Seen);
}

TEST(SightSearch, WrappedLengthOfAVeryDistantTarget) {
    // 2^24 ahead: its square wraps to 0, so the console length is 0 and the
    // ray needs 65,536 steps, which 16 bits keep as 0: the walk takes its
    // default 100 steps.
    const Vector3<int32_t> target{0, 0, -(1 << 24)};
    EXPECT_EQ(ray({0, -300, target.z}, 500).count, 65536u);
    Lookout l;
    EXPECT_EQ(l.search(l.query(target)).value(), Detection::Seen);
    EXPECT_EQ(l.sight.distance, 0);
}

TEST(SightSearch, Errors) {
    {
        // The heading of an offset of -2^31 overflows; the distance is kept.
        Lookout l;
        const Vector3<int32_t> target{INT32_MIN, 0, -100};
        auto answer = l.search(l.query(target));
        EXPECT_EQ(answer.error(), "ratan2 y overflow");
        EXPECT_EQ(l.sight.distance, l.world.math.length(target));
    }
    {
        Lookout l;
        l.sight = {7, 8};
        l.observer().models.clear();
        EXPECT_EQ(l.search(l.query({0, 0, -5000})).error(), "Actor has no body part 0");
        EXPECT_EQ(l.sight, (Sight{7, 8}));
    }
    {
        Lookout l;
        l.observer().models[0] = l.world.scene.models.size();
        EXPECT_EQ(l.search(l.query({0, 0, -5000})).error(), "Missing coordinate");
    }
    {
        Lookout l;
        l.observer().definition = l.world.assets.characters.size();
        EXPECT_EQ(l.search(l.query({0, 0, -5000})).error(), "Missing actor definition");
    }
}

TEST(SightSearch, SameInputsSameAnswers) {
    auto run = [] {
        Lookout l;
        std::vector<Detection> answers;
        for (int32_t z : {3000, 9000, 14000, 18000, 25000}) {
            Query q = l.query({0, 0, -z});
            answers.push_back(l.search(q).value());
        }
        answers.push_back(l.look(2508, State::Hang, -2000));
        return std::pair{answers, l.world.save()};
    };
    EXPECT_EQ(run(), run());
}

}  // namespace
}  // namespace morvek_core::actor::sight
