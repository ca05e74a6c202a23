// The start of a resurrection: where the player comes back (the nearest
// placed marker, or the fallback) and the leaf that rises over the body.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>

#include "core/morvek2/items/resurrection.h"
#include "core/scene.h"
#include "tests/support/morvek2_world.h"

namespace {

using namespace morvek_test;
namespace m2 = morvek_core::morvek2;
namespace resurrection = m2::items::resurrection;
using morvek_core::math::Matrix;
using morvek_core::math::Vector3;
using Markers = std::array<std::optional<uint64_t>, 5>;

// A scene whose model k + 1 stands at points[k], each under a parent moved
// by (1000, 0, 0), so that only the world position is the marker's.
struct MarkerScene {
    morvek_core::scene::Scene scene;
    Markers markers{};

    void place(size_t color, const Vector3<int32_t>& at) {
        const size_t parent = scene.add(0, Matrix{morvek_core::math::kIdentityRotation, {1000, 0, 0}});
        markers[color] = scene.add(parent, Matrix{morvek_core::math::kIdentityRotation, {at.x - 1000, at.y, at.z}});
    }
};

TEST(Morvek2ResurrectionDestination, TheNearestPlacedMarkerElseTheFallback) {
    const Vector3<int32_t> fallback{-5, -6, -7};
    struct Case {
        const char* name;
        std::vector<std::pair<size_t, Vector3<int32_t>>> placed;
        Vector3<int32_t> expected;
    };
    const Case cases[] = {
        {"no marker: the fallback unchanged", {}, fallback},
        {"the nearer of two, its height kept", {{0, {9000, -300, 0}}, {3, {-2000, -700, 2000}}}, {-2000, -700, 2000}},
        {"equal distances: the lower colour", {{4, {0, -1, 3000}}, {2, {3000, -2, 0}}}, {3000, -2, 0}},
        // The arithmetic shift: 255 ahead scores as 0 and 1 behind as 1, so
        // the marker behind loses although it is nearer.
        {"within 256 ahead scores 0", {{1, {-1, 0, 0}}, {2, {255, 0, 255}}}, {255, 0, 255}},
        {"every score 0: the lowest colour", {{3, {100, 0, 0}}, {1, {0, 0, 200}}}, {0, 0, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MarkerScene s;
        for (const auto& [color, at] : c.placed) s.place(color, at);
        const auto chosen = resurrection::destination(0, 0, fallback, s.markers, s.scene);
        ASSERT_TRUE(chosen.ok()) << chosen.error();
        EXPECT_EQ(*chosen, c.expected);
    }
}

TEST(Morvek2ResurrectionDestination, MeasuresFromTheVictimAndFailsOnAMissingModel) {
    MarkerScene s;
    s.place(0, {0, 0, 0});
    s.place(1, {40000, 0, 40000});
    EXPECT_EQ(resurrection::destination(39000, 39000, {}, s.markers, s.scene).value(), (Vector3<int32_t>{40000, 0, 40000}));
    s.markers[2] = 99;
    EXPECT_FALSE(resurrection::destination(0, 0, {}, s.markers, s.scene).ok());
}

TEST(Morvek2ResurrectionStart, OneDrawPicksTheSideAndTheProbeTheFloor) {
    const auto stage = control_stage(false);
    const auto& math = control_resources().math;
    struct Case {
        const char* name;
        uint32_t seed;
        Vector3<int32_t> at;
        int32_t floor;
    };
    // Seeds whose next step sets bit 16 (the + side) or clears it.
    uint32_t plus = 0, minus = 0;
    for (uint32_t seed = 1; !plus || !minus; ++seed) {
        morvek_core::random::Random r(seed);
        (r.next() & 1 ? plus : minus) = seed;
    }
    const Case cases[] = {
        {"over the floor, rocking +", plus, {100, -50, 200}, 0},
        {"over the floor, rocking -", minus, {100, -50, 200}, 0},
        {"off the stage: 600 above", plus, {9000, -50, 200}, -650},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m2::actor::Actor dying = control_actor(kControlHero, c.at);
        dying.rotation.y = 777;
        morvek_core::random::Random random(c.seed);
        m2::terrain::Cursor cursor;
        const auto leaf = resurrection::Resurrection::create(3, 5, dying, stage, cursor, math, random);
        ASSERT_TRUE(leaf.ok()) << leaf.error();
        EXPECT_EQ(random.calls, 1u);
        const int16_t side = c.seed == plus ? 1 : -1;
        const Vector3<int16_t> rotation{0, 777, int16_t(341 * side)};
        const resurrection::Resurrection expected{
            3, 5, 0, Matrix{math.rotate_yxz(rotation), {c.at.x, c.at.y - 600, c.at.z}}, rotation, int16_t(45 * side),
            c.floor};
        EXPECT_EQ(*leaf, expected);
    }
}

}  // namespace
