// One gameplay frame's geometry over the drawn cast: the hand the rope and
// the item hang from, the blob shadows' cull, the scenery of a full view,
// the straight rope, the world sprites and where the caller's surfaces go.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/morvek2/effects/shadow.h"
#include "pc/morvek2/native/render/builder.h"
#include "pc/morvek2/native/render/geometry.h"
#include "pc/morvek2/native/render/models.h"
#include "pc/settings/graphics.h"
#include "tests/support/mesh_builder.h"
#include "tests/support/morvek2_world.h"

namespace frame_geometry_tests {

namespace render = morvek_pc::morvek2::native::render;
namespace rm = morvek_pc::render_mesh;
namespace m2 = morvek_core::morvek2;
using morvek_core::math::Matrix;
using morvek_test::CastModels;
using morvek_test::DrawnCast;

// The rope has no tag of its own in the geometry, so the tests know its vertices by this colour.
// They compare the floats exactly, so the value has to equal the builder's rope colour to the bit.
constexpr std::array<float, 3> kRope{0.3f, 0.26f, 0.2f};

// The baseline each test starts from: with the fog off the frame is a full view, and with the
// grapple model off the rope comes out as flat screen quads. A test that needs either one switches
// it back on itself.
morvek_pc::settings::Graphics plain_graphics() {
    morvek_pc::settings::Graphics g;
    g.fog = false;
    g.models.grapple = false;
    return g;
}

// World, assets and frame are read from the cast on this call, so a test can change the cast after
// building its models and call again. The inputs are moved on, which hands over their mesh buffer
// and extra surfaces.
morvek_assets::Result<render::Geometry> frame_of(const DrawnCast& cast, const render::Models& models,
                                                 const morvek_pc::settings::Graphics& graphics,
                                                 render::Inputs inputs = {}) {
    return models.geometry(cast.world, cast.assets, cast.frame, graphics, std::move(inputs));
}

// Adds up the batches of one blend mode. A batch range counts vertices, hence the division by
// three: a shadow quad of 6 vertices counts as 2.
size_t triangles_of(const render::Geometry& g, uint8_t blend) {
    size_t n = 0;
    for (const auto& b : g.effects.batches)
        if (b.blend == blend) n += (b.range.end - b.range.start) / 3;
    return n;
}

// Each screen quad of the rope colour, as its six vertices.
std::vector<std::vector<rm::Vertex>> rope_quads(const render::Geometry& g) {
    // Only the first vertex of each six is tested, and the steps run from index 0. A quad is found
    // whole only while everything before it also comes in multiples of six vertices.
    std::vector<std::vector<rm::Vertex>> out;
    const auto& v = g.effects.vertices;
    // Written as i + 5 < size because size() - 5 would wrap round to a huge number on a list
    // shorter than five.
    for (size_t i = 0; i + 5 < v.size(); i += 6)
        if (v[i].color == kRope && (v[i].flags & rm::SCREEN)) out.emplace_back(v.begin() + long(i), v.begin() + long(i + 6));
    return out;
}

TEST(Morvek2FrameGeometry, TheRopeAndTheHeldItemNeedTheHandJoint) {
    struct Case {
        const char* name;
        bool grapple;
        const char* message;
    };
    // The two cases share the missing joint and differ in who asks for the hand first. Clearing
    // the item entries in the second takes the rope away, so the held item is what reports the
    // error.
    for (const Case c : {Case{"grapple", true, "Missing native grapple hand"},
                         Case{"held item", false, "Missing native held-item hand"}}) {
        DrawnCast cast = morvek_test::drawn_cast();
        // Keeps joints 0 to 10, which leaves the rig without its hand.
        cast.world.instances[morvek_test::kCastPlayer].rig.joints.resize(11);
        if (!c.grapple) cast.world.items.entries.clear();
        CastModels set(cast);
        const auto result = frame_of(cast, set.models, plain_graphics());
        ASSERT_FALSE(result.ok()) << c.name;
        EXPECT_EQ(result.error(), c.message) << c.name;
    }
}

TEST(Morvek2FrameGeometry, WithTheRetailFogAShadowPastTheScreenEdgeIsCulled) {
    // Only the guard casts a shadow, its front corner projected at x on a
    // camera 300 away: the feet lie along z, so the front corner is the
    // centre moved 200 along z.
    struct Case {
        int32_t x;
        bool fog;
        uint16_t fog_distance;
        bool drawn;
    };
    // At fog distance 100 the limit is inclusive: 192 is kept and 193 is culled, on either side of
    // the screen. The last two cases repeat 193 with one setting changed, distance 101 and then no
    // fog, and each brings the shadow back.
    const Case cases[] = {{192, true, 100, true},  {193, true, 100, false}, {-193, true, 100, false},
                          {193, true, 101, true},  {193, false, 100, true}};
    for (const Case& c : cases) {
        DrawnCast cast = morvek_test::drawn_cast();
        // The bit is taken from every agent before the guard gets it, so the triangles counted
        // below can only be the guard's shadow.
        for (auto& agent : cast.world.agents) agent.actor.flags &= ~0x100000u;
        cast.world.agents[morvek_test::kCastGuard].actor.flags |= 0x100000u;
        cast.world.instances[morvek_test::kCastGuard].feet = {m2::world::Foot{{c.x, 0, -100}, 0},
                                                              m2::world::Foot{{c.x, 0, 100}, 0}};
        // The feet centre on z 0, so the front corner is at z 200. This translation adds 100,
        // which gives the depth of 300 at which a corner at world x lands on screen x.
        cast.world.camera.view = Matrix{morvek_core::math::kIdentityRotation, {0, 0, 100}};
        cast.world.items.entries.clear();
        cast.world.items.held.reset();
        CastModels set(cast);
        auto graphics = plain_graphics();
        graphics.fog = c.fog;
        graphics.fog_distance = c.fog_distance;
        const auto g = frame_of(cast, set.models, graphics);
        ASSERT_TRUE(g.ok()) << g.error();
        // One shadow is one quad, so two triangles or none.
        EXPECT_EQ(triangles_of(*g, render::kSubtract), c.drawn ? 2u : 0u)
            << "x " << c.x << " fog " << c.fog << " at " << c.fog_distance;
    }
}

TEST(Morvek2FrameGeometry, OnlyLivingShadowCastersThatAreDrawnCastOne) {
    // The player and the guard cast; the corpse is dead and the hidden
    // guard is not drawn.
    DrawnCast cast = morvek_test::drawn_cast();
    CastModels set(cast);
    auto g = frame_of(cast, set.models, plain_graphics());
    ASSERT_TRUE(g.ok()) << g.error();
    EXPECT_EQ(triangles_of(*g, render::kSubtract), 4u);
    // A definition number whose high nibble is 7 casts none.
    cast.world.agents[morvek_test::kCastGuard].actor.kind = 0x71;
    // The registry needs an entry for the changed kind as well. It names the guard's own model, so
    // the guard can still be drawn and the lost shadow is down to the kind alone.
    morvek_assets::morvek2::registry::Actor shadowless;
    shadowless.kind = 0x71;
    shadowless.model = "cast_guard";
    cast.assets.resources.registry.actors.push_back(shadowless);
    g = frame_of(cast, set.models, plain_graphics());
    ASSERT_TRUE(g.ok()) << g.error();
    EXPECT_EQ(triangles_of(*g, render::kSubtract), 2u);
}

TEST(Morvek2FrameGeometry, TheStraightRopeLeavesOutSegmentsBehindTheCamera) {
    // The camera sits 3,000 before the cast's plane.
    struct Case {
        const char* name;
        std::vector<morvek_core::math::Vector3<int32_t>> rope;
        size_t quads;
    };
    // The rope runs from the hand through the listed points, so two points make two segments. In
    // the second case the first point, at z -3500, is an end of both segments and both go. In the
    // third only the last point is at fault, at depth -3000 + 3000 = 0, so the segment from the
    // hand remains.
    const Case cases[] = {
        {"hand, bend, hook", {{-400, -1300, 0}, {-200, -1400, 0}}, 2},
        {"an end behind the camera", {{-400, -1300, -3500}, {-200, -1400, 0}}, 0},
        {"an end on the camera's plane", {{-200, -1400, 0}, {-300, -1300, -3000}}, 1},
    };
    for (const Case& c : cases) {
        DrawnCast cast = morvek_test::drawn_cast();
        std::get<m2::items::grapple::Grapple>(cast.world.items.entries[0].state).rope = c.rope;
        CastModels set(cast);
        const auto g = frame_of(cast, set.models, plain_graphics());
        ASSERT_TRUE(g.ok()) << g.error();
        EXPECT_EQ(rope_quads(*g).size(), c.quads) << c.name;
    }
}

TEST(Morvek2FrameGeometry, ARopeSegmentWithoutScreenLengthIsAQuadOfZeroWidth) {
    DrawnCast cast = morvek_test::drawn_cast();
    auto& grapple = std::get<m2::items::grapple::Grapple>(cast.world.items.entries[0].state);
    // Bend and hook coincide, so the second segment has no direction to take a width across.
    // Dividing by its length would give NaN, which the float comparisons below would fail on.
    grapple.rope = {{-200, -1400, 0}, {-200, -1400, 0}};
    CastModels set(cast);
    const auto g = frame_of(cast, set.models, plain_graphics());
    ASSERT_TRUE(g.ok()) << g.error();
    const auto quads = rope_quads(*g);
    ASSERT_EQ(quads.size(), 2u);
    const auto& flat = quads[1];
    for (const auto& v : flat) {
        EXPECT_FLOAT_EQ(v.position[0], flat[0].position[0]);
        EXPECT_FLOAT_EQ(v.position[1], flat[0].position[1]);
    }
    // The other segment is 1.2 wide across its direction.
    const auto& wide = quads[0];
    // Vertices 0 and 1 are the two sides of the same end of the quad, so their distance is the
    // rope's width.
    const float dx = wide[1].position[0] - wide[0].position[0], dy = wide[1].position[1] - wide[0].position[1];
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 1.2f, 1e-4f);
}

