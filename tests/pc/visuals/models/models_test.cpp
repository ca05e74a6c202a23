// The model set: its build over the kit mission, the lookups in their
// orders, visits, binding and the keys kept alive.
#include "pc/visuals/models/models.h"

#include <gtest/gtest.h>

#include "assets/stage/mission_assets.h"
#include "assets/weapon/weapons.h"
#include "core/game/game.h"
#include "pc/settings/graphics.h"
#include "pc/settings/presets.h"
#include "pc/visuals/catalog.h"
#include "pc/visuals/mesh/characters.h"
#include "pc/visuals/mesh/indexed.h"
#include "pc/visuals/mesh/stage.h"
#include "pc/visuals/pack/pack.h"
#include "tests/support/mission_kit.h"
#include "tests/support/model_files.h"
#include "tests/support/pack_builder.h"

namespace {

namespace models = morvek_pc::visuals::models;
namespace render_mesh = morvek_pc::render_mesh;
using models::Identity;
using models::Matrix;
using models::Mesh;
using models::Meshes;
using models::Models;
using morvek_pc::settings::Graphics;
using render_mesh::Vertex;

// Starts from preset 0 and then switches off what would otherwise give the set something to claim
// or change. Each test turns on just the option it is about, so any difference it sees comes from
// that option. Asset packs are off here too, so a pack passed to a build is not applied unless the
// test sets asset_pack.
Graphics models_off() {
    Graphics g = morvek_pc::settings::presets::preset(0);
    g.asset_pack = false;
    g.smooth_models = false;
    g.model_detail = 0;
    g.effects.leaves = g.effects.scatter = false;
    g.motion.wind = 0;
    g.weapon_reflections = 0;
    g.blood.weapons = false;
    return g;
}

// Flags and material default to 0, which gives a plain vertex. Material numbers start at 1 here
// and 0 means no material, as the binding test relies on.
Vertex material_vertex(std::array<float, 3> p, uint32_t flags = 0, uint32_t material = 0) {
    Vertex v;
    v.position = p;
    v.flags = flags;
    v.material = material;
    return v;
}

// One triangle whose corners carry `flags`; a second, plain one.
Mesh mesh(uint32_t flags = 0, uint32_t material = 0) {
    Mesh m;
    // The first three vertices carry the flags and the material, while the fourth stays plain and
    // sits apart at (5, 5, 5), so it can be recognised after a transform.
    m.vertices = {material_vertex({0, 0, 0}, flags, material), material_vertex({1, 0, 0}, flags, material),
                  material_vertex({0, 1, 0}, flags, material), material_vertex({5, 5, 5})};
    // The second triangle starts at the plain vertex but shares corners 1 and 2 with the first. A
    // filter that looked at any corner would therefore let it through, and one that looks at the
    // first corner would not.
    m.triangles = {{0, 1, 2}, {3, 1, 2}};
    // The mesh keeps the union of its vertices' flags. The plain vertex adds nothing, so the union
    // is simply the argument.
    m.flags = flags;
    return m;
}

// The start value is just a tag. A lookup that returns one of several rule lists can be told apart
// by reading it back.
std::vector<morvek_pc::visuals::motion::BoundRule> rules(float start) {
    morvek_pc::visuals::motion::BoundRule r;
    r.rule.start = start;
    return {r};
}

TEST(ModelSet, AnEmptySetAnswersNothing) {
    const Models empty;
    // A set has a token from the moment it is constructed, and two empty sets get different ones.
    // Comparing tokens is therefore enough to tell that a different set is in use.
    EXPECT_TRUE(empty.generation);
    EXPECT_EQ(empty.skinning_source(), empty.generation);
    EXPECT_NE(Models().generation, empty.generation);
    // The actors are the last resort of the lookup. source() returns a reference even for an
    // unknown identity, so getting one does not mean that a mesh exists there.
    EXPECT_EQ(&empty.source(1), &empty.actors);
    EXPECT_FALSE(empty.motion_rules(1));
    EXPECT_FALSE(empty.has_water());
    std::vector<morvek_assets::model::Geometry> lists(1);
    std::vector<Vertex> out;
    // False means that the set does not claim the geometry and has written nothing to the output,
    // which leaves the caller free to draw the disc faces instead.
    EXPECT_FALSE(empty.visit_deformed(lists, Matrix{}, true, 0, false, out));
    EXPECT_FALSE(empty.visit_part(morvek_pc::visuals::interpolation::part::Actor{}, lists, Matrix{}, true, 0, false, out));
    render_mesh::Indexed indexed;
    EXPECT_FALSE(empty.append_indexed(morvek_pc::visuals::interpolation::part::Actor{}, lists, Matrix{}, indexed));
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(indexed.vertices.empty());
}

TEST(ModelSet, LookupsInTheirOrders) {
    Models set;
    constexpr Identity kCast = 1, kPlayer = 2, kExtra = 3, kStage = 4, kWeapon = 5, kActor = 6;
    morvek_pc::visuals::appearance::Appearance member;
    // The same identity is also put into the actors below. With both present, the lookup has to
    // prefer the cast member.
    member.meshes.meshes[kCast] = mesh();
    set.cast.appearances.push_back(std::move(member));
    // The cast maps an identity to an index into its appearances, so the 0 here must name the
    // member that was just pushed.
    set.cast.sources[kCast] = 0;
    set.actors.meshes[kCast] = mesh();
    set.actors.bound_rules[kCast] = rules(1);  // the cast member has none: none
    // Rules for the player's identity are stored both in the player's meshes (2) and in the actors
    // (3). Reading back 2 shows that the rules come from the group that answers for the mesh.
    set.player.emplace();
    set.player->meshes.meshes[kPlayer] = mesh();
    set.player->meshes.bound_rules[kPlayer] = rules(2);
    set.actors.bound_rules[kPlayer] = rules(3);
    set.extra.emplace_back().meshes[kExtra] = mesh();
    // As with the cast, extras are reached through an index. A mesh in an extra without its entry
    // in extra_index would not be found by this route.
    set.extra_index[kExtra] = 0;
    // This is the one water mesh at first, so has_water() below depends on the stage alone until
    // the stage is cleared.
    set.stage.meshes[kStage] = mesh(render_mesh::WATER);
    set.stage.bound_rules[kStage] = rules(4);
    set.metal_weapons.meshes[kWeapon] = mesh();
    set.actors.meshes[kWeapon] = mesh();
    set.metal_weapons.bound_rules[kWeapon] = rules(5);  // never consulted
    set.actors.meshes[kActor] = mesh();

    EXPECT_EQ(&set.source(kCast), &set.cast.appearances[0].meshes);
    // The cast member answers for this identity but has no rules, and the lookup does not fall
    // through to the actors' list. Mixing the two would apply rules bound for a different mesh.
    EXPECT_FALSE(set.motion_rules(kCast));
    EXPECT_EQ(&set.source(kPlayer), &set.player->meshes);
    EXPECT_EQ((*set.motion_rules(kPlayer))[0].rule.start, 2);
    EXPECT_EQ(&set.source(kExtra), &set.extra[0]);
    EXPECT_EQ(&set.source(kStage), &set.stage);
    EXPECT_EQ((*set.motion_rules(kStage))[0].rule.start, 4);
    EXPECT_EQ(&set.source(kWeapon), &set.actors);
    // The metal meshes are stored all along and this flag merely selects them. The same identity
    // moves from the actors to the metal weapons between the two checks.
    set.use_metal_weapons = true;  // no rebuild
    EXPECT_EQ(&set.source(kWeapon), &set.metal_weapons);
    EXPECT_FALSE(set.motion_rules(kWeapon));
    EXPECT_EQ(&set.source(kActor), &set.actors);
    // A jointed source needs more than a mesh: the group that answers must also have a pose. Once
    // the actors get one, the same identity yields them.
    EXPECT_EQ(set.jointed_source(kActor), nullptr);
    set.actors.pose.emplace();
    EXPECT_EQ(set.jointed_source(kActor), &set.actors);

    // Water counts only in the actors, the stage and the extras.
    EXPECT_TRUE(set.has_water());
    // This removes the remaining water among the three groups that count. The next lines put water
    // into the metal weapons, the cast and the player, and the answer must still be false.
    set.stage.meshes.clear();
    set.metal_weapons.meshes[kWeapon] = mesh(render_mesh::WATER);
    set.cast.appearances[0].meshes.meshes[kCast] = mesh(render_mesh::WATER);
    set.player->meshes.meshes[kPlayer] = mesh(render_mesh::WATER);
    EXPECT_FALSE(set.has_water());
    set.extra[0].meshes[kExtra] = mesh(render_mesh::WATER);
    EXPECT_TRUE(set.has_water());
}

TEST(ModelSet, VisitsFilterByTheUntransformedFirstVertex) {
    Meshes meshes;
    constexpr Identity kId = 7;
    Mesh m = mesh(render_mesh::TRANSLUCENT);
    m.flags |= 0;  // the union holds the blended bit
    meshes.meshes[kId] = m;
    Matrix moved;
    // The shift by 10 makes it visible that the callback gets transformed corners: x = 1 arrives
    // as 11 and x = 5 as 15.
    moved.translation = {10, 0, 0};
    size_t calls = 0;
    std::vector<Vertex> seen;
    const auto count = [&](const Vertex& a, const Vertex& b, const Vertex& c) {
        ++calls;
        seen.insert(seen.end(), {a, b, c});
    };
    // The result tells whether the identity has a mesh, not whether a triangle was delivered. An
    // unknown identity gives false, while the next call gives true with no callback at all because
    // no vertex is flagged as water.
    EXPECT_FALSE(meshes.visit(kId + 1, moved, false, 0, nullptr, count));
    EXPECT_EQ(calls, 0u);
    EXPECT_TRUE(meshes.visit(kId, moved, false, render_mesh::WATER, nullptr, count));
    EXPECT_EQ(calls, 0u);
    // One of the two triangles passes. The second has translucent corners 1 and 2, but its first
    // corner is the plain vertex, and that one decides for the whole triangle.
    EXPECT_TRUE(meshes.visit(kId, moved, false, render_mesh::TRANSLUCENT, nullptr, count));
    ASSERT_EQ(calls, 1u);
    EXPECT_EQ(seen[1].position, (std::array<float, 3>{11, 0, 0}));
    calls = 0;
    seen.clear();
    // A mask of 0 filters nothing, so both triangles arrive and six vertices are collected. Index
    // 3 is then the first corner of the second triangle, the plain one at (5, 5, 5), which lands
    // at (15, 5, 5).
    EXPECT_TRUE(meshes.visit(kId, moved, true, 0, nullptr, count));
    ASSERT_EQ(calls, 2u);
    EXPECT_EQ(seen[3].position, (std::array<float, 3>{15, 5, 5}));
    // The vertex was built without flags, so the fog bit comes from the true passed to the visit.
    EXPECT_TRUE(seen[3].flags & render_mesh::FOG);
}

TEST(ModelSet, BindingRewritesMaterialNumbersOnce) {
    Models set;
    // Three groups with two materials each, plus one in the extra below, make the seven
    // registrations expected later.
    for (Meshes* m : {&set.actors, &set.stage, &set.metal_weapons}) m->materials.resize(2);
    set.actors.materials[0].identity = "first";
    set.extra.emplace_back().materials.resize(1);
    // Material 2 is the second entry of the group's own list, counted from 1. Vertex 3 keeps 0,
    // which must survive binding as no material.
    set.actors.meshes[1] = mesh(0, 2);
    set.actors.meshes[1].vertices[3].material = 0;
    set.actors.meshes[1].source = std::make_shared<const morvek_pc::visuals::posing::Source>();
    auto rule = rules(0);
    rule[0].materials = std::vector<uint32_t>{1, 2};
    set.actors.bound_rules[1] = rule;
    const auto before = set.generation;
    std::vector<std::string> registered;
    // Numbers are handed out downwards so that the order shows. The actors are bound first, so
    // their first material gets 100 and their second 99.
    uint32_t next = 100;
    set.bind([&](const models::Material& m) {
        registered.push_back(m.identity);
        return next--;
    });
    // The metal weapons are bound while they are not in use.
    EXPECT_EQ(registered.size(), 7u);
    EXPECT_EQ(registered[0], "first");
    // Binding changes what the vertices hold, so it gives the set a new token. Anything cached
    // under the old one no longer matches.
    EXPECT_NE(set.generation, before);
    const auto& bound = set.actors.meshes[1];
    // Local number 2 becomes the second number handed out, 99. Leaving the local number in place
    // would point at some unrelated registered material.
    EXPECT_EQ(bound.vertices[0].material, 99u);
    EXPECT_EQ(bound.vertices[3].material, 0u);
    // The posing source is let go of when the mesh is bound.
    EXPECT_FALSE(bound.source);
    // The rule's {1, 2} maps to {100, 99} and is stored in ascending order as {99, 100}. Had the
    // numbers been handed out upwards, this test could not tell a sorted list from an untouched
    // one.
    EXPECT_EQ(*set.actors.bound_rules[1][0].materials, (std::vector<uint32_t>{99, 100}));
    EXPECT_TRUE(set.actors.bound_rules[1][0].affects(100));
}

TEST(ModelSet, TheKitMissionBuildsAndAnswersItsParts) {
    const auto& assets = morvek_test::MissionKit::shared().assets;
    Graphics g = models_off();
    // With every option off the set would claim nothing, so smoothing is switched on to give the
    // stage and the actors meshes to look up.
    g.smooth_models = true;
    const auto built = Models::build(assets, {}, g);
    ASSERT_TRUE(built.ok()) << built.error();
    EXPECT_FALSE(built->world_pack);
    EXPECT_FALSE(built->use_metal_weapons);
    EXPECT_TRUE(built->extra.empty());
    EXPECT_FALSE(built->stage.meshes.empty());
    EXPECT_FALSE(built->actors.meshes.empty());
    // Every weapon part has a metal mesh, used once reflections are on.
    for (const auto& [number, geometry] : *assets.weapons.models) {
        // Empty geometry gets no mesh, so it is left out of the check.
        if (geometry.empty()) continue;
        EXPECT_TRUE(built->metal_weapons.meshes.contains(models::identity(geometry))) << number;
    }
    g.weapon_reflections = 50;
    // This is a second build from the same assets, with reflections as the one difference, so the
    // flag can only follow from that setting.
    const auto shiny = Models::build(assets, {}, g);
    ASSERT_TRUE(shiny.ok()) << shiny.error();
    EXPECT_TRUE(shiny->use_metal_weapons);
    // The stage's map parts are answered by the stage.
    for (const auto& part : *assets.map) {
        if (!part.geometry.empty()) {
            EXPECT_EQ(&built->source(models::identity(part.geometry)), &built->stage);
        }
    }
    // The count covers models replaced by a pack, and none was given. Smoothed meshes do not add
    // to it.
    EXPECT_EQ(built->replaced_total, 0u);
}

TEST(ModelSet, KeysOutliveTheAssetsTheyWereMadeFrom) {
    // Assets whose map only they hold, as a game's own load has it.
    const auto own = [] {
        auto assets = std::make_unique<morvek_assets::stage::MissionAssets>(morvek_test::MissionKit::shared().assets);
        // Copying the assets still shares the kit's map, which would then stay alive whatever the
        // set does. A private copy makes the set the one possible remaining owner.
        assets->map = std::make_shared<const morvek_assets::stage::Parts>(*assets->map);
        return assets;
    };
    auto assets = own();
    Graphics g = models_off();
    g.smooth_models = true;
    auto set = Models::build(*assets, {}, g);
    ASSERT_TRUE(set.ok()) << set.error();
    // A weak pointer watches the map without keeping it alive, so the check after the reset speaks
    // for the set alone.
    const std::weak_ptr<const morvek_assets::stage::Parts> map = assets->map;
    assets.reset();
    EXPECT_FALSE(map.expired());  // the set holds what it keyed on
    // The second map has equal contents but storage of its own. Because the set still holds the
    // first map, none of the new geometry can land on an address that the set uses as a key.
    const auto fresh = own();
    size_t parts = 0;
    for (const auto& part : *fresh->map) {
        if (part.geometry.empty()) continue;
        ++parts;
        std::vector<Vertex> out;
        EXPECT_FALSE(set->visit_deformed(part.geometry, Matrix{}, true, 0, false, out));
        EXPECT_TRUE(out.empty());
    }
    // Without this, a map holding only empty parts would skip the loop body and the test would
    // pass without checking anything.
    EXPECT_GT(parts, 0u);
    // Assigning an empty set drops the last owner, which shows that the map is held by the set and
    // not by something longer lived.
    set = Models();
    EXPECT_TRUE(map.expired());
}

// An imported weapon model: one textured triangle against its own image.
std::shared_ptr<const morvek_assets::weapon::ImportedModel> imported(const std::string& key) {
    auto model = std::make_shared<morvek_assets::weapon::ImportedModel>();
    model->key = key;
    morvek_assets::model::Geometry g;
    g.vertices = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}};
    g.faces.push_back(morvek_test::polygon_face(1, {0, 1, 2}));
    model->geometry = {g};
    return model;
}

