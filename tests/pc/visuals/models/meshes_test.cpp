// Region meshes: which sources get meshes, their materials, lamps, joints,
// shaping within the shared budgets, indexing, pack models and their
// checked lookups.
#include "pc/visuals/models/meshes.h"

#include <gtest/gtest.h>

#include <set>

#include "assets/stage/mission_assets.h"
#include "pc/settings/presets.h"
#include "pc/visuals/lights.h"
#include "pc/visuals/pack/pack.h"
#include "tests/support/mission_kit.h"
#include "tests/support/model_files.h"
#include "tests/support/pack_builder.h"
#include "tests/support/texture_files.h"

namespace {

namespace catalog = morvek_pc::visuals::catalog;
namespace models = morvek_pc::visuals::models;
namespace render_mesh = morvek_pc::render_mesh;
using catalog::ModelSource;
using catalog::Vram;
using models::Meshes;
using morvek_assets::Result;
using morvek_assets::model::Geometry;
using morvek_pc::settings::Graphics;
using morvek_pc::visuals::appearance::skin::Influence;
using morvek_pc::visuals::lights::Rule;
using morvek_pc::visuals::pack::Pack;
using morvek_test::obj_triangle;
using morvek_test::PackBuilder;

// Puts 2 at bit 7, which is 256, so page 1 becomes 257. It is part of a region's identity in these
// tests and has to appear both in the face's texture and in the region expected for it.
constexpr uint16_t kDirect = 2 << 7;

// The retail look with the pack switch off: nothing asks for a mesh.
Graphics all_off() {
    // Starts from a preset and clears each switch that could ask for a mesh, so a test turns on
    // just the one it is about.
    Graphics g = morvek_pc::settings::presets::preset(0);
    g.asset_pack = false;
    g.smooth_models = false;
    g.model_detail = 0;
    g.effects.leaves = false;
    g.effects.scatter = false;
    g.motion.wind = 0;
    return g;
}

// Page 1 holds two 16 x 16 pictures of the same texels side by side, and
// page 2 a different one.
Vram stage_vram() {
    // A page is 64 words wide here: x = 64 starts page 1 and x = 128 starts page 2. The second
    // picture at x = 80 begins at texel column 80 − 64 = 16 of page 1, which is the `u` the tests
    // pass to reach it.
    return morvek_test::vram_with({{.x = 64, .y = 0, .width = 16, .height = 16, .fill = 0x1234},
                                   {.x = 80, .y = 0, .width = 16, .height = 16, .fill = 0x1234},
                                   {.x = 128, .y = 0, .width = 16, .height = 16, .fill = 0x0421}});
}

// One textured triangle on `page` inside the picture at texel column `u`.
Geometry triangle_at(uint16_t page, uint8_t u, int16_t z = 0) {
    // Legs of 100 along x and y at one depth `z`; the plant shape test further down reads its
    // centre and height from these numbers.
    Geometry g;
    g.vertices = {{0, 0, z}, {100, 0, z}, {0, 100, z}};
    auto face = morvek_test::polygon_face(1, {0, 1, 2});
    face.texture = morvek_assets::model::Texture{uint16_t(page | kDirect), 0};
    face.corners[0].uv = {u, 0};
    // The triangle spans 8 columns and 8 rows, so from u = 0, 2 or 16 it stays inside one 16 x 16
    // picture.
    face.corners[1].uv = {uint8_t(u + 8), 0};
    face.corners[2].uv = {u, 8};
    g.faces.push_back(face);
    return g;
}

// Geometry lists the sources borrow; each list is its own identity.
struct Lists {
    std::vector<std::vector<Geometry>> lists;
    // The returned span points into the stored list. Lists must therefore outlive the sources made
    // from it, and a stored list must not be resized; changing a geometry in place is fine.
    // Passing the same span to identity() later finds the mesh.
    std::span<const Geometry> add(std::vector<Geometry> geometry) {
        lists.push_back(std::move(geometry));
        return lists.back();
    }
    // Room for 64 lists up front, so adding another does not move the ones already held.
    Lists() { lists.reserve(64); }
};

// Shortens the calls that need no pack; `all` asks for a mesh from every source with geometry,
// whatever the settings say.
Result<Meshes> build(const Vram& vram, const Graphics& graphics, std::vector<ModelSource> sources, bool all = false,
                     const Pack& pack = {}) {
    return Meshes::build(vram, pack, graphics, std::move(sources), all);
}

TEST(RegionMeshes, AnEmptySourceListBuildsNothing) {
    // `all` is set, so the empty result comes from the empty list and not from a setting.
    const auto meshes = build(stage_vram(), all_off(), {}, true);
    ASSERT_TRUE(meshes.ok()) << meshes.error();
    EXPECT_TRUE(meshes->materials.empty());
    EXPECT_TRUE(meshes->meshes.empty());
    EXPECT_EQ(meshes->replaced, 0u);
}

// Two of the five sources qualify: the first because its key has a built-in correction, the second
// because its name contains a lamp word. The other names and the map part match neither.
TEST(RegionMeshes, WithEverythingOffOnlyCorrectionsAndLampsGetMeshes) {
    const Vram vram = stage_vram();
    Lists l;
    const std::vector<ModelSource> sources{
        {{}, "actors/0094/0", "Kesh, part 0", l.add({triangle_at(1, 0)}), catalog::kActor},
        {{}, "stages/ST03/objects/0", "Stone LANTERN", l.add({triangle_at(1, 0)}), catalog::kObject},
        {{}, "stages/ST03/objects/1", "TOROKKO", l.add({triangle_at(1, 0)}), catalog::kObject},
        {{}, "stages/ST03/objects/2", "Gate", l.add({triangle_at(1, 0)}), catalog::kObject},
        {{}, "stages/ST03/map/0", "Map part 0", l.add({triangle_at(2, 0)}), catalog::kMapPart},
    };
    const auto meshes = build(vram, all_off(), sources);
    ASSERT_TRUE(meshes.ok()) << meshes.error();
    ASSERT_EQ(meshes->meshes.size(), 2u);
    EXPECT_TRUE(meshes->meshes.contains(models::identity(sources[0].geometry)));
    const auto& lamp = meshes->meshes.at(models::identity(sources[1].geometry));
    // The lamp carries both flags at once: being an emitter does not take it out of the fog.
    EXPECT_TRUE(lamp.flags & render_mesh::EMITTER);
    EXPECT_TRUE(lamp.flags & render_mesh::FOG);
    // One material: the two meshes share the picture and its region.
    ASSERT_EQ(meshes->materials.size(), 1u);
    // The region records the page with its mode bits, then the 16 x 16 picture at the page's
    // corner, although the triangle covers only 8 x 8 texels of it.
    EXPECT_EQ(meshes->materials[0].region, (catalog::Region{1 | kDirect, 0, 0, 0, 16, 16}));
    ASSERT_TRUE(meshes->materials[0].image);
    EXPECT_EQ(meshes->materials[0].image->width, 16u);
    // With `all`, every source with geometry gets one; an empty list has
    // the null identity, which finds nothing.
    auto with_empty = sources;
    with_empty.push_back({{}, "common/3", "Common model 3", {}, catalog::kOther});
    // The fifth mesh is the map part, whose picture on page 2 is different and adds the second
    // material.
    const auto every = build(vram, all_off(), with_empty, true);
    ASSERT_TRUE(every.ok()) << every.error();
    EXPECT_EQ(every->meshes.size(), 5u);
    EXPECT_EQ(every->materials.size(), 2u);
    EXPECT_FALSE(every->meshes.contains(models::identity(with_empty.back().geometry)));
}

// A material is identified by picture content and region together. Equal texels give the two
// pictures one identity, yet they must stay apart because their uvs lie in different places.
TEST(RegionMeshes, OneMaterialPerIdentityAndRegion) {
    const Vram vram = stage_vram();
    Lists l;
    // Columns 0 and 16 lie in the two pictures of equal texels.
    const std::vector<ModelSource> sources{
        {{}, "stages/ST03/objects/0", "A", l.add({triangle_at(1, 0), triangle_at(1, 16)}), catalog::kObject},
        {{}, "stages/ST03/objects/1", "B", l.add({triangle_at(1, 2)}), catalog::kObject},
    };
    const auto meshes = build(vram, all_off(), sources, true);
    ASSERT_TRUE(meshes.ok()) << meshes.error();
    ASSERT_EQ(meshes->materials.size(), 2u);
    EXPECT_EQ(meshes->materials[0].identity, meshes->materials[1].identity);
    EXPECT_NE(meshes->materials[0].region, meshes->materials[1].region);
    const auto& a = meshes->meshes.at(models::identity(sources[0].geometry));
    const auto& b = meshes->meshes.at(models::identity(sources[1].geometry));
    // Material numbers start at 1 and run across the whole build. The first triangle of A uses
    // column 0 and gets 1, its second uses column 16 and gets 2, and B at column 2 falls in the
    // first picture again and reuses 1.
    EXPECT_EQ(a.vertices[0].material, 1u);
    EXPECT_EQ(a.vertices[3].material, 2u);
    EXPECT_EQ(b.vertices[0].material, 1u);
}

// A lamp replaced by a pack model of a wall, a floor and a degenerate
// triangle, untextured.
struct LampScene {
    Vram vram = stage_vram();
    Lists l;
    std::vector<ModelSource> sources{{{}, "stages/ST03/objects/0", "LAMP", l.add({triangle_at(1, 0)}), catalog::kObject}};
    // The wall leans: its edges (0, 0, 1) and (0.3, 0.9539392, 0) give a unit normal with a y part
    // of 0.3, which still counts as a side. The floor's normal points straight along y, which
    // makes it a cap, and the last triangle has no normal at all.
    std::vector<morvek_pc::visuals::obj::Triangle> triangles{
        obj_triangle({{{0, 0, 0}, {0, 0, 1}, {0.3f, 0.9539392f, 0}}}, "plain"),
        obj_triangle({{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}}, "plain", 3),
        obj_triangle({{{5, 5, 5}, {5, 5, 5}, {5, 5, 5}}}, "plain", 6)};

