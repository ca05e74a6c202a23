// The second game's geometry builder: where each draw style sends a model's
// triangles, the depth cue's culling, darkening and ramp, posed and grounded
// parts, scenery placements, blob shadows and the fog settings.
#include "pc/morvek2/native/render/builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/morvek2/effects/shadow.h"
#include "pc/settings/graphics.h"
#include "tests/support/math_tables.h"
#include "tests/support/mesh_builder.h"

namespace {

namespace render = morvek_pc::morvek2::native::render;
namespace rm = morvek_pc::render_mesh;
namespace model = morvek_assets::model;
using morvek_core::math::Matrix;
using morvek_pc::visuals::models::Meshes;
using morvek_test::meshes::part_mesh;
using morvek_test::meshes::PartMesh;
using Colour = std::array<float, 3>;

// Both fog bits together. Comparing the masked flags with this whole value requires both to be
// set, and comparing them with 0 requires both to be clear, so a vertex carrying just one of the
// two fails either way.
constexpr uint32_t kFogged = rm::BAKED_FOG | rm::FOG;

// A 100-unit square facing the camera at depth z: four corners, two
// triangles sharing the diagonal.
PartMesh square(float z, uint32_t flags, Colour colour, uint32_t page = 0) {
    // Corners 1 and 2 are the shared diagonal. Listing the second triangle as 1, 3, 2 gives it the
    // same winding as 0, 1, 2, so the square faces one way as a whole.
    std::vector<rm::Vertex> corners(4);
    const std::array<std::array<float, 2>, 4> xy{{{-50, -50}, {50, -50}, {-50, 50}, {50, 50}}};
    for (size_t i = 0; i < 4; ++i) {
        corners[i].position = {xy[i][0], xy[i][1], z};
        corners[i].flags = flags;
        corners[i].color = colour;
        corners[i].page = page;
    }
    return part_mesh(std::move(corners), {{0, 1, 2}, {1, 3, 2}});
}

// One triangle whose corners lie at the three depths.
PartMesh triangle_at(std::array<float, 3> z, Colour colour, uint32_t flags = 0) {
    // The depths are given per corner so that a case can put one corner past a depth limit while
    // the other two stay short of it.
    std::vector<rm::Vertex> corners(3);
    const std::array<std::array<float, 2>, 3> xy{{{-50, -50}, {50, -50}, {0, 50}}};
    for (size_t i = 0; i < 3; ++i) {
        corners[i].position = {xy[i][0], xy[i][1], z[i]};
        corners[i].flags = flags;
        corners[i].color = colour;
    }
    return part_mesh(std::move(corners), {{0, 1, 2}});
}

// A ramp whose red never maps to itself, so a colour passed through it
// twice is told from one passed once: entry i is (255 − i, i, 0).
render::Shading reversed_ramp() {
    // Entry 200 is (55, 200, 0). A second pass would look up red 55 and give (200, 55, 0), so a
    // colour ramped twice cannot pass for one ramped once.
    render::Shading s;
    for (size_t i = 0; i < 256; ++i) s.entries[i] = {uint8_t(255 - i), uint8_t(i), 0};
    return s;
}

// The colour expected after one pass through the ramp. The scale is the byte value that counts as
// full: 255 for untextured faces, 128 for textured ones, where results above 1 are possible.
Colour ramped(const render::Shading& s, size_t index, float scale) {
    const auto& e = s.entries[index];
    return {e[0] / scale, e[1] / scale, e[2] / scale};
}

// Every vertex the builder produced, wherever it went.
std::vector<rm::Vertex> everything(const render::Builder& b) {
    // Joins the stores in a fixed order: mesh, scenery, scenery objects, surfaces. Within a store
    // the drawing order is kept, so when a case fills just one store, output i can be compared
    // with corner i. Vertices shared through indices appear once.
    std::vector<rm::Vertex> out = b.mesh.vertices;
    out.insert(out.end(), b.scenery.begin(), b.scenery.end());
    out.insert(out.end(), b.scenery_objects.begin(), b.scenery_objects.end());
    for (const auto& s : b.surfaces) out.insert(out.end(), s.vertices.begin(), s.vertices.end());
    return out;
}

// Indexed and Plain both end in the builder's mesh. They differ in whether triangles share
// corners, so the square gives 4 vertices on the first and 6 on the second, with 6 indices on
// both.
enum class Where { Indexed, Plain, Scenery, Objects, Surfaces };

TEST(Morvek2RenderBuilder, EachStyleSendsItsTrianglesWhereItSaysWithoutTheCue) {
    const render::Shading ramp = reversed_ramp();
    // Red is exactly 200 of 255, so the ramp lookup lands on entry 200 without rounding. Green and
    // blue differ from red, which shows that the lookup goes by red.
    const Colour colour{200.0f / 255, 0.25f, 0.75f};
    struct Case {
        uint8_t style;
        Where where;
        bool ramped;
        bool blend_all;
    };
    // Styles 0 and 1 keep the model's own colour and the rest go through the ramp. Style 200
    // stands for numbers past 7, which are drawn like styles 4 and 7. Only style 1 also sets the
    // blend-all flag.
    const Case cases[] = {
        {0, Where::Indexed, false, false}, {1, Where::Surfaces, false, true}, {2, Where::Scenery, true, false},
        {3, Where::Objects, true, false},  {4, Where::Indexed, true, false},  {5, Where::Surfaces, true, false},
        {6, Where::Plain, true, false},    {7, Where::Indexed, true, false},  {200, Where::Indexed, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.style));
        // Far beyond where any cue would end: without one nothing is culled.
        PartMesh part = square(60000, 0, colour);
        Meshes meshes;
        // The part alone is not enough to draw: the builder finds its faces through the mesh set,
        // so the part has to be added before the call to model.
        part.add_to(meshes);
        render::Builder b;
        b.shading = ramp;
        b.model(meshes, part.part, Matrix::identity(), c.style);

        const size_t drawn = c.where == Where::Indexed ? 4 : 6;  // shared corners only on the indexed path
        EXPECT_EQ(b.mesh.vertices.size(), c.where == Where::Indexed || c.where == Where::Plain ? drawn : 0u);
        EXPECT_EQ(b.mesh.indices.size(), c.where == Where::Indexed || c.where == Where::Plain ? 6u : 0u);
        EXPECT_EQ(b.scenery.size(), c.where == Where::Scenery ? 6u : 0u);
        EXPECT_EQ(b.scenery_objects.size(), c.where == Where::Objects ? 6u : 0u);
        // A translucent model gives one surface per triangle, so the square makes two, each with
        // its own depth.
        EXPECT_EQ(b.surfaces.size(), c.where == Where::Surfaces ? 2u : 0u);
        if (c.where == Where::Indexed || c.where == Where::Plain)
            EXPECT_EQ(b.mesh.ranges, (std::vector<rm::Range>{{0, drawn, 0, 6}}));
        else
            EXPECT_TRUE(b.mesh.ranges.empty());
        for (const auto& s : b.surfaces) EXPECT_EQ(s.blend, render::kQuarter);

        // Nothing darkened; the ramp applied once where the style has it.
        const Colour expected = c.ramped ? ramped(ramp, 200, 255) : colour;
        for (const rm::Vertex& v : everything(b)) {
            EXPECT_EQ(v.color, expected);
            EXPECT_EQ((v.flags & rm::SCENERY) != 0, c.where == Where::Scenery || c.where == Where::Objects);
            EXPECT_EQ((v.flags & rm::TRANSLUCENT) != 0, c.where == Where::Surfaces);
            EXPECT_EQ((v.flags & rm::BLEND_ALL) != 0, c.blend_all);
            EXPECT_EQ(v.flags & kFogged, 0u);
            if (c.where == Where::Surfaces) {
                // The square's page is 0, so these rate bits come from the style itself. Rate 3
                // goes together with the quarter blend expected above.
                EXPECT_EQ(v.page & render::kRateMask, 3u << render::kRateShift);
            }
        }
    }
}