TEST(ModelSetVariants, EquipmentIsImportedOncePerModel) {
    const auto shared = imported("morvek2/weapons/a");
    const auto other = imported("morvek2/weapons/b");
    morvek_assets::weapon::Equipment equipment;
    equipment.entries.resize(2);
    // Two entries name one model. The import is shared by the model's identity, so a single extra
    // is expected.
    equipment.entries[0].model = shared;
    equipment.entries[1].model = shared;
    const Graphics g = models_off();
    Models set;
    // The token is read first because the set is moved into the call on the next line and must not
    // be used afterwards.
    const auto before = set.generation;
    auto equipped = Models::with_equipment(std::move(set), equipment, g);
    ASSERT_TRUE(equipped.ok()) << equipped.error();
    EXPECT_EQ(equipped->extra.size(), 1u);
    EXPECT_TRUE(equipped->extra_index.contains(models::identity(shared->geometry)));
    EXPECT_NE(equipped->generation, before);
    EXPECT_TRUE(equipped->equipment);

    // Two cast members naming the same model, and a third model.
    morvek_pc::visuals::appearance::cast::Cast cast;
    cast.actors[3].equipment.entries = {equipment.entries[0]};
    // Actor 5 names the shared model in its second entry, while its first is switched to the other
    // model below. Across both actors that makes three entries but just two distinct models.
    cast.actors[5].equipment.entries = {equipment.entries[1], equipment.entries[0]};
    cast.actors[5].equipment.entries[0].model = other;
    auto with_cast = Models::with_cast(std::move(*equipped), std::move(cast), g);
    ASSERT_TRUE(with_cast.ok()) << with_cast.error();
    // The shared model is already among the extras from the equipment step, so the cast adds one
    // and not two.
    EXPECT_EQ(with_cast->extra.size(), 2u);
    EXPECT_EQ(with_cast->cast.actors.size(), 2u);

    // No equipment clears the previous one and still gives a new token.
    const auto token = with_cast->generation;
    auto cleared = Models::with_equipment(std::move(*with_cast), std::nullopt, g);
    ASSERT_TRUE(cleared.ok()) << cleared.error();
    EXPECT_FALSE(cleared->equipment);
    EXPECT_NE(cleared->generation, token);
    // Clearing the equipment does not remove imports. The cast still names both models, and their
    // indices into the extras must stay valid.
    EXPECT_EQ(cleared->extra.size(), 2u);

    const auto appearance = Models::with_appearance(std::move(*cleared), {});
    // Even a default appearance sets the player, so its presence says that one was applied, not
    // that it holds meshes.
    EXPECT_TRUE(appearance.player);
}

