// The braided rope: the tube along a polyline, and the main game's rope
// curve from its effect table, its sampled curves and the pulled hero.
#include "pc/visuals/contact/rope.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/effects/effects.h"
#include "core/game/game.h"

namespace contact_rope_test {

namespace fx = morvek_core::effects;
namespace rope = morvek_pc::visuals::contact::rope;
using morvek_core::game::Game;
using morvek_pc::render_effects::Geometry;
using morvek_pc::render_effects::Vec3;
using morvek_pc::render_mesh::Vertex;

float norm(const Vec3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// The centre of the ring at the far end of segment `k` (its P2 and P3
// corners).
Vec3 far_ring(const Geometry& g, size_t k) {
    Vec3 sum{0, 0, 0};
    for (size_t side = 0; side < 8; ++side)
        for (const size_t corner : {2u, 4u})
            for (size_t a = 0; a < 3; ++a) sum[a] += g.vertices[48 * k + 6 * side + corner].position[a] / 16;
    return sum;
}

TEST(RopePath, AnEightSidedBraidedTubeAroundThePoints) {
    const std::vector<Vec3> points = {{0, 0, 0}, {100, 0, 0}};
    const Geometry g = rope::path(points);
    ASSERT_EQ(g.vertices.size(), 48u);
    ASSERT_EQ(g.batches.size(), 1u);
    EXPECT_EQ(g.batches[0].range.end, 48u);
    EXPECT_EQ(g.batches[0].blend, 0);
    for (const Vertex& v : g.vertices) {
        EXPECT_EQ(v.flags, 48u);
        EXPECT_NEAR(norm(v.normal), 1, 1e-5);
        EXPECT_NEAR(v.normal[0], 0, 1e-6) << "radial: across the rope";
        EXPECT_NEAR(std::hypot(v.position[1], v.position[2]), 16, 1e-4);
        const float bright = v.color[0] / 0.38f;
        EXPECT_NEAR(v.color[1], 0.3f * bright, 1e-6);
        EXPECT_GE(bright, 0.6f - 1e-6f);
        EXPECT_LE(bright, 1.0f + 1e-6f);
        EXPECT_EQ(v.opacity, 1.0f);
    }
    // Side 0 at the first point: brightness 0.8 + 0.2 sin(0); at the second
    // the braid has turned by 2.5.
    EXPECT_FLOAT_EQ(g.vertices[0].color[0], 0.38f * 0.8f);
    EXPECT_NEAR(g.vertices[2].color[0], 0.38f * (0.8f + 0.2f * std::sin(-2.5f)), 1e-6);
    EXPECT_EQ(far_ring(g, 0)[0], 100);

    // A repeated point draws nothing but turns the braid.
    const std::vector<Vec3> repeated = {{0, 0, 0}, {0, 0, 0}, {100, 0, 0}};
    const Geometry r = rope::path(repeated);
    ASSERT_EQ(r.vertices.size(), 48u);
    EXPECT_NEAR(r.vertices[0].color[0], 0.38f * (0.8f + 0.2f * std::sin(-2.5f)), 1e-6);

    const std::vector<Vec3> one = {{1, 2, 3}};
    const Geometry single = rope::path(one);
    EXPECT_TRUE(single.vertices.empty());
    EXPECT_EQ(single.batches.size(), 1u);
}

void fly(Game& game, size_t slot, Vec3 from, Vec3 to, int16_t progress, uint8_t landed, Vec3 bend = {0, -500, 0}) {
    fx::wire::FlyWire w;
    w.from = {int32_t(from[0]), int32_t(from[1]), int32_t(from[2])};
    w.to = {int32_t(to[0]), int32_t(to[1]), int32_t(to[2])};
    w.middle = {(w.from.x + w.to.x) / 2, (w.from.y + w.to.y) / 2, (w.from.z + w.to.z) / 2};
    w.control = {w.middle.x + int32_t(bend[0]), w.middle.y + int32_t(bend[1]), w.middle.z + int32_t(bend[2])};
    w.progress = progress;
    w.landed = landed;
    w.duration = 10;
    game.effects.slots[slot] = w;
}

void sampled(Game& game, Vec3 end, bool drawn = true) {
    fx::wire::Wire w;
    w.points = {{0, 0, 0}, {int32_t(end[0]), int32_t(end[1]), int32_t(end[2])}};
    if (drawn) w.drawn_hook = std::pair{morvek_core::math::Matrix{}, false};
    game.effects.wires.push_back(w);
}

TEST(DravelRope, SegmentsFollowTheFlownPartOfTheRope) {
    struct Case {
        const char* name;
        Vec3 to;
        int16_t progress;
        bool curve;
        size_t segments;
    };
    const Case cases[] = {
        {"1,800 half flown", {1800, 0, 0}, 2048, false, 5},
        {"30,000 fully flown", {30000, 0, 0}, 4096, false, 96},
        {"counter 0 without a curve", {1800, 0, 0}, 0, false, 0},
        {"counter 0 with a curve", {1800, 0, 0}, 0, true, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Game game;
        fly(game, 7, {0, 0, 0}, k.to, k.progress, 0);
        if (k.curve) sampled(game, {900, -100, 50});
        const Geometry g = rope::dravel::geometry(game);
        EXPECT_EQ(g.vertices.size(), 48 * k.segments);
        ASSERT_EQ(g.batches.size(), 1u);
        if (k.curve) {
            const Vec3 tip = far_ring(g, 1);
            EXPECT_NEAR(tip[0], 900, 1e-3);
            EXPECT_NEAR(tip[1], -100, 1e-3);
            EXPECT_NEAR(tip[2], 50, 1e-3);
            const Vec3 middle = far_ring(g, 0);
            EXPECT_NEAR(middle[0], 450, 1e-3) << "straight from the start to the curve's end";
            EXPECT_NEAR(middle[1], -50, 1e-3);
        }
    }
}

TEST(DravelRope, ACaughtRopeStraightensInFifths) {
    for (int16_t counter = 0; counter <= 7; ++counter) {
        SCOPED_TRACE(counter);
        Game game;
        fly(game, 0, {0, 0, 0}, {3600, 0, 0}, counter, 1);
        const Geometry g = rope::dravel::geometry(game);
        ASSERT_EQ(g.vertices.size(), 48u * 20);
        // The curve's middle (after 10 of 20 segments) sags toward the bend
        // point by the part not yet straightened: Q(0.5) = mid + control / 2.
        const float u = std::clamp((float(counter) - 1) / 5, 0.0f, 1.0f);
        EXPECT_NEAR(far_ring(g, 9)[1], -500 * (1 - u) / 2, 1e-2);
    }
}

TEST(DravelRope, ThePulledHeroRopeAndWhatIsEmpty) {
    Game game;
    EXPECT_TRUE(rope::dravel::geometry(game).vertices.empty()) << "no rope, no curves";
    EXPECT_EQ(rope::dravel::geometry(game).batches.size(), 1u);

    sampled(game, {0, 0, 3600});
    EXPECT_TRUE(rope::dravel::geometry(game).vertices.empty()) << "no hero";
    game.roster.slots.resize(1);
    morvek_core::actor::Actor hero;
    hero.motion.action = 0x0402;
    hero.models.assign(14, 0);
    game.roster.slots[0] = hero;
    game.roster.live = {0};
    game.scene.models.resize(3);
    game.scene.models[2].world.translation = {0, -100, 0};
    EXPECT_TRUE(rope::dravel::geometry(game).vertices.empty()) << "a hero of 14 parts";
    hero.models.assign(15, 0);
    hero.models[14] = 9;
    game.roster.slots[0] = hero;
    EXPECT_TRUE(rope::dravel::geometry(game).vertices.empty()) << "its part outside the scene";
    hero.models[14] = 2;
    game.roster.slots[0] = hero;
    game.camera.target = {0, -100, 3600};
    const Geometry pulled = rope::dravel::geometry(game);
    ASSERT_EQ(pulled.vertices.size(), 48u * 20) << "3,600 / 180";
    // The hand to the target, sagging by a 32nd of the length at its middle
    // (half of it on the curve), and moved by half the tip's correction of
    // 100: the tip is pinned on the sampled curve's end.
    EXPECT_NEAR(far_ring(pulled, 9)[1], -100 + 3600.0f / 32 / 2 + 50, 1e-2);
    const Vec3 tip = far_ring(pulled, 19);
    EXPECT_NEAR(tip[2], 3600, 1e-2);
    EXPECT_NEAR(tip[1], 0, 1e-2) << "pinned on the sampled curve's end";
    hero.motion.action = 0x0401;
    game.roster.slots[0] = hero;
    EXPECT_TRUE(rope::dravel::geometry(game).vertices.empty()) << "not pulled";
}

}  // namespace contact_rope_test