TEST(Morvek2FrameGeometry, TheDetailedRopeIsAppendedAfterTheSurfaces) {
    DrawnCast cast = morvek_test::drawn_cast();
    CastModels set(cast);
    auto graphics = plain_graphics();
    graphics.models.grapple = true;
    const auto g = frame_of(cast, set.models, graphics);
    ASSERT_TRUE(g.ok()) << g.error();
    EXPECT_TRUE(rope_quads(*g).empty());
    // Hand, bend and hook: two pieces of braided tube at the end of the
    // effect geometry, in the world; the last ring is centred on the hook.
    const auto& v = g->effects.vertices;
    // Two pieces of 8 sides with 6 vertices a side make 96.
    ASSERT_GE(v.size(), 96u);
    std::array<float, 3> ring{0, 0, 0};
    // The last 48 vertices are the piece that ends at the hook. Corners 2 and 4 of each side lie
    // on its far ring, which gives 8 × 2 = 16 positions, and a sixteenth of each adds up to their
    // mean.
    for (size_t side = 0; side < 8; ++side)
        for (const size_t corner : {2u, 4u})
            for (size_t a = 0; a < 3; ++a) ring[a] += v[v.size() - 48 + 6 * side + corner].position[a] / 16;
    for (size_t a = 0; a < 3; ++a) EXPECT_NEAR(ring[a], float(morvek_test::kCastHookAt[a]), 1e-2) << a;
}