TEST(ModelSetVariants, SceneryFromAnotherArea) {
    // The kit's assets with one more, textured, stage object.
    auto assets = morvek_test::MissionKit::shared().assets;
    // The object list is shared with the kit, so the new object goes into a copy. Other tests keep
    // seeing the original list.
    auto objects = std::make_shared<morvek_assets::stage::Parts>(*assets.objects);
    morvek_assets::model::Geometry g3;
    g3.vertices = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}};
    auto face = morvek_test::polygon_face(1, {0, 1, 2});
    face.texture = morvek_assets::model::Texture{uint16_t(1 | 2 << 7), 0};
    face.corners[1].uv = {8, 0};
    face.corners[2].uv = {0, 8};
    g3.faces.push_back(face);
    // The size is read before the element is added, so it equals the index that the new object
    // gets.
    objects->push_back({-1, int16_t(objects->size()), {}, {g3}});
    const size_t object = objects->size() - 1;
    assets.objects = objects;
    const auto vram = std::make_shared<const morvek_assets::texture::Vram>(assets.vram);
    // The item names its object by index into the assets' object list and brings the image to
    // build it from. The null pointer is its pack, filled in further down.
    std::vector<models::Scenery> items{{"stages/ST01/objects/0", "Rock", vram, nullptr, object}};
    Graphics g = models_off();
    Models set;
    const auto token = set.generation;
    auto placed = Models::with_scenery(std::move(set), assets, items, g);
    ASSERT_TRUE(placed.ok()) << placed.error();
    // Unlike equipment, placing scenery keeps the token, so a caller cannot notice the change by
    // comparing generations.
    EXPECT_EQ(placed->generation, token);
    ASSERT_EQ(placed->extra.size(), 1u);
    const auto id = models::identity((*assets.objects)[object].geometry);
    EXPECT_EQ(&placed->source(id), &placed->extra[0]);
    ASSERT_FALSE(placed->extra[0].materials.empty());
    // The material's identity doubles as the key under which a pack lists its replacement texture.
    const std::string texture = placed->extra[0].materials[0].identity;
    for (const auto& m : placed->extra[0].materials) EXPECT_FALSE(m.region);

    // Its own pack is applied even with the user's packs off.
    auto own = std::make_shared<morvek_pc::visuals::pack::Pack>();
    own->textures[texture] = std::make_shared<const morvek_pc::visuals::pixels::Image>(
        morvek_pc::visuals::pixels::Image{1, 1, {1, 2, 3, 255}});
    items[0].pack = own;
    auto packed = Models::with_scenery(Models(), assets, items, g);
    ASSERT_TRUE(packed.ok()) << packed.error();
    // The pointers are compared, so the material must share the pack's image and not hold an equal
    // copy.
    EXPECT_EQ(packed->extra[0].materials[0].image, own->textures[texture]);

    // The size is one past the last valid index. The call has to fail with an error here, not read
    // beyond the list.
    items[0].object = assets.objects->size();
    const auto missing = Models::with_scenery(Models(), assets, items, g);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "Missing scenery mesh");
}

