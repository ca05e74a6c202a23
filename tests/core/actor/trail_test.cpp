/*
 * Moves a blade model through a small scene, draws its trail at each step and compares the stored
 * world pairs, entry count, depth and returned cost with values worked out from the blade's
 * position. An active draw puts a new pair at the front of the history, while an inactive one
 * shortens the count and leaves the entries in place. Further cases pin the world transform's
 * rounding and wrapping, the encoded form with its count limit, and that a trail saved midway
 * continues identically.
 */
#include "core/actor/trail.h"

#include <gtest/gtest.h>

#include "assets/codec.h"
#include "core/visibility.h"
#include "tests/support/printers.h"

namespace morvek_core::actor::trail {
namespace {

namespace codec = morvek_assets::codec;

using Pair = std::array<Vector3<int32_t>, 2>;

// A blade model hanging from the root, moved along x by each step, and a
// view with its eye at the origin looking along +z.
struct Blade {
    scene::Scene scene;
    size_t model = 0;
    Matrix view = Matrix::identity();
    Trail trail;

    explicit Blade(int32_t z = 2000) {
        Matrix local;
        local.translation = {0, -300, z};
        model = scene.add(0, local);
        morvek_assets::weapon::Hitbox hitbox;
        hitbox.trail_from = {0, 0, 0};
        hitbox.trail_to = {0, -400, 100};
        trail = Trail::make(model, hitbox);
    }
    void move_to(int32_t x) {
        Matrix local = scene.models[model].local;
        local.translation.x = x;
        scene.models[model].set_local(local);
    }
    // The world pair the step must write when the blade is at x.
    Pair expected(int32_t x) const {
        // Plain addition is enough because the blade's matrix has no rotation: at x 100 and z 2000
        // the ends are (100, -300, 2000) and (100, -700, 2100).
        const int32_t y = -300, z = scene.models[model].local.translation.z;
        return {Vector3<int32_t>{x, y, z}, Vector3<int32_t>{x, y - 400, z + 100}};
    }
};

TEST(Trail, MadeFromAHandAndAHitbox) {
    morvek_assets::weapon::Hitbox hitbox;
    // The trail takes its model from the first argument, 7. The hitbox's own model and offset are
    // set to nonzero values so that any leak fails the comparison.
    hitbox.model = 12;
    hitbox.offset = {5, 5, 5};
    hitbox.trail_from = {1, -2, 3};
    hitbox.trail_to = {-4, 5, -6};
    const Trail t = Trail::make(7, hitbox);
    Trail want;
    want.model = 7;
    want.ends = {Point{1, -2, 3}, Point{-4, 5, -6}};
    EXPECT_EQ(t, want);
}

TEST(Trail, ActiveDrawsFillTheHistoryNewestFirst) {
    Blade b;
    std::vector<Pair> written;
    for (int step = 0; step < 12; ++step) {
        const int32_t x = 100 * step;
        b.move_to(x);
        auto cost = b.trail.draw(b.scene, b.view, true);
        ASSERT_TRUE(cost.ok()) << cost.error();
        written.push_back(b.expected(x));
        // The count grows by one per draw and stops at 9. Cost is 52 for each gap between
        // neighbouring entries, so one entry costs 0 and nine cost 416.
        const size_t count = std::min<size_t>(step + 1, 9);
        EXPECT_EQ(b.trail.count, count);
        EXPECT_EQ(*cost, 52u * (count - 1)) << step;
        for (size_t i = 0; i < count; ++i) EXPECT_EQ(b.trail.world[i], written[written.size() - 1 - i]) << step;
        EXPECT_EQ(b.trail.depth, 2000 / 4);
    }
    // The tenth entry is never filled.
    EXPECT_EQ(b.trail.world[9], Pair{});
    EXPECT_EQ(b.trail.screen[9], (std::array<ScreenPoint, 2>{}));
    // Screen entry 0 is the projection of the ends through the view.
    const Matrix eye = Matrix::compose(b.view, b.scene.models[b.model].world);
    const visibility::Screen s = visibility::project(eye, b.trail.ends[1]);
    EXPECT_EQ(b.trail.screen[0][1], (ScreenPoint{s.screen_x(), s.screen_y()}));
    EXPECT_NE(b.trail.screen[0][0], b.trail.screen[1][0]);
}

TEST(Trail, InactiveDrawsShortenAndKeepStaleEntries) {
    Blade b;
    for (int step = 0; step < 4; ++step) {
        b.move_to(50 * step);
        ASSERT_TRUE(b.trail.draw(b.scene, b.view, true).ok());
    }
    const Trail swung = b.trail;
    // The count drops before the cost is charged: four entries become three, costing 2 x 52 = 104.
    // At zero the count stays put instead of wrapping round.
    const uint32_t costs[] = {104, 52, 0, 0, 0};
    const size_t counts[] = {3, 2, 1, 0, 0};
    for (size_t i = 0; i < 5; ++i) {
        auto cost = b.trail.draw(b.scene, b.view, false);
        ASSERT_TRUE(cost.ok());
        EXPECT_EQ(*cost, costs[i]) << i;
        EXPECT_EQ(b.trail.count, counts[i]) << i;
    }
    Trail want = swung;
    want.count = 0;
    EXPECT_EQ(b.trail, want);
    auto back = codec::decode<Trail>(codec::encode(b.trail));
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, want);
    EXPECT_EQ(back->world[3], swung.world[3]);
}

TEST(Trail, BladeAtOrBehindTheEyeCostsNothing) {
    // At z 0 the far end still lies in front of the eye, at z 100, yet the cost is 0. The history
    // is recorded all the same, so the count reaches 3.
    for (const int32_t z : {0, -500}) {
        Blade b(z);
        for (int step = 0; step < 3; ++step) {
            b.move_to(10 * step);
            auto cost = b.trail.draw(b.scene, b.view, true);
            ASSERT_TRUE(cost.ok());
            EXPECT_EQ(*cost, 0u) << z;
            EXPECT_EQ(b.trail.depth, 0) << z;
            EXPECT_EQ(b.trail.world[0], b.expected(10 * step)) << z;
        }
        EXPECT_EQ(b.trail.count, 3u);
    }
}

TEST(Trail, MissingCoordinateIsTheScenesError) {
    Blade b;
    b.trail.model = 99;
    // A nonzero count makes a partial update visible: the lookup must fail before the history or
    // the count is touched.
    b.trail.count = 4;
    const Trail before = b.trail;
    auto cost = b.trail.draw(b.scene, b.view, true);
    ASSERT_FALSE(cost.ok());
    EXPECT_EQ(cost.error(), "Missing coordinate");
    EXPECT_EQ(b.trail, before);
}

TEST(Trail, WorldPairSumsExactlyThenWrapsTheAdd) {
    Matrix m;
    m.rotation = {{{32767, 32767, 32767}, {-32768, -32768, -32768}, {4096, 0, 0}}};
    m.translation = {2147483647, 5, -7};
    const std::array<Point, 2> ends = {Point{32767, 32767, 32767}, Point{-1, 0, 0}};
    const Pair got = world_pair(m, ends);
    // 3 x 32767^2 overflows 32 bits; the sum must not.
    const int64_t row0 = (3 * int64_t(32767) * 32767) >> 12;
    const int64_t row1 = (3 * int64_t(-32768) * 32767) >> 12;
    // Row 0 is 3221028867 >> 12 = 786384, and adding 2147483647 wraps to -2146697265. Adding in 64
    // bits and narrowing through uint32_t keeps the low 32 bits without signed overflow.
    EXPECT_EQ(got[0].x, int32_t(uint32_t(int64_t(2147483647) + row0)));
    EXPECT_EQ(got[0].y, int32_t(5 + row1));
    EXPECT_EQ(got[0].z, -7 + 32767);
    // -32767 >> 12 rounds toward minus infinity.
    EXPECT_EQ(got[1].x, int32_t(uint32_t(int64_t(2147483647) + ((-32767) >> 12))));
    EXPECT_EQ(got[1].y, 5 + 8);
    EXPECT_EQ(got[1].z, -7 - 1);
}

TEST(Trail, StoredForm) {
    const Trail zero;
    const std::vector<uint8_t> bytes = codec::encode(zero);
    EXPECT_EQ(bytes.size(), 109u);
    EXPECT_EQ(bytes, std::vector<uint8_t>(109, 0));

    Trail nine;
    nine.count = 9;
    EXPECT_TRUE(codec::decode<Trail>(codec::encode(nine)).ok());
    std::vector<uint8_t> ten = bytes;
    // Byte 107 belongs to the stored count. Decoding accepts up to 9 and turns 10 into an error.
    ten[107] = 10;
    auto refused = codec::decode<Trail>(ten);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Trail count 10 above 9");
}

TEST(Trail, SavedHalfwayContinuesAlike) {
    auto run = [](bool save_halfway) {
        Blade b;
        std::vector<uint32_t> costs;
        for (int step = 0; step < 16; ++step) {
            // Six entries are held at the save: steps 0 to 5 add six, inactive step 6 drops one
            // and step 7 adds one. Step 13 is inactive too, so the restored trail must both grow
            // and shorten.
            if (save_halfway && step == 8) {
                auto back = codec::decode<Trail>(codec::encode(b.trail));
                EXPECT_TRUE(back.ok());
                b.trail = *back;
            }
            b.move_to(37 * step);
            auto cost = b.trail.draw(b.scene, b.view, step % 7 != 6);
            EXPECT_TRUE(cost.ok());
            costs.push_back(*cost);
        }
        return std::pair(codec::encode(b.trail), costs);
    };
    EXPECT_EQ(run(false), run(true));
}

}  // namespace
}  // namespace morvek_core::actor::trail