TEST(Morvek2FrameGeometry, TheCallersSurfacesComeAfterTheBuildersOwn) {
    DrawnCast cast = morvek_test::drawn_cast();
    CastModels set(cast);
    render::Inputs inputs;
    // At the rope's depth (the cast's plane), so only the order tells them
    // apart.
    std::vector<rm::Vertex> tri(3);
    for (auto& v : tri) v.color = {0.9f, 0.1f, 0.9f};
    inputs.extra.push_back({tri, float(morvek_test::kCastCameraDepth), render::kOpaque});
    const auto g = frame_of(cast, set.models, plain_graphics(), std::move(inputs));
    ASSERT_TRUE(g.ok()) << g.error();
    const auto& v = g->effects.vertices;
    const auto extra = std::find_if(v.begin(), v.end(), [](const rm::Vertex& x) {
        return x.color == std::array<float, 3>{0.9f, 0.1f, 0.9f};
    });
    const auto last_rope = std::find_if(v.rbegin(), v.rend(), [](const rm::Vertex& x) { return x.color == kRope; });
    // A triangle that was never appended would give end(), which also lies past the rope, and the
    // order check below would pass on it.
    ASSERT_NE(extra, v.end());
    ASSERT_NE(last_rope, v.rend());
    // Turns the reverse iterator into a forward index: with 10 vertices and the last rope vertex
    // at index 7, rend() - last_rope is 8, less one is 7.
    EXPECT_GT(extra - v.begin(), v.rend() - last_rope - 1);
}