TEST(ModelSetVariants, RekeyingMovesOnlyThePairedKeys) {
    std::vector<morvek_assets::model::Part> old_parts(3), new_parts(2);
    // All parts have equal contents, so nothing but their identity can tell them apart.
    for (auto* list : {&old_parts, &new_parts})
        for (auto& p : *list) p.geometry.resize(1);
    const auto id = [](const morvek_assets::model::Part& p) { return models::identity(p.geometry); };
    Models set;
    Meshes& e = set.extra.emplace_back();
    // The flags serve as tags: 1, 2 and 3 make it possible to follow each mesh to the key it ends
    // up under.
    e.meshes[id(old_parts[0])] = mesh(1);
    e.meshes[id(old_parts[2])] = mesh(2);  // past the shorter list: stays
    e.meshes[77] = mesh(3);                // not an old part: stays
    // The second pair has a shape and rules but no mesh. Each table has to be rekeyed on its own,
    // not just for keys that also have a mesh.
    e.shapes[id(old_parts[1])] = {};
    e.bound_rules[id(old_parts[1])] = rules(6);
    set.extra_index[id(old_parts[0])] = 0;
    set.extra_index[77] = 0;
    set.actors.meshes[id(old_parts[0])] = mesh();
    const auto token = set.generation;
    // Parts are paired by index up to the shorter list: old 0 becomes new 0, old 1 becomes new 1,
    // and old 2 has no partner.
    set.rekey_scenery(old_parts, new_parts);
    EXPECT_EQ(set.generation, token);
    EXPECT_EQ(e.meshes.size(), 3u);
    EXPECT_EQ(e.meshes.at(id(new_parts[0])).flags, 1u);
    EXPECT_EQ(e.meshes.at(id(old_parts[2])).flags, 2u);
    EXPECT_EQ(e.meshes.at(77).flags, 3u);
    EXPECT_TRUE(e.shapes.contains(id(new_parts[1])));
    EXPECT_TRUE(e.bound_rules.contains(id(new_parts[1])));
    // Comparing the whole map also proves that the old key is gone and that the unrelated 77 kept
    // its place.
    EXPECT_EQ(set.extra_index, (std::map<Identity, size_t>{{id(new_parts[0]), 0}, {77, 0}}));
    EXPECT_TRUE(set.actors.meshes.contains(id(old_parts[0])));  // the actors are not touched
}