TEST(Morvek2RenderBuilder, TheDepthCueCullsDarkensAndTints) {
    // Start 100 depth units (1,600 world units) out; the far end 256 units
    // (4,096 world units) beyond it.
    constexpr int32_t kStart = 100;
    // With red 1.0 and a corner 64 units into the cue, an untextured face looks up entry 255 − 64
    // = 191, which is (64, 191, 0). A textured face counts 128 as full and looks up 128 − 64 = 64,
    // which is (191, 64, 0).
    const render::Shading ramp = reversed_ramp();
    // Three different channels tell the two effects apart: darkening subtracts the same amount
    // from each channel, while tinting replaces all three with an entry chosen by red.
    const Colour colour{1.0f, 0.75f, 0.5f};
    // (100 + 64) × 16 = 2624 world units, and the far end below is (100 + 256) × 16 = 5696.
    const float at_q64 = (kStart + 64) * 16.0f;  // every corner 64 units past the start
    const float far = (kStart + 256) * 16.0f;
    struct Case {
        const char* name;
        uint8_t style;
        bool imported;
        std::array<float, 3> z;
        uint32_t flags;
        size_t drawn;                  // vertices out
        std::array<Colour, 3> expect;  // per corner, when drawn
    };
    // 64 units past the start take 64 ÷ 128 = 0.5 off each channel, which brings blue exactly to
    // 0.
    const Colour dark64{0.5f, 0.25f, 0.0f};
    // A triangle is culled only when all its corners reach the far end. With one corner 16 world
    // units nearer it stays, but about 255 ÷ 128 is taken off, so the colours clamp at black. In
    // the mixed-depth cases one depth decides for the whole triangle whether it darkens. After
    // that each corner uses its own: at depth 40 nothing is taken off, and at 150 the loss is 50 ÷
    // 128.
    const Case cases[] = {
        {"every corner at the far end", 0, false, {far, far, far}, 0, 0, {}},
        {"far, scenery", 2, false, {far, far, far}, 0, 0, {}},
        {"far, ramp", 4, false, {far, far, far}, 0, 0, {}},
        {"one corner nearer keeps it", 0, false, {far, far, far - 16}, 0, 3,
         {Colour{0, 0, 0}, Colour{0, 0, 0}, Colour{0, 0, 0}}},
        {"style 0 darkens", 0, false, {at_q64, at_q64, at_q64}, 0, 3, {dark64, dark64, dark64}},
        {"style 1 darkens", 1, false, {at_q64, at_q64, at_q64}, 0, 3, {dark64, dark64, dark64}},
        {"style 2 tints", 2, false, {at_q64, at_q64, at_q64}, 0, 3,
         {ramped(ramp, 191, 255), ramped(ramp, 191, 255), ramped(ramp, 191, 255)}},
        {"style 2 darkens on an imported stage", 2, true, {at_q64, at_q64, at_q64}, 0, 3, {dark64, dark64, dark64}},
        {"style 3 darkens on an imported stage", 3, true, {at_q64, at_q64, at_q64}, 0, 3, {dark64, dark64, dark64}},
        {"style 4 tints on an imported stage", 4, true, {at_q64, at_q64, at_q64}, 0, 3,
         {ramped(ramp, 191, 255), ramped(ramp, 191, 255), ramped(ramp, 191, 255)}},
        {"textured tint counts 128 to full", 4, false, {at_q64, at_q64, at_q64}, rm::TEXTURED, 3,
         {ramped(ramp, 64, 128), ramped(ramp, 64, 128), ramped(ramp, 64, 128)}},
        // Depths 40, 40 and 150: the mean (76) is short of the start, the
        // largest is past it, which scenery uses.
        {"mean depth short of the start", 0, false, {640, 640, 2400}, 0, 3, {colour, colour, colour}},
        {"scenery's largest depth past it", 2, true, {640, 640, 2400}, 0, 3,
         {colour, colour, Colour{1.0f - 50.0f / 128, 0.75f - 50.0f / 128, 0.5f - 50.0f / 128}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PartMesh part = triangle_at(c.z, colour, c.flags);
        Meshes meshes;
        part.add_to(meshes);
        render::Builder b;
        b.shading = ramp;
        // Giving the cue a value is what switches it on; the builders in the test above leave it
        // unset and neither cull nor darken.
        b.depth_cue = kStart;
        b.imported_stage = c.imported;
        b.model(meshes, part.part, Matrix::identity(), c.style);
        const auto out = everything(b);
        // This has to stop the case on a mismatch, because the loop below indexes the three
        // expected colours by output vertex.
        ASSERT_EQ(out.size(), c.drawn);
        // With the cue on no style takes the indexed path.
        if (!b.mesh.vertices.empty()) {
            EXPECT_EQ(b.mesh.vertices.size(), b.mesh.indices.size());
        }
        for (size_t i = 0; i < out.size(); ++i)
            for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(out[i].color[k], c.expect[i][k], 1e-6f) << i << " " << k;
    }
}

TEST(Morvek2RenderBuilder, OnAStageWithoutRampTheTintComesFromRedAlone) {
    // The identity ramp: (round(128 × red) − q) ÷ 128 on every channel.
    const Colour colour{0.75f, 0.1f, 0.9f};
    // The corners lie 32 units past the start, so red 0.75 becomes 96 − 32 = 64, and 64 ÷ 128 =
    // 0.5 on each channel. The green of 0.1 and blue of 0.9 leave no trace.
    PartMesh part = triangle_at({(100 + 32) * 16.0f, (100 + 32) * 16.0f, (100 + 32) * 16.0f}, colour, rm::TEXTURED);
    Meshes meshes;
    part.add_to(meshes);
    render::Builder b;
    // No shading is assigned here, so the builder's default ramp is the one in use.
    b.depth_cue = 100;
    b.model(meshes, part.part, Matrix::identity(), render::kRampStyle);
    ASSERT_EQ(b.mesh.vertices.size(), 3u);
    for (const auto& v : b.mesh.vertices) EXPECT_EQ(v.color, (Colour{0.5f, 0.5f, 0.5f}));
}

TEST(Morvek2RenderBuilder, TranslucentFacesOfAnIndexedModelBecomeSurfaces) {
    // An opaque square and one triangle at console rate 1 in one mesh.
    std::vector<rm::Vertex> corners(7);
    const std::array<std::array<float, 3>, 7> p{
        {{-50, -50, 900}, {50, -50, 900}, {-50, 50, 900}, {50, 50, 900}, {0, 0, 500}, {40, 0, 500}, {0, 40, 500}}};
    for (size_t i = 0; i < 7; ++i) {
        corners[i].position = p[i];
        corners[i].color = {0.5f, 0.5f, 0.5f};
        // Only corners 4 to 6 are translucent, and their rate sits in the page bits. The style is
        // the plain one, so the additive blend expected below can come only from the vertices.
        if (i >= 4) {
            corners[i].flags = rm::TRANSLUCENT;
            corners[i].page = 1u << render::kRateShift;
        }
    }
    PartMesh part = part_mesh(corners, {{0, 1, 2}, {1, 3, 2}, {4, 5, 6}});
    // A part whose mesh is in the set but has no faces, as opposed to the default part drawn
    // later, which has no mesh in the set at all.
    PartMesh empty = part_mesh({}, std::vector<std::array<uint32_t, 3>>{});
    Meshes meshes;
    part.add_to(meshes);
    empty.add_to(meshes);
    for (const bool fog : {false, true}) {
        SCOPED_TRACE(fog);
        render::Builder b;
        b.fog = fog;
        b.model(meshes, part.part, Matrix::identity(), render::kPlainStyle);
        // A model without faces, and one the set does not hold, add nothing.
        b.model(meshes, empty.part, Matrix::identity(), render::kPlainStyle);
        b.model(meshes, model::Part{}, Matrix::identity(), render::kPlainStyle);
        // Six indices are the opaque square alone: the translucent triangle's three must not be
        // drawn a second time in the mesh. The single range shows that the two empty models did
        // not leave ranges of length zero behind.
        EXPECT_EQ(b.mesh.indices.size(), 6u);
        EXPECT_EQ(b.mesh.ranges.size(), 1u);
        ASSERT_EQ(b.surfaces.size(), 1u);
        EXPECT_EQ(b.surfaces[0].blend, render::kAdd);
        EXPECT_FLOAT_EQ(b.surfaces[0].depth, 500.0f);
        // The fog setting has to reach the opaque mesh and the split-off surface alike, so the
        // vertices of both are checked.
        for (const auto& v : everything(b)) EXPECT_EQ(v.flags & kFogged, fog ? kFogged : 0u);
    }
}

TEST(Morvek2RenderBuilder, ProjectsAndAppendsSurfacesAtTheirMeanDepth) {
    render::Builder b;
    // The camera moves the point (90, 40, 500) to (100, 20, 1500). With the default projection of
    // 300 that gives x = 300 × 100 ÷ 1500 = 20 and y = 4, and the third value is the depth in
    // view, not the world z.
    b.camera.translation = {10, -20, 1000};
    const auto p = b.project({90, 40, 500});
    EXPECT_FLOAT_EQ(p[0], 300.0f * 100 / 1500);
    EXPECT_FLOAT_EQ(p[1], 300.0f * 20 / 1500);
    EXPECT_FLOAT_EQ(p[2], 1500.0f);
    b.projection = 120.0f;
    EXPECT_FLOAT_EQ(b.project({90, 40, 500})[0], 120.0f * 100 / 1500);

    b.fog = true;
    std::vector<rm::Vertex> vertices(3);
    vertices[0].position = {0, 0, 0};
    // With the camera's 1000 added, the three depths are 1000, 1600 and 1300, whose mean is the
    // 1300 expected below.
    vertices[1].position = {0, 0, 600};
    vertices[2].position = {0, 0, 300};
    // A vertex already in screen space takes no fog, even when its neighbours in the same surface
    // do.
    vertices[2].flags = rm::SCREEN;
    b.surface(vertices, render::kHalf);
    ASSERT_EQ(b.surfaces.size(), 1u);
    EXPECT_FLOAT_EQ(b.surfaces[0].depth, 1300.0f);
    EXPECT_EQ(b.surfaces[0].blend, render::kHalf);
    EXPECT_TRUE(b.surfaces[0].vertices[0].flags & rm::FOG);
    EXPECT_FALSE(b.surfaces[0].vertices[2].flags & rm::FOG);
}

TEST(Morvek2RenderBuilder, PartsArePosedAndGroundedOnTheRoot) {
    const auto& math = morvek_test::synthetic_math();
    // The root part reaches 50 up, its child 10 below the root; a third
    // part far below is past the count.
    auto box = [](float top, float bottom, int16_t number, int16_t parent) {
        // Y grows downwards, so the top is the smaller number. The four corners are not in one
        // plane, which gives the part extent on all three axes once it is turned.
        std::vector<rm::Vertex> corners(4);
        const std::array<std::array<float, 3>, 4> p{
            {{-20, top, -20}, {20, top, 20}, {-20, bottom, 20}, {20, bottom, -20}}};
        for (size_t i = 0; i < 4; ++i) corners[i].position = p[i];
        return part_mesh(std::move(corners), {{0, 1, 2}, {1, 3, 2}}, number, parent);
    };
    std::vector<PartMesh> rig;
    rig.reserve(3);
    rig.push_back(box(-50, 0, 0, -1));
    rig.push_back(box(-20, 10, 1, 0));
    rig.push_back(box(400, 500, 2, 0));
    Meshes meshes;
    std::vector<model::Part> parts;
    for (auto& r : rig) {
        r.add_to(meshes);
        // The part is moved out only after its mesh has been added to the set, since adding needs
        // the part still in place.
        parts.push_back(std::move(r.part));
    }
    struct Case {
        const char* name;
        morvek_core::math::Vector3<int16_t> angles;
    };
    for (const Case& c : {Case{"upright", {0, 0, 0}}, Case{"pitched and turned", {300, 1024, 0}}}) {
        SCOPED_TRACE(c.name);
        // 1024 is a quarter turn, so 300 is a pitch of about 26 degrees. The root stands at height
        // 1000, which is where the lowest point must end up.
        const Matrix root{math.rotate_yxz(c.angles), {100, 1000, -300}};
        render::Builder loose, grounded;
        // The count of 2 leaves out the third box. If its bottom at 500 were measured, grounding
        // would lift the model by 500 instead of 10.
        ASSERT_TRUE(loose.parts(meshes, parts, 2, root, math, false).ok());
        ASSERT_TRUE(grounded.parts(meshes, parts, 2, root, math, true).ok());
        // Two parts of four corners, indexed, each its own range, posed in
        // the ramp style.
        ASSERT_EQ(grounded.mesh.vertices.size(), 8u);
        EXPECT_EQ(grounded.mesh.ranges.size(), 2u);
        // The lowest point is the largest y, so the search starts at minus infinity and takes the
        // maximum.
        float lowest = -std::numeric_limits<float>::infinity();
        for (size_t i = 0; i < 8; ++i) {
            lowest = std::max(lowest, grounded.mesh.vertices[i].position[1]);
            // Grounding may shift the model only along the vertical, so x and z must match the
            // loose copy.
            EXPECT_FLOAT_EQ(grounded.mesh.vertices[i].position[0], loose.mesh.vertices[i].position[0]);
            EXPECT_FLOAT_EQ(grounded.mesh.vertices[i].position[2], loose.mesh.vertices[i].position[2]);
        }
        // The lowest point on the root's height, within the integer
        // rounding of the rotated corners.
        EXPECT_NEAR(lowest, 1000.0f, 1.0f);
        // Upright, the child's bottom 10 below the root is the lowest point, so each vertex rises
        // by exactly 10. In the turned pose the lift depends on the rotation, and only the
        // resulting lowest height is checked.
        if (c.angles == morvek_core::math::Vector3<int16_t>{0, 0, 0}) {
            for (size_t i = 0; i < 8; ++i) {
                EXPECT_FLOAT_EQ(grounded.mesh.vertices[i].position[1], loose.mesh.vertices[i].position[1] - 10);
            }
        }
    }

    // A part list whose parents loop draws nothing.
    std::vector<model::Part> cyclic(2);
    // Each part names the other as its parent, so following parents never reaches a root. The call
    // must report this before it adds any geometry.
    cyclic[0].number = 0;
    cyclic[0].parent = 1;
    cyclic[1].number = 1;
    cyclic[1].parent = 0;
    render::Builder b;
    const auto failed = b.parts(meshes, cyclic, 2, Matrix::identity(), math, true);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "Cyclic model hierarchy");
    EXPECT_TRUE(everything(b).empty());
}

TEST(Morvek2RenderBuilder, SceneryPlacementsPickTheirModelByIndexOrKey) {
    const auto& math = morvek_test::synthetic_math();
    PartMesh listed = square(0, 0, {0.5f, 0.5f, 0.5f});
    PartMesh keyed = square(0, 0, {0.5f, 0.5f, 0.5f});
    Meshes meshes;
    listed.add_to(meshes);
    keyed.add_to(meshes);
    std::vector<model::Part> list;
    list.push_back(std::move(listed.part));
    std::map<uint32_t, model::Part> by_key;
    // The list holds only index 0 and the map only key 7. Number 0 is therefore valid as an index
    // but unknown as a key, which shows that the two lookups do not fall back on each other.
    by_key.emplace(7, std::move(keyed.part));
    const render::SceneryModels models{list, &by_key};
    struct Case {
        const char* name;
        bool by_key;
        uint32_t model;
        bool object;
        bool found;
    };
    const Case cases[] = {
        {"by index", false, 0, false, true},
        {"by key, an object", true, 7, true, true},
        {"index past the list", false, 1, false, false},
        {"unknown key", true, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        render::Builder b;
        const render::SceneryPlacement placement{
            .by_key = c.by_key, .model = c.model, .translation = {0, 0, 2000}, .angles = {0, 1024, 0},
            .object = c.object};
        const auto drawn = b.scenery_placement(meshes, models, math, placement);
        // A missing model is an error, not a silent skip, and the builder stays empty, so there is
        // no geometry left to examine.
        if (!c.found) {
            ASSERT_FALSE(drawn.ok());
            EXPECT_EQ(drawn.error(), "Missing native scenery model");
            EXPECT_TRUE(everything(b).empty());
            continue;
        }
        ASSERT_TRUE(drawn.ok()) << drawn.error();
        const auto& out = c.object ? b.scenery_objects : b.scenery;
        ASSERT_EQ(out.size(), 6u);
        EXPECT_TRUE((c.object ? b.scenery : b.scenery_objects).empty());
        // A quarter turn about the vertical takes x to z (or −z): the square
        // now lies across the view at x = 0.
        for (const auto& v : out) {
            EXPECT_NEAR(v.position[0], 0.0f, 1e-3f);
            EXPECT_NEAR(std::abs(v.position[2] - 2000.0f), 50.0f, 1e-3f);
            EXPECT_TRUE(v.flags & rm::SCENERY);
        }
    }
}

TEST(Morvek2RenderBuilder, AShadowIsASubtractiveQuadOneUnitAboveItsCorners) {
    morvek_core::morvek2::effects::shadow::Shadow shadow;
    shadow.centre = {1000, 600, 3000};
    // Corners are offsets from the centre with heights of their own, so the quad can follow a
    // slope: corner 2 comes out at 600 + 2 − 1 = 601.
    shadow.corners = {{{-30, 0, -40}, {30, 0, -40}, {-30, 2, 40}, {30, -2, 40}}};
    const morvek_pc::render_effects::QuadTexture texture{
        .width = 16, .height = 8, .page = 0x10A, .palette = 0x7F00, .u = 32, .v = 64};
    render::Builder b;
    b.fog = true;
    b.shadow(shadow, texture);
    // Unlike a translucent model, which gives a surface per triangle, the shadow is one surface of
    // six vertices with one depth.
    ASSERT_EQ(b.surfaces.size(), 1u);
    const auto& s = b.surfaces[0];
    EXPECT_EQ(s.blend, render::kSubtract);
    ASSERT_EQ(s.vertices.size(), 6u);
    const std::array<size_t, 6> order{0, 1, 2, 1, 3, 2};
    // The far texel edges stop 0.01 short: 32 + 16 − 0.01 = 47.99 and 64 + 8 − 0.01 = 71.99. The
    // coordinates thus stay inside the texture's own area of the page.
    const std::array<std::array<float, 2>, 4> texels{{{32, 64}, {47.99f, 64}, {32, 71.99f}, {47.99f, 71.99f}}};
    for (size_t i = 0; i < 6; ++i) {
        const auto& v = s.vertices[i];
        const auto& corner = shadow.corners[order[i]];
        EXPECT_EQ(v.position, (std::array<float, 3>{float(1000 + corner.x), float(600 + corner.y) - 1.0f,
                                                    float(3000 + corner.z)}))
            << i;
        EXPECT_NEAR(v.uv[0], texels[order[i]][0], 1e-4f) << i;
        EXPECT_NEAR(v.uv[1], texels[order[i]][1], 1e-4f) << i;
        EXPECT_EQ(v.color, (Colour{1, 1, 1}));
        EXPECT_EQ(v.page, 0x10Au);
        EXPECT_EQ(v.palette, 0x7F00u);
        // An exact comparison, so further flags would fail too. The fog bit is there because the
        // builder's fog is on.
        EXPECT_EQ(v.flags, rm::TEXTURED | rm::TRANSLUCENT | rm::DOUBLE_SIDED | rm::UNLIT | rm::FOG);
    }
    // The corner offsets of −40 and 40 occur equally often among the six vertices, so their mean
    // depth is the centre's.
    EXPECT_FLOAT_EQ(s.depth, 3000.0f);
}

TEST(Morvek2RenderBuilder, FogSettingsFollowTheGraphicsSettings) {
    struct Case {
        const char* name;
        bool fog;
        uint16_t percent;
        int32_t distance;
        std::optional<int32_t> cue;
    };
    // The start is the scaled distance in depth units less the 256 of the cue's length: 20007 >> 4
    // = 1250, and 1250 − 256 = 994. For −20007 the shift rounds down to −1251, where a division by
    // 16 would give −1250. The product wraps at 32 bits before the division by 100, so the
    // wrapping case starts from 2147418113 and ends at 1341880.
    const Case cases[] = {
        {"off", false, 100, 20007, std::nullopt},
        {"retail", true, 100, 20007, (20007 >> 4) - 256},
        {"twice as far", true, 200, 20007, (40014 >> 4) - 256},
        {"negative keeps its sign", true, 100, -20007, -1251 - 256},
        // 65535 × 2^31 − 1 wraps as the console's multiply does.
        {"wrapping", true, 65535, std::numeric_limits<int32_t>::max(),
         (int32_t(uint32_t(65535) * uint32_t(std::numeric_limits<int32_t>::max())) / 100 >> 4) - 256},
        {"smallest", true, 65535, std::numeric_limits<int32_t>::min(), (int32_t(uint32_t(65535) << 31) / 100 >> 4) - 256},
    };
    for (const Case& c : cases) {
        morvek_pc::settings::Graphics g;
        g.fog = c.fog;
        g.fog_distance = c.percent;
        // With fog off the cue is empty, not 0; 0 would be a start at the camera.
        EXPECT_EQ(render::fog_settings(g, c.distance).depth_cue, c.cue) << c.name;
    }
    // The post-processing fog wants the group on and a tint or haze.
    struct Post {
        bool enabled;
        uint16_t tint;
        uint16_t haze;
        bool fog;
    };
    // The group switch overrides the rest: a tint and haze that are set but disabled give no fog.
    // With the group on, either one is enough by itself.
    for (const Post& p : {Post{false, 1, 10, false}, Post{true, 0, 0, false}, Post{true, 2, 0, true},
                          Post{true, 0, 5, true}}) {
        morvek_pc::settings::Graphics g;
        g.post.enabled = p.enabled;
        g.post.fog_tint = p.tint;
        g.post.haze = p.haze;
        EXPECT_EQ(render::fog_settings(g, 20007).fog, p.fog) << p.enabled << p.tint << p.haze;
    }
}

TEST(Morvek2RenderBuilder, BillboardsScaleByFactorOverDepth) {
    // 300 ÷ 600 halves both sides, so 32 by 16 becomes 16 by 8 and the proportions are kept.
    EXPECT_EQ(render::Builder::billboard({32, 16}, 300, 600), (std::array<float, 2>{16, 8}));
}

}  // namespace