TEST(Morvek2FrameGeometry, InFullViewOnlySceneryStandingForAnObjectIsDrawnAndOnlyOnce) {
    DrawnCast cast = morvek_test::drawn_cast();
    const morvek_test::meshes::PartMesh box = morvek_test::meshes::part_mesh(morvek_test::meshes::cube(50));
    cast.assets.level.object_models = morvek_assets::morvek2::level::Parts{box.part};
    cast.assets.level.draw_distance = 40000;
    m2::environment::Object object;
    object.bounds = 0;
    object.position = {0, -500, 0};
    cast.world.environment.objects = {object};
    // The static entry stands for no object, while the dynamic one stands for object 0, which is
    // also in the world's own list at the same place. The object can therefore be reached twice
    // and must still come out once.
    cast.frame.scenery.models = {{m2::environment::scenery::source::Static{0}, 0, false, {0, -500, 500}, {}},
                                 {m2::environment::scenery::source::Dynamic{0}, 0, false, {0, -500, 0}, {}}};
    CastModels set(cast);
    // The key is taken from the geometry as the level holds it, so the part has to be stored in
    // the level before this line.
    set.models.scene.meshes[morvek_pc::visuals::models::identity(cast.assets.level.object_models->at(0).geometry)] =
        box.mesh;
    const size_t one = box.mesh.triangles.size() * 3;
    struct Case {
        bool fog;
        size_t scenery;
    };
    // Static scenery appears only with the fog on. The object is there in both views, and a count
    // of twice `one` would mean it was drawn from both lists.
    for (const Case c : {Case{false, 0}, Case{true, one}}) {
        auto graphics = plain_graphics();
        graphics.fog = c.fog;
        const auto g = frame_of(cast, set.models, graphics);
        ASSERT_TRUE(g.ok()) << g.error();
        EXPECT_EQ(g->scenery.size(), c.scenery) << "fog " << c.fog;
        EXPECT_EQ(g->scenery_objects.size(), one) << "fog " << c.fog;
    }
}

TEST(Morvek2FrameGeometry, TheMeshBufferHandedBackIsEmptiedAndKeepsItsStorage) {
    DrawnCast cast = morvek_test::drawn_cast();
    CastModels set(cast);
    render::Inputs inputs;
    // The sizes stand for a previous frame's leftovers. 5000 vertices is more than this frame's
    // 1728 indices could use, so that capacity shows the storage was kept.
    inputs.mesh.vertices.resize(5000);
    inputs.mesh.indices.resize(7);
    const auto g = frame_of(cast, set.models, plain_graphics(), std::move(inputs));
    ASSERT_TRUE(g.ok()) << g.error();
    EXPECT_GE(g->mesh.vertices.capacity(), 5000u);
    // Three bodies of 15 cubes, the sword, the hook and the item in hand.
    EXPECT_EQ(g->mesh.indices.size(), size_t(3 * 15 + 3) * 36);
}

}  // namespace frame_geometry_tests