TEST(ModelSet, TerrainRefresh) {
    auto assets = morvek_test::MissionKit::shared().assets;
    Graphics g = models_off();
    g.smooth_models = true;
    auto built = Models::build(assets, {}, g);
    ASSERT_TRUE(built.ok()) << built.error();
    Models set = std::move(*built);
    size_t bound = 0;
    // The callback hands out 1, 2, 3 and so on, and its counter doubles as the number of materials
    // bound by a refresh.
    const auto count = [&](const models::Material&) { return uint32_t(++bound); };
    const auto token = set.generation;
    const size_t stage_meshes = set.stage.meshes.size();
    // One empty entry is enough as a marker: whether it is still there tells if the refresh
    // cleared the poses.
    set.poses[morvek_pc::visuals::interpolation::part::Actor{}] = {};

    // The stage now has its own image, but the set was built without it.
    auto imported = assets;
    imported.sandbox_vram = std::make_shared<const morvek_assets::texture::Vram>();
    // A refused refresh must leave the set as it was. Token, stage, bindings and poses are all
    // checked, because a half-replaced stage would no longer match its materials.
    const auto refused = set.refresh_terrain(imported, {}, g, count);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Missing imported terrain artwork");
    EXPECT_EQ(set.generation, token);
    EXPECT_EQ(set.stage.meshes.size(), stage_meshes);
    EXPECT_EQ(bound, 0u);
    EXPECT_FALSE(set.poses.empty());

    ASSERT_TRUE(set.refresh_terrain(assets, {}, g, count).ok());
    EXPECT_NE(set.generation, token);
    EXPECT_EQ(set.stage.meshes.size(), stage_meshes);
    // The refresh binds the stage's new materials and no others, so the numbers already given to
    // the other groups stay as they are.
    EXPECT_EQ(bound, set.stage.materials.size());
    EXPECT_TRUE(set.poses.empty());
}