    // The emitter flag of each triangle's first vertex.
    std::vector<bool> marked(std::vector<Rule> rules) {
        Graphics g = all_off();
        // Without the pack switch neither the replacement model nor the pack's lamp rules would
        // take effect.
        g.asset_pack = true;
        // Storing the triangles under the source's own key is what replaces its geometry. It also
        // ensures a mesh exists when no rule matches, so the flags can still be read as false.
        const Pack pack = PackBuilder().material("plain", {}).model(sources[0].key, triangles).lights(rules).build();
        const auto meshes = Meshes::build(vram, pack, g, sources, false);
        EXPECT_TRUE(meshes.ok()) << meshes.error();
        std::vector<bool> out;
        // After a failed build an empty list goes back; it differs from each expected list, so the
        // case fails without reaching into a missing value.
        if (!meshes.ok()) return out;
        const auto& mesh = meshes->meshes.at(models::identity(sources[0].geometry));
        // Goes through the triangles and not the vertices, since indexed vertices may be shared;
        // the flags come out in the order the pack lists the triangles.
        for (const auto& t : mesh.triangles) out.push_back(mesh.vertices[t[0]].flags & render_mesh::EMITTER);
        return out;
    }
};

// Covers which triangles of a lamp light up and which of several rules decides.
TEST(RegionMeshes, LampsMarkWallsAndDegenerateTriangles) {
    LampScene scene;
    // Name matching ignores case, as "lamp" finds LAMP, and the later matching rule decides: when
    // that one is disabled the model is no lamp, although an earlier rule matched. A texture rule
    // needs a model that uses the texture, which this one does not. The triangle without a normal
    // is treated as a side.
    const struct {
        const char* name;
        std::vector<Rule> rules;
        std::vector<bool> marked;
    } cases[] = {
        {"side triangles only", {{.name_contains = "LAMP"}}, {true, false, true}},
        {"caps too", {{.name_contains = "LAMP", .emit_caps = true}}, {true, true, true}},
        {"the last match disabled", {{.name_contains = "LAMP", .emit_caps = true}, {.name_contains = "lamp", .enabled = false}},
         {false, false, false}},
        {"a texture the model lacks", {{.texture = std::string(32, 'a'), .emit_caps = true}}, {false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scene.marked(c.rules), c.marked);
    }
}

// A geometry may name one joint per vertex. Such a table must cover each vertex, and when one
// geometry of a list has a table the others need one too.
TEST(RegionMeshes, JointTablesAreCheckedAndGiveRigidInfluences) {
    const Vram vram = stage_vram();
    Lists l;
    Geometry skinned = triangle_at(1, 0);
    // 63 is the highest joint accepted; the copy below with 64 is refused.
    skinned.vertex_tags = {3, 7, 63};
    Geometry too_high = skinned;
    too_high.vertex_tags[1] = 64;
    Geometry short_table = skinned;
    short_table.vertex_tags.pop_back();
    // This key has a built-in correction, so it gets a mesh even with all switches off and the
    // joint check is reached.
    const auto key = "actors/0094/0";
    const auto good = build(vram, all_off(), {{{}, key, "A", l.add({skinned}), catalog::kActor}});
    ASSERT_TRUE(good.ok()) << good.error();
    const auto& mesh = good->meshes.begin()->second;
    ASSERT_TRUE(mesh.skin.has_value());
    ASSERT_EQ(mesh.skin->size(), 3u);
    // The tag 7 of the second vertex becomes joint 7 at full weight, with the other three slots
    // empty.
    EXPECT_EQ((*mesh.skin)[1], (Influence{{7, 0, 0, 0}, {1, 0, 0, 0}}));
    EXPECT_EQ(build(vram, all_off(), {{{}, key, "A", l.add({too_high}), catalog::kActor}}).error(),
              "actors/0094/0: invalid vertex joints");
    // The second geometry has no tags at all, which is refused beside a tagged one.
    EXPECT_EQ(build(vram, all_off(), {{{}, key, "A", l.add({skinned, triangle_at(1, 0)}), catalog::kActor}}).error(),
              "actors/0094/0: invalid vertex joints");
    EXPECT_EQ(build(vram, all_off(), {{{}, key, "A", l.add({short_table}), catalog::kActor}}).error(),
              "actors/0094/0: invalid vertex joints");
}

TEST(RegionMeshes, IndexingSharesEqualVerticesAndKeepsEmptyMeshes) {
    const Vram vram = stage_vram();
    Lists l;
    // Two triangles over one edge; the same positions again as other OBJ
    // statements, whose skin differs.
    const std::vector<morvek_pc::visuals::obj::Triangle> quad{
        obj_triangle({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, "plain"),
        obj_triangle({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, "plain"),
        obj_triangle({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, "plain", 3)};
    // One influence per OBJ statement: the first two triangles use entries 0 to 2 and the third,
    // built with first statement 3, uses 3 to 5. Only entry 3 is given another joint; entries 4
    // and 5 equal 1 and 2.
    std::vector<Influence> skin(6, Influence{{0, 0, 0, 0}, {1, 0, 0, 0}});
    skin[3] = Influence{{1, 0, 0, 0}, {1, 0, 0, 0}};
    Graphics g = all_off();
    g.asset_pack = true;
    const std::vector<ModelSource> sources{
        {{}, "actors/0000/0", "A", l.add({triangle_at(1, 0)}), catalog::kActor},
        // Only a zero-area face: an empty mesh, still stored.
        {{}, "actors/0094/0", "B", l.add({triangle_at(1, 0, 0)}), catalog::kActor},
    };
    // Flattens the stored geometry after the source was made. This edits the list in place, so the
    // span held by the second source sees the change and keeps its identity.
    l.lists.back()[0].vertices = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    const Pack pack = PackBuilder().material("plain", {}).model("actors/0000/0", quad).skin("actors/0000/0", skin).build();
    const auto meshes = Meshes::build(vram, pack, g, sources, false);
    ASSERT_TRUE(meshes.ok()) << meshes.error();
    // Only the first source has a model in the pack; the second is built from its own geometry and
    // is not counted.
    EXPECT_EQ(meshes->replaced, 1u);
    const auto& mesh = meshes->meshes.at(models::identity(sources[0].geometry));
    EXPECT_EQ(mesh.triangles.size(), 3u);
    EXPECT_EQ(mesh.vertices.size(), 4u);  // three shared, one apart by its skin
    ASSERT_TRUE(mesh.skin.has_value());
    EXPECT_EQ(mesh.skin->size(), 4u);
    // Equal triangles are both kept; indexing merges vertices and does not drop repeated faces.
    EXPECT_EQ(mesh.triangles[0], mesh.triangles[1]);
    // The third triangle's first corner differs by its skin and becomes vertex 3, while its other
    // two fall back on the shared vertices 1 and 2.
    EXPECT_EQ(mesh.triangles[2], (std::array<uint32_t, 3>{3, 1, 2}));
    const auto& empty = meshes->meshes.at(models::identity(sources[1].geometry));
    EXPECT_TRUE(empty.vertices.empty());
    EXPECT_TRUE(empty.triangles.empty());
}

// A pack model's uvs run from 0 to 1 over its texture, and the build places them in the region
// where that texture lies.
TEST(RegionMeshes, PackModelsPlaceTheirUvsInTheRegion) {
    const Vram vram = stage_vram();
    Lists l;
    const auto picture = catalog::Region{2 | kDirect, 0, 0, 0, 16, 16};
    // The first source is listed so that the page 2 picture has a region at all. The model
    // replaces the second source, whose own geometry uses page 1, so the region found must come
    // from the material's texture.
    const std::vector<ModelSource> sources{
        {{}, "stages/ST03/map/0", "Map part 0", l.add({triangle_at(2, 0)}), catalog::kMapPart},
        {{}, "stages/ST03/map/1", "Map part 1", l.add({triangle_at(1, 0)}), catalog::kMapPart}};
    const auto regions = catalog::model_regions(vram, sources);
    const std::string identity = regions.at(picture);
    Graphics g = all_off();
    g.asset_pack = true;
    // The 2 x 2 image takes 16 bytes, four for each pixel. Its size differs from the 16 x 16
    // region on purpose: uvs follow the region, not the image.
    const Pack pack = PackBuilder()
                          .image(identity, {2, 2, std::vector<uint8_t>(16, 9)})
                          .material("glass", {.texture = identity, .blend = 2, .double_sided = true})
                          .model("stages/ST03/map/1", {obj_triangle({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, "glass")})
                          .build();
    const auto meshes = Meshes::build_regions(vram, pack, g, sources, false, regions);
    ASSERT_TRUE(meshes.ok()) << meshes.error();
    // The first source asks for no mesh here, so the only material is the one the pack model uses.
    ASSERT_EQ(meshes->materials.size(), 1u);
    EXPECT_EQ(meshes->materials[0].region, picture);
    // Both sides are the same shared image; the build does not copy the pack's picture.
    EXPECT_EQ(meshes->materials[0].image, pack.images.at(identity));
    const auto& mesh = meshes->meshes.at(models::identity(sources[1].geometry));
    ASSERT_EQ(mesh.vertices.size(), 3u);
    const auto& v = mesh.vertices[1];  // uv (1, 0)
    // uv (1, 0) becomes 1 × 16 + 0 − 0.5 = 15.5 across and (1 − 0) × 16 + 0 − 0.5 = 15.5 down,
    // with v flipped.
    EXPECT_EQ(v.uv, (std::array<float, 2>{15.5f, 15.5f}));
    // Blend 2 is stored as 1 at bit 5, so the page word is 32 + 2 + 256 = 290.
    EXPECT_EQ(v.page, (1u << 5) | (2u | kDirect));
    EXPECT_EQ(v.flags, render_mesh::DOUBLE_SIDED | render_mesh::TRANSLUCENT | render_mesh::FOG | render_mesh::TEXTURED);
    EXPECT_EQ(v.material, 1u);
    EXPECT_EQ(v.opacity, 1.0f);
}

// Each case breaks one link between the parts of a pack and expects the build to return a message
// that starts with the key of the model concerned.
TEST(RegionMeshes, CheckedPackLookupsAndTheirMessages) {
    const Vram vram = stage_vram();
    Lists l;
    const auto key = "common/26";
    const std::vector<ModelSource> sources{{{}, key, "Common model 26", l.add({triangle_at(1, 0)}), catalog::kGrapple}};
    const std::vector<morvek_pc::visuals::obj::Triangle> one{obj_triangle({{{0, 0, 0}, {9, 0, 0}, {0, 9, 0}}}, "m")};
    Graphics g = all_off();
    g.asset_pack = true;
    // The single triangle has three vertices, so two influences are too few and three are enough.
    // In the refinement case three are still right for the OBJ, but the grapple setting subdivides
    // the mesh first and the authored skin no longer fits it.
    const struct {
        const char* name;
        Pack pack;
        bool grapple;
        const char* message;
    } cases[] = {
        {"an unknown material", PackBuilder().model(key, one).build(), false, "common/26: unknown material m"},
        {"a missing model texture", PackBuilder().material("m", {.texture = std::string(32, 'c')}).model(key, one).build(),
         false, "common/26: missing model texture cccccccccccccccccccccccccccccccc"},
        {"a short skin",
         PackBuilder().material("m", {}).model(key, one).skin(key, std::vector<Influence>(2)).build(), false,
         "common/26: missing skin weights for an OBJ vertex"},
        {"a skin refinement changed",
         PackBuilder().material("m", {}).model(key, one).skin(key, std::vector<Influence>(3)).build(), true,
         "common/26: skin does not match prepared geometry"},
        {"no geometry to replace", PackBuilder().material("m", {}).model("common/27", one).build(), false,
         "common/27 has no replaceable geometry"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Graphics graphics = g;
        graphics.models.grapple = c.grapple;
        auto list = sources;
        // Present in every case but of importance only to the last, whose pack has a model for
        // this key while the source has no geometry to put it in place of.
        list.push_back({{}, "common/27", "Common model 27", {}, catalog::kOther});
        EXPECT_EQ(Meshes::build(vram, c.pack, graphics, list, false).error(), c.message);
    }
}

// A geometry of `faces` textured triangles, for shaping.
Geometry strip(size_t faces) {
    Geometry g = morvek_test::strip_geometry(faces);
    for (auto& f : g.faces) {
        f.texture = morvek_assets::model::Texture{1 | kDirect, 0};
        // A second level of meaning rests on this flag: without it the faces would not be counted
        // as drawn and the triangle totals below could not be reached.
        f.flags |= 1;  // drawn: the walk stops at the first lit face
    }
    return g;
}

// The lookup throws when the source has no mesh, so callers check for one first.
size_t triangles_of(const Meshes& meshes, std::span<const Geometry> geometry) {
    return meshes.meshes.at(models::identity(geometry)).triangles.size();
}

// Each level splits a triangle into four, so the 4 faces of a strip become 16, 64 or 256 after
// one, two or three levels, and the count tells which case was applied.
TEST(RegionMeshes, ShapingPicksItsCaseAndLevels) {
    const Vram vram = stage_vram();
    Lists l;
    const auto actor = l.add({strip(4)});
    const auto hero = l.add({strip(4)});
    const auto hook = l.add({strip(4)});
    const auto object = l.add({strip(4)});
    // The second source has a value in its first field, which is what sets it apart as a hero; the
    // grapple is recognised by its kind.
    const std::vector<ModelSource> sources{{{}, "actors/0010/0", "Actor, part 0", actor, catalog::kActor},
                                           {0, "actors/0000/0", "Hero, part 0", hero, catalog::kActor},
                                           {{}, "common/26", "Common model 26", hook, catalog::kGrapple},
                                           {{}, "stages/ST03/objects/0", "Gate", object, catalog::kObject}};
    // The hero follows the other actors until `heroes` is set, and then takes three levels while
    // they keep one. Smoothing alone leaves the count at 4 because it bends the mesh without
    // adding triangles.
    const struct {
        const char* name;
        void (*change)(Graphics&);
        std::array<size_t, 4> triangles;  // of each source; 0: no mesh
    } cases[] = {
        {"refined actors, one level", [](Graphics& g) { g.models.characters = 1; }, {16, 16, 0, 0}},
        {"refined actors, two levels", [](Graphics& g) { g.models.characters = 2; }, {64, 64, 0, 0}},
        {"heroes before refinement, three levels",
         [](Graphics& g) { g.models.characters = 1, g.models.heroes = true; }, {16, 256, 0, 0}},
        {"the hook, two levels", [](Graphics& g) { g.models.grapple = true; }, {0, 0, 64, 0}},
        {"detail 1 on actors", [](Graphics& g) { g.model_detail = 1; }, {16, 16, 0, 0}},
        {"detail 2 on actors; smoothing alone elsewhere",
         [](Graphics& g) { g.model_detail = 2, g.smooth_models = true; }, {64, 64, 4, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts again from everything off, so no case inherits a switch from the one before.
        Graphics g = all_off();
        c.change(g);
        const auto meshes = build(vram, g, sources);
        ASSERT_TRUE(meshes.ok()) << meshes.error();
        for (size_t i = 0; i < sources.size(); ++i) {
            const bool built = meshes->meshes.contains(models::identity(sources[i].geometry));
            // A missing mesh counts as 0, which keeps the lookup in triangles_of from throwing.
            EXPECT_EQ(built ? triangles_of(*meshes, sources[i].geometry) : 0, c.triangles[i]) << sources[i].key;
        }
    }
}

TEST(RegionMeshes, SourcesShareOneRefinementBudget) {
    const Vram vram = stage_vram();
    Lists l;
    // Each hook costs 3 × 12,000 × 16 = 576,000 of the 1,048,576: the
    // second no longer fits and stays as it was.
    const auto first = l.add({strip(12'000)});
    // Both sources share key and kind, but a separate list gives each its own identity and so its
    // own mesh.
    const auto second = l.add({strip(12'000)});
    Graphics g = all_off();
    g.models.grapple = true;
    const auto meshes = build(vram, g,
                              {{{}, "common/26", "Hook", first, catalog::kGrapple},
                               {{}, "common/26", "Hook again", second, catalog::kGrapple}});
    ASSERT_TRUE(meshes.ok()) << meshes.error();
    EXPECT_EQ(triangles_of(*meshes, first), 12'000u * 16);
    // After the first hook 1,048,576 − 576,000 = 472,576 is left. One level would cost 3 × 12,000
    // × 4 = 144,000 and still fit, yet the mesh keeps its 12,000 triangles: its two levels are
    // taken together or not at all.
    EXPECT_EQ(triangles_of(*meshes, second), 12'000u);
}

TEST(RegionMeshes, TheKitMissionAsTheTableSays) {
    const auto& assets = morvek_test::MissionKit::shared().assets;
    const auto sources = catalog::models(assets);
    const auto off = build(assets.vram, all_off(), sources);
    ASSERT_TRUE(off.ok()) << off.error();
    // Only lamps and corrected models; the kit has neither.
    for (const auto& s : sources) {
        const bool corrected = s.key == "actors/0094/0";
        // Works out the expected set with the default lamp rules, where null means that no rule
        // selects the source.
        const bool lamp = morvek_pc::visuals::lights::select(morvek_pc::visuals::lights::defaults(), s, assets.vram,
                                                             catalog::model_regions(assets.vram, sources)) != nullptr;
        EXPECT_EQ(off->meshes.contains(models::identity(s.geometry)), (corrected || lamp) && !s.geometry.empty())
            << s.key;
    }
    // Smoothing asks for every source with geometry; one material per
    // distinct region, so never more than the catalog has.
    Graphics smooth = all_off();
    smooth.smooth_models = true;
    const auto all = build(assets.vram, smooth, sources);
    ASSERT_TRUE(all.ok()) << all.error();
    size_t with_geometry = 0;
    // Sources may borrow the same geometry list and then share one mesh, so distinct identities
    // are counted and not sources.
    std::set<models::Identity> identities;
    for (const auto& s : sources)
        if (!s.geometry.empty()) identities.insert(models::identity(s.geometry));
    with_geometry = identities.size();
    EXPECT_EQ(all->meshes.size(), with_geometry);
    EXPECT_LE(all->materials.size(), catalog::model_regions(assets.vram, sources).size());
    std::set<std::pair<std::string, std::optional<catalog::Region>>> pairs;
    // A failed emplace means that two materials have the same identity and region, which the build
    // is meant to merge.
    for (const auto& m : all->materials) EXPECT_TRUE(pairs.emplace(m.identity, m.region).second) << m.identity;
}

// Runs four pack sections over two sources with one picture, so the differences between their
// results come from the kind of source and from the key a section is stored under.
TEST(RegionMeshes, PackSectionsGiveSnowPatchesMotionAndPlantShapes) {
    const Vram vram = stage_vram();
    Lists l;
    const std::vector<ModelSource> sources{
        {{}, "stages/ST03/objects/0", "Tree", l.add({triangle_at(1, 0, -40)}), catalog::kObject},
        {{}, "actors/0010/0", "Actor, part 0", l.add({triangle_at(1, 0)}), catalog::kActor}};
    const auto regions = catalog::model_regions(vram, sources);
    // Both triangles use the first picture on page 1, so the map holds one region and its first
    // entry is the right one.
    const std::string identity = regions.begin()->second;
    morvek_pc::visuals::relief::Surface snowy;
    snowy.snow = true;
    morvek_pc::visuals::motion::Rule sway;
    sway.axis = {0, 1, 0};
    sway.end = 1;
    const Pack pack = PackBuilder()
                          .surface(identity, snowy)
                          .vegetation(identity, morvek_pc::visuals::vegetation::Kind::Leaves)
                          .patches(sources[0].key, {{identity, {}, {0, 0, 5}}})
                          .motion(sources[1].key, {sway})
                          .build();
    // Each section has its own switch beside the pack's: baked snow for the surface, variation for
    // the vegetation and hair for the motion rule.
    Graphics g = all_off();
    g.asset_pack = true;
    g.weather.baked_snow = true;
    g.models.variation = true;
    g.motion.hair = true;
    const auto meshes = Meshes::build_regions(vram, pack, g, sources, false, regions);
    ASSERT_TRUE(meshes.ok()) << meshes.error();
    const auto tree = models::identity(sources[0].geometry);
    const auto actor = models::identity(sources[1].geometry);
    const auto& tree_mesh = meshes->meshes.at(tree);
    // Snow is stage geometry's; the patch moved the tree by 5 along z.
    EXPECT_TRUE(tree_mesh.flags & render_mesh::SNOW);
    // The actor uses the same snowy texture and still gets no snow flag.
    EXPECT_FALSE(meshes->meshes.at(actor).flags & render_mesh::SNOW);
    // −40 + 5 = −35 for every vertex, as the triangle lies at one depth.
    for (const auto& v : tree_mesh.vertices) EXPECT_EQ(v.position[2], -35);
    // The leaves of an object keep its plant shape: centre, lowest point
    // (y down), height.
    ASSERT_TRUE(meshes->shapes.contains(tree));
    // x runs from 0 to 100, so the centre is 50; the largest y is 100 and the height 100 − 0 =
    // 100. The −35 shows that the shape is measured after the patch has moved the tree.
    EXPECT_EQ(meshes->shapes.at(tree), (morvek_pc::visuals::vegetation::botanical::Shape{50, 100, -35, 100}));
    ASSERT_TRUE(meshes->bound_rules.contains(actor));
    EXPECT_EQ(meshes->bound_rules.at(actor).size(), 1u);
    EXPECT_FALSE(meshes->bound_rules.contains(tree));
    // Without the pack switch none of it applies, and nothing asks for a mesh.
    g.asset_pack = false;
    g.weather.baked_snow = false;
    g.models.variation = false;
    const auto plain = Meshes::build_regions(vram, pack, g, sources, false, regions);
    ASSERT_TRUE(plain.ok()) << plain.error();
    EXPECT_TRUE(plain->meshes.empty());
}

TEST(RegionMeshes, AScrollingRegionCarriesItsScrollEntry) {
    Vram vram = stage_vram();
    // The entry borrows the page 2 picture, so it should reach the material of the first triangle
    // and not that of the page 1 triangle.
    vram.scrolls.push_back({vram.images[2], {1, 0}, 0, true});
    // Sets bits 5 and 6 of the page word only in the scroll entry, so a plain comparison of page
    // words would miss the match.
    vram.scrolls.back().image.page |= 0x60;  // blend bits do not matter
    Lists l;
    const std::vector<ModelSource> sources{
        {{}, "stages/ST03/map/0", "Map part 0", l.add({triangle_at(2, 0), triangle_at(1, 0)}), catalog::kMapPart}};
    const auto meshes = build(vram, all_off(), sources, true);
    ASSERT_TRUE(meshes.ok()) << meshes.error();
    ASSERT_EQ(meshes->materials.size(), 2u);
    // Materials come in order of first use, so the page 2 triangle owns the first one; the entry
    // is carried over whole, blend bits included.
    EXPECT_EQ(meshes->materials[0].scroll, vram.scrolls[0]);
    EXPECT_FALSE(meshes->materials[1].scroll.has_value());
}

TEST(RegionMeshes, VegetationShownAsAuthoredOnlyDuringTheBuild) {
    // A texel of the picture changed since load: the leaves' material shows
    // the authored picture to the vegetation passes, then its own again.
    Vram vram = stage_vram();
    // The old texel is saved before the next line overwrites it. Index 64 is the first texel of
    // the page 1 picture, on row 0.
    vram.authored[64] = vram.pixels[64];
    vram.pixels.set(64, 0x7FFF);
    Lists l;
    const std::vector<ModelSource> sources{
        {{}, "stages/ST03/objects/0", "Tree", l.add({triangle_at(1, 0)}), catalog::kObject}};
    const auto regions = catalog::model_regions(vram, sources);
    const auto& [region, identity] = *regions.begin();
    // Makes sure the current and the authored picture really differ; otherwise the last check
    // would pass whichever of them the material was left with.
    ASSERT_NE(region.pixels(vram), region.original_pixels(vram));
    const Pack pack = PackBuilder().vegetation(identity, morvek_pc::visuals::vegetation::Kind::Leaves).build();
    Graphics g = all_off();
    g.asset_pack = true;
    g.models.variation = true;
    const auto meshes = Meshes::build_regions(vram, pack, g, sources, false, regions);
    ASSERT_TRUE(meshes.ok()) << meshes.error();
    ASSERT_EQ(meshes->materials.size(), 1u);
    // Compares with the current pixels, so a build that left the authored picture in the material
    // would fail here.
    EXPECT_EQ(meshes->materials[0].image->pixels, region.pixels(vram));
}

}  // namespace