TEST(ModelSet, CanopiesOfPlacedParts) {
    Meshes meshes;
    constexpr Identity kId = 9;
    morvek_pc::visuals::contact::foliage::Canopy canopy{{0, -10, 0}, {5, 0, 5}, {1, 0.5f, 0.5f}, true};
    // One identity can own several canopies, and the visit must deliver them all.
    meshes.canopies[kId] = {canopy, canopy};
    std::vector<morvek_pc::visuals::contact::foliage::Canopy> seen;
    const auto collect = [&](const morvek_pc::visuals::contact::foliage::Canopy& c) { seen.push_back(c); };
    meshes.visit_canopies(kId + 1, Matrix{}, collect);
    EXPECT_TRUE(seen.empty());
    meshes.visit_canopies(kId, Matrix{}, collect);  // no shape: the variation is off
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].colour, canopy.colour);
    EXPECT_TRUE(seen[1].blossom);
}

TEST(ModelSet, TheBuildersDrawThroughTheSet) {
    // The kit's lantern renamed, so that no light rule claims it.
    auto game = morvek_test::MissionKit::shared();
    ASSERT_EQ(game.assets.object_names->at(1), "LANTERN");
    game.assets.object_names.edit()[1] = "POST";
    // Passing no set draws straight from the disc faces, which gives the reference for the
    // comparisons below.
    const auto disc_stage = render_mesh::stage(game, game.math, nullptr);
    const auto disc_characters = render_mesh::characters(game, nullptr);

    // Every option off: nothing is claimed, the disc faces are drawn.
    const auto off = Models::build(game.assets, {}, models_off());
    ASSERT_TRUE(off.ok()) << off.error();
    EXPECT_EQ(render_mesh::stage(game, game.math, &*off), disc_stage);
    EXPECT_EQ(render_mesh::characters(game, &*off), disc_characters);

    // Smoothing and heroes on: the set's meshes are drawn in their place.
    Graphics g = models_off();
    g.smooth_models = true;
    g.models.heroes = true;
    auto on = Models::build(game.assets, {}, g);
    ASSERT_TRUE(on.ok()) << on.error();
    const auto smooth_stage = render_mesh::stage(game, game.math, &*on);
    const auto smooth_characters = render_mesh::characters(game, &*on);
    EXPECT_NE(smooth_stage, disc_stage);
    EXPECT_GT(smooth_characters.size(), disc_characters.size());  // the heroes are refined
    // Binding keeps what is drawn but for the material numbers.
    on->bind([](const models::Material&) { return 1u; });
    const auto bound = render_mesh::stage(game, game.math, &*on);
    // The sizes are asserted first because the loop indexes both lists with one counter.
    ASSERT_EQ(bound.size(), smooth_stage.size());
    for (size_t i = 0; i < bound.size(); ++i) EXPECT_EQ(bound[i].position, smooth_stage[i].position);
}

TEST(ModelSet, TheUsersPackSwitchOffUsesNoPack) {
    auto assets = morvek_test::MissionKit::shared().assets;
    const auto sources = morvek_pc::visuals::catalog::models(assets);
    const auto part = std::find_if(sources.begin(), sources.end(), [](const auto& s) {
        return s.kind == morvek_pc::visuals::catalog::kMapPart && !s.geometry.empty();
    });
    ASSERT_NE(part, sources.end());
    const Identity id = models::identity(part->geometry);
    // The pack replaces one map part with a single triangle. Its three vertices then mark the
    // pack's mesh, since the part's own disc mesh has a different count.
    const auto pack = morvek_test::PackBuilder()
                          .material("plain", {})
                          .model(part->key, {morvek_test::obj_triangle({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, "plain")})
                          .build();
    Graphics g = models_off();
    g.asset_pack = true;
    const auto packed = Models::build(assets, pack, g);
    ASSERT_TRUE(packed.ok()) << packed.error();
    EXPECT_EQ(packed->replaced_total, 1u);
    EXPECT_EQ(packed->stage.meshes.at(id).vertices.size(), 3u);

    g.asset_pack = false;
    g.smooth_models = true;  // the part gets a mesh of its own, from the disc
    const auto plain = Models::build(assets, pack, g);
    ASSERT_TRUE(plain.ok()) << plain.error();
    EXPECT_EQ(plain->replaced_total, 0u);
    EXPECT_NE(plain->stage.meshes.at(id).vertices.size(), 3u);
    EXPECT_FALSE(plain->world_pack);

    // A stage with its own image: an empty pack, which becomes the world pack.
    assets.sandbox_vram = std::make_shared<const morvek_assets::texture::Vram>(assets.vram);
    const auto world = Models::build(assets, pack, g);
    ASSERT_TRUE(world.ok()) << world.error();
    ASSERT_TRUE(world->world_pack);
    EXPECT_TRUE(world->world_pack->textures.empty());
    EXPECT_TRUE(world->world_pack->models.empty());
    EXPECT_EQ(world->replaced_total, 0u);
}

TEST(ModelSet, AStageImageAndImportedActorsAreBuiltApart) {
    auto assets = morvek_test::MissionKit::shared().assets;
    Graphics g = models_off();
    // This baseline has every option off and no separate image. The map parts have no mesh in it,
    // so those found in the second build come from the image set below.
    const auto without = Models::build(assets, {}, g);
    ASSERT_TRUE(without.ok()) << without.error();

    // The stage's own image: the map parts and stage objects are built from
    // it with every source, their textures let go of.
    assets.sandbox_vram = std::make_shared<const morvek_assets::texture::Vram>(assets.vram);
    // One imported actor over the first body of the actor models.
    const auto& [number, parts] = *assets.models->begin();
    ASSERT_FALSE(parts.empty());
    auto imports = std::make_shared<morvek_assets::stage::ImportedModels>();
    morvek_assets::stage::imports::Model imported_actor;
    imported_actor.name = "actors/guest";
    imported_actor.vram = std::make_shared<const morvek_assets::texture::Vram>(assets.vram);
    (*imports)[number] = imported_actor;
    assets.imported_models = imports;

    const auto built = Models::build(assets, {}, g);
    ASSERT_TRUE(built.ok()) << built.error();
    size_t world_parts = 0;
    for (const auto& part : *assets.map) {
        if (part.geometry.empty()) continue;
        ++world_parts;
        const Identity id = models::identity(part.geometry);
        EXPECT_TRUE(built->stage.meshes.contains(id));
        EXPECT_FALSE(without->stage.meshes.contains(id));  // nothing asks for it from the mission's image
    }
    EXPECT_GT(world_parts, 0u);
    for (const auto& m : built->stage.materials) EXPECT_FALSE(m.region);
    ASSERT_TRUE(built->world_pack);

    ASSERT_EQ(built->extra.size(), 1u);
    for (const auto& part : parts) {
        const Identity id = models::identity(part.geometry);
        // All parts of the body are indexed to the one extra, empty ones included. The lookup
        // through source() is checked for parts with geometry.
        EXPECT_EQ(built->extra_index.at(id), 0u);
        if (!part.geometry.empty()) {
            EXPECT_EQ(&built->source(id), &built->extra[0]);
        }
    }
    for (const auto& m : built->extra[0].materials) EXPECT_FALSE(m.region);

    // The image is kept with the set.
    const std::weak_ptr<const morvek_assets::texture::Vram> image = imported_actor.vram;
    // The local actor, the assets and the import list each lead to the image. All three are
    // released, so what still holds it is the set.
    imported_actor.vram.reset();
    assets.imported_models.reset();
    imports.reset();
    EXPECT_FALSE(image.expired());
}

TEST(ModelSet, AFailingImportedWeaponGivesNoSet) {
    auto assets = morvek_test::MissionKit::shared().assets;
    const auto geometry = std::find_if(assets.weapons.models->begin(), assets.weapons.models->end(),
                                       [](const auto& entry) { return !entry.second.empty(); });
    ASSERT_NE(geometry, assets.weapons.models->end());
    // The helper returns a const model, so a copy is made whose image can be taken away and put
    // back.
    auto weapon = std::make_shared<morvek_assets::weapon::ImportedModel>(*imported("morvek2/weapons/broken"));
    // The missing image makes the whole build fail, and the error names the model by its key. No
    // set without the weapon is returned.
    weapon->vram.reset();
    auto list = std::make_shared<morvek_assets::weapon::ImportedModels>();
    (*list)[geometry->first] = weapon;
    assets.weapons.imported_models = list;
    const auto built = Models::build(assets, {}, models_off());
    ASSERT_FALSE(built.ok());
    EXPECT_EQ(built.error(), "morvek2/weapons/broken has no texture memory");

    // The assets hold this same object, so giving it an image here is enough for the next build to
    // succeed.
    weapon->vram = std::make_shared<const morvek_assets::texture::Vram>();
    const auto mended = Models::build(assets, {}, models_off());
    ASSERT_TRUE(mended.ok()) << mended.error();
    EXPECT_EQ(mended->extra_index.at(models::identity(geometry->second)), 0u);
}

// The game view keeps its set while a restored game replaces the old one:
// the old set must claim nothing of the new game.
TEST(ModelSet, AReplacedGameIsDrawnFromTheDiscThroughTheOldSet) {
    const morvek_test::MissionKit kit;
    auto first = kit.game();
    ASSERT_TRUE(first.ok()) << first.error();
    auto game = std::make_unique<morvek_core::game::Game>(std::move(first.value()));
    Graphics g = models_off();
    g.smooth_models = true;
    g.models.heroes = true;
    const auto set = Models::build(game->assets, {}, g);
    ASSERT_TRUE(set.ok()) << set.error();
    // The set must change how its own game is drawn. Otherwise the equal results at the end would
    // prove nothing about the new game.
    ASSERT_NE(render_mesh::characters(*game, &*set), render_mesh::characters(*game, nullptr));

    // The sanitizers hold freed memory back, so an address is not reused
    // here; what guards against it is that the set keeps the old lists.
    const std::weak_ptr<const morvek_assets::stage::Parts> old_map = game->assets.map;
    const std::weak_ptr<const morvek_assets::stage::CharacterModels> old_bodies = game->assets.models;
    game.reset();  // the old game is gone before the new load
    EXPECT_FALSE(old_map.expired());
    EXPECT_FALSE(old_bodies.expired());
    auto second = kit.game();
    ASSERT_TRUE(second.ok()) << second.error();
    game = std::make_unique<morvek_core::game::Game>(std::move(second.value()));
    size_t parts = 0;
    for (const auto& part : *game->assets.map) {
        if (part.geometry.empty()) continue;
        ++parts;
        std::vector<Vertex> out;
        // The new game's parts have the same contents as the old ones but other identities, so the
        // old set claims none of them.
        EXPECT_FALSE(set->visit_deformed(part.geometry, Matrix{}, true, 0, false, out));
    }
    EXPECT_GT(parts, 0u);
    // With nothing claimed, drawing through the old set gives exactly what drawing without a set
    // gives, for the stage and for the characters.
    EXPECT_EQ(render_mesh::stage(*game, game->math, &*set), render_mesh::stage(*game, game->math, nullptr));
    EXPECT_EQ(render_mesh::characters(*game, &*set), render_mesh::characters(*game, nullptr));
}

}  // namespace
