// The session's render model set: the sources it names, the weapon table,
// the loose items drawn from the World's item table, and the whole build
// against a renderer on Mesa.
#include "pc/morvek2/native/render/models.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>

#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/world.h"
#include "pc/morvek2/native/render/sources.h"
#include "pc/renderer/renderer.h"
#include "pc/settings/graphics.h"
#include "pc/settings/presets.h"
#include "tests/support/gpu_device.h"
#include "tests/support/lit_frame.h"
#include "tests/support/morvek2_world.h"

namespace {

namespace render = morvek_pc::morvek2::native::render;
namespace items = morvek_core::morvek2::items;
using morvek_core::math::Matrix;
using morvek_core::morvek2::world::World;
using morvek_core::morvek2::world::assets::Assets;

// A value with the fields `edit` sets, the rest as value initialisation
// leaves them.
template <class T, class Edit>
T edited_value(Edit edit) {
    T value{};
    edit(value);
    return value;
}

// Pack, smoothing and extra detail are off so that the meshes keep the shapes the fixtures give
// them. ItemScene builds its items with these settings and tells models apart by exact width, so a
// setting that moved vertices would make it name the wrong model.
morvek_pc::settings::Graphics model_set_graphics() {
    morvek_pc::settings::Graphics graphics = morvek_pc::settings::presets::preset(0);
    graphics.asset_pack = false;
    graphics.smooth_models = false;
    graphics.model_detail = 0;
    return graphics;
}

TEST(Morvek2RenderModels, StaticSourcesOfAConvertedStage) {
    Assets assets = morvek_test::render_assets();
    const auto own = render::static_sources(assets, morvek_test::kRenderMap);
    // Guards the fixed indices below. It is a lower bound, since a level may bring further static
    // sources such as stumps, while back() relies on the props standing last.
    ASSERT_GE(own.size(), morvek_test::kRenderTerrain + morvek_test::kRenderProps);
    EXPECT_EQ(own[3].key, "morvek2/map3/terrain/3");
    EXPECT_EQ(own[3].kind, render::kTerrainKind);
    EXPECT_EQ(own.back().key, "morvek2/map3/props/1");
    EXPECT_EQ(own.back().kind, render::kPropKind);

    // Naming a stage folder is what switches the keys from "morvek2/map3/…" to "stages/ST05/…".
    // The lambda replaces the whole stage, so its other fields fall back to their defaults.
    assets.level.stage = edited_value<morvek_assets::game::Stage>([](auto& stage) { stage.folder = "ST05"; });
    // The index counts objects, not sources: entry 1 names the source at kRenderTerrain + 1, as
    // the last check shows.
    assets.imported_part_names[1] = "common/7";
    const auto converted = render::static_sources(assets, morvek_test::kRenderMap);
    // Conversion changes the identities only; the list keeps its length, so positions found in one
    // list hold in the other.
    ASSERT_EQ(converted.size(), own.size());
    EXPECT_EQ(converted[3].key, "stages/ST05/map/3");
    // Numbered from the end of the terrain, whatever comes first.
    const size_t first = morvek_test::kRenderTerrain;
    EXPECT_EQ(converted[first].key, "stages/ST05/objects/0");
    EXPECT_EQ(converted[first + 1].key, "common/7");  // an object with an identity of its own
}

TEST(Morvek2RenderModels, RigIdentitiesFromTheAssetsList) {
    const Assets assets = morvek_test::render_assets();
    const std::string name(morvek_test::kRenderHeroRig);
    const auto list = render::rig_sources(assets, name, assets.rigs.at(name)->parts);
    ASSERT_EQ(list.size(), 15u);
    // The first two keys lie on either side of a limit: number 14 yields a player part and number
    // 15 yields none. The part comes from the key's number, not from the position in the list,
    // which is 0 here.
    EXPECT_EQ(list[0].key, "actors/0001/14");
    EXPECT_EQ(list[0].player_part, 14u);  // not mapped through the rig's slot table
    EXPECT_EQ(list[1].key, "actors/0001/15");
    EXPECT_FALSE(list[1].player_part);
    // An identity outside the "actors/" names gives no player part, although its own number, 2,
    // would be within the range.
    EXPECT_EQ(list[2].key, "morvek2/custom/2");
    EXPECT_FALSE(list[2].player_part);
    // Past the list the rig's own names stand.
    EXPECT_EQ(list[3].key, "morvek2/actors/hero/3");
    EXPECT_EQ(list[14].key, "morvek2/actors/hero/14");
    EXPECT_EQ(list[14].kind, render::kActorKind);
}

TEST(Morvek2RenderModels, WeaponTablePairsAscendingInstances) {
    const Assets assets = morvek_test::render_assets();
    World world = morvek_test::render_world(assets);
    render::Models models;
    // An entry no weapon node accounts for. The comparison of the whole map below holds only if
    // the call rebuilds the table instead of adding to it.
    models.weapon_names[99] = "stale";
    ASSERT_TRUE(models.rebind_weapons(assets, world).ok());
    // Slot order gives 40 then 30; the table pairs 30 with the first record.
    const std::map<size_t, std::string> expected{{morvek_test::kRenderSecondWeaponNode, "blade"},
                                                 {morvek_test::kRenderFirstWeaponNode, "bow"}};
    EXPECT_EQ(models.weapon_names, expected);

    // A third weapon finds no third record.
    world.instances[0].rig.attachments[2] = 50;
    // Node 50 sorts after 30 and 40, so those two keep their records and 50 alone is left over. A
    // surplus weapon is left unnamed and is not an error.
    ASSERT_TRUE(models.rebind_weapons(assets, world).ok());
    EXPECT_EQ(models.weapon_names.size(), 2u);
    EXPECT_FALSE(models.weapon_names.contains(50));

    // No actor definition has kind 77. Unlike a surplus weapon, this ends the call with a message.
    world.agents[0].actor.kind = 77;
    const auto lost = models.rebind_weapons(assets, world);
    ASSERT_FALSE(lost.ok());
    EXPECT_EQ(lost.error(), "Missing native actor definition");
}

// The items' meshes built without a renderer, and the World around one
// item entry.
struct ItemScene {
    // Must be declared before `world`: members are initialised in order of declaration, and the
    // World is made from these assets.
    Assets assets = morvek_test::render_assets();
    render::Models models;
    World world = morvek_test::render_world(assets);

    ItemScene() {
        // Runs after `world` has been made, but before the loop below, so that model 36 gets a
        // mesh along with the fixture's own items. The marker case needs it.
        assets.items.models[36] = {one(36)};
        std::vector<render::ModelSource> list;
        for (const auto& [number, parts] : assets.items.models)
            for (auto& s : render::sources("items/" + std::to_string(number), parts, 4)) list.push_back(std::move(s));
        models.items = render::build(assets.items.vram, std::move(list), model_set_graphics()).value();
    }
    // One part with one square whose half side is 10 plus the model number. Different numbers
    // therefore give different widths, and even 255 gives 265, well within int16_t.
    static morvek_assets::model::Part one(uint8_t model) {
        morvek_assets::model::Part p;
        p.geometry.push_back(morvek_test::render_square(int16_t(10 + model)));
        return p;
    }
    // The model drawn, told by its size (item model m is 20 + 2m wide), and
    // the lowest drawn point; none when nothing is drawn.
    struct Drawn {
        std::optional<int> model;
        // Has a meaning only when `model` is set; with nothing drawn it stays 0, which could also
        // be a real height.
        float lowest = 0;
    };
    // Draws a single item and measures the result. The entry list is replaced and the builder is
    // new on each call, so one scene can serve many calls without earlier items showing up in the
    // measurement.
    Drawn draw(items::State state) {
        world.items.entries = {items::Entry{.state = std::move(state)}};
        render::Builder builder;
        const auto status = models.loose_items(world, assets, world.scene, builder);
        // EXPECT rather than ASSERT, because a failing ASSERT returns without a value and so
        // cannot be used in a function that returns one.
        EXPECT_TRUE(status.ok()) << status.error();
        const auto& vertices = builder.mesh.vertices;
        if (vertices.empty()) return {};
        // The upper bounds start from lowest(), not min(): for a float min() is the smallest
        // positive value, and points at negative coordinates would be lost.
        float lo = std::numeric_limits<float>::max(), hi = std::numeric_limits<float>::lowest();
        float lowest = std::numeric_limits<float>::lowest();
        for (const auto& v : vertices) {
            lo = std::min(lo, v.position[0]);
            hi = std::max(hi, v.position[0]);
            // The y axis points down, so the lowest point is the one with the largest y.
            lowest = std::max(lowest, v.position[1]);
        }
        // Only the difference of the two x bounds counts, so the item's place does not matter.
        // Model 36 has a half side of 46 and spans 92: 92 / 2 - 10 = 36. Rounding absorbs small
        // float errors from the transform.
        return {int(std::lround((hi - lo) / 2)) - 10, lowest};
    }
};

TEST(Morvek2RenderModels, LooseItemsByKind) {
    struct Case {
        const char* name;
        items::State state;
        std::optional<int> model;
    };
    auto pickup = [](uint8_t item) { return edited_value<items::pickup::Pickup>([&](auto& p) { p.item = item; }); };
    // The variant is carried in `color`; 4 selects model 36 and 5 draws nothing.
    auto marker = [](uint8_t variant) { return edited_value<items::marker::Marker>([&](auto& m) { m.color = variant; }); };
    auto grenade = [](bool visible) { return edited_value<items::grenade::Grenade>([&](auto& g) { g.visible = visible; }); };
    const auto arrow = edited_value<items::arrow::Arrow>([](auto& a) { a.fire_model = true; });
    // The phase alone hides the arrow here; the other fields are as for an arrow at rest in its
    // defaults.
    const auto exploding = edited_value<items::arrow::Arrow>([](auto& a) { a.phase = items::arrow::phase::Exploding{1}; });
    // Expected numbers are models, not items: item 9 draws model 22 and item 12 draws model 7.
    // Model 4 stands in where the assets lack the wanted one, whereas nullopt means that nothing
    // may be drawn at all.
    const std::vector<Case> cases = {
        {"a marker of variant 4", marker(4), 36},
        {"a marker of variant 5", marker(5), std::nullopt},
        {"a pickup of item 37", pickup(37), std::nullopt},
        {"a pickup of item 9", pickup(9), 22},
        {"a pickup of item 12", pickup(12), 7},
        {"a pickup of a model the assets lack", pickup(3), 4},
        {"a fire arrow", arrow, 22},
        {"an exploding arrow", exploding, std::nullopt},
        {"a hidden grenade", grenade(false), std::nullopt},
        {"a visible grenade without its model", grenade(true), 4},
        {"a mine", items::mine::Mine{}, 7},
        {"a gunshot", items::gun::Gunshot{}, std::nullopt},
    };
    ItemScene scene;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both sides are optionals, so an item that draws nothing equals an expected nullopt and a
        // wrongly drawn one fails.
        EXPECT_EQ(scene.draw(c.state).model, c.model);
    }
}

TEST(Morvek2RenderModels, PickupsStandOnTheirLowestPoint) {
    ItemScene scene;
    auto pickup = edited_value<items::pickup::Pickup>([](auto& p) { p.item = 7; });
    pickup.transform.translation = {0, 500, 3000};
    const auto grounded = scene.draw(pickup);
    // Without a drawn model `lowest` would be a mere default, so the test stops here first.
    ASSERT_TRUE(grounded.model);
    // The translation's y is the ground: the mesh is raised until its lowest point lies at 500,
    // instead of its centre.
    EXPECT_FLOAT_EQ(grounded.lowest, 500.0f);
    // A mine keeps its matrix: its square reaches 17 below its centre.
    items::mine::Mine mine;
    mine.transform.translation = {0, 500, 3000};
    // A mine draws model 7, whose half side is 10 + 7, so its lower edge is at 500 + 17.
    EXPECT_FLOAT_EQ(scene.draw(mine).lowest, 517.0f);
}

TEST(Morvek2RenderModels, ProjectilesTurnByTheirSpin) {
    ItemScene scene;
    items::projectile::Projectile star;
    star.transform.translation = {0, 0, 3000};
    EXPECT_EQ(scene.draw(star).model, 4);
    // Angles count 4096 to a full turn. At an eighth of a turn the half side of 14 would reach 14
    // × √2, about 20, and the width would read as model 10.
    star.rotation = {0, 0, 1024};  // a quarter turn about z keeps the square's size
    EXPECT_EQ(scene.draw(star).model, 4);
    star.kind = items::projectile::Kind::Kunai;
    EXPECT_EQ(scene.draw(star).model, 4);  // model 30 is missing: the fallback
}

TEST(Morvek2RenderModels, BurningArrowsNeedTheFlameCells) {
    ItemScene scene;
    auto arrow = edited_value<items::arrow::Arrow>([](auto& a) { a.flame = true; });
    // The state holds the flight position apart from the transform, so both are set to the same
    // point in front of the camera.
    arrow.flight.position = {0, 0, 2400};
    arrow.transform.translation = {0, 0, 2400};
    scene.world.items.entries = {items::Entry{.state = arrow}};
    render::Builder builder;
    ASSERT_TRUE(scene.models.loose_items(scene.world, scene.assets, scene.world.scene, builder).ok());
    EXPECT_FALSE(builder.mesh.vertices.empty());

    // With 15 entries the effect table no longer covers the flame. The builder still holds the
    // first call's vertices, so only the status is checked.
    scene.assets.sprites.effects.resize(15);
    const auto short_table = scene.models.loose_items(scene.world, scene.assets, scene.world.scene, builder);
    ASSERT_FALSE(short_table.ok());
    EXPECT_EQ(short_table.error(), "Morvek 2 effect sprite table too short");
}

TEST(Morvek2RenderModels, EmbeddedArrowsFollowTheirNode) {
    ItemScene scene;
    Matrix body;
    body.translation = {1000, 0, 0};
    // The index returned here is what the embedded phase stores as its parent.
    const size_t node = scene.world.scene.add(0, body);
    auto arrow = edited_value<items::arrow::Arrow>(
        [&](auto& a) { a.phase = items::arrow::phase::Embedded{.age = 1, .parent = node}; });
    // Relative to the node: the drawn place is the body's x of 1000 together with this z of 3000.
    arrow.transform.translation = {0, 0, 3000};
    scene.world.items.entries = {items::Entry{.state = arrow}};
    render::Builder builder;
    ASSERT_TRUE(scene.models.loose_items(scene.world, scene.assets, scene.world.scene, builder).ok());
    ASSERT_FALSE(builder.mesh.vertices.empty());
    float lo = std::numeric_limits<float>::max();
    for (const auto& v : builder.mesh.vertices) lo = std::min(lo, v.position[0]);
    // The arrow's model is 22, so its left edge lies 10 + 22 = 32 to the left of the node.
    EXPECT_FLOAT_EQ(lo, 1000.0f - 32.0f);

    // The scene has no node 999; the arrow must fail the call instead of being drawn at its local
    // position.
    arrow.phase = items::arrow::phase::Embedded{.age = 1, .parent = 999};
    scene.world.items.entries = {items::Entry{.state = arrow}};
    EXPECT_FALSE(scene.models.loose_items(scene.world, scene.assets, scene.world.scene, builder).ok());
}

// A suite name of its own, since GoogleTest does not allow TEST and TEST_F cases with different
// fixtures in one suite.
class GlMorvek2RenderModels : public morvek_test::GlTest {};

TEST_F(GlMorvek2RenderModels, BuildsEveryMeshSet) {
    const Assets assets = morvek_test::render_assets();
    const World world = morvek_test::render_world(assets);
    morvek_test::LitFrame frame(adapter(), {64, 64}, *assets.level.vram);
    auto& renderer = frame.renderer;
    // Flushing first settles the materials, so that the relayout asked for after create() can only
    // come from create().
    ASSERT_TRUE(renderer.materials.flush(renderer.device, renderer.queue, 0).ok());
    ASSERT_FALSE(renderer.materials.relayout_needed());

    auto built = render::Models::create(assets, world, model_set_graphics(), renderer);
    ASSERT_TRUE(built.ok()) << built.error();
    EXPECT_TRUE(renderer.materials.relayout_needed());  // the colour tables were replaced
    EXPECT_FALSE(built->player);
    EXPECT_EQ(built->actors.size(), 2u);
    EXPECT_TRUE(built->actors.contains(std::string(morvek_test::kRenderHeroRig)));
    EXPECT_TRUE(built->actors.at(std::string(morvek_test::kRenderHeroRig)).pose);  // skinned
    ASSERT_EQ(built->imported_weapons.size(), 1u);
    EXPECT_TRUE(built->imported_weapons.contains("bow"));
    EXPECT_EQ(built->weapon_names.size(), 2u);
    // One mesh per terrain part, prop and stump; one per non-imported
    // weapon part; one per item.
    EXPECT_GE(built->scene.meshes.size(), morvek_test::kRenderTerrain + morvek_test::kRenderProps + 1);
    EXPECT_EQ(built->weapons.meshes.size(), 3u);
    EXPECT_EQ(built->items.meshes.size(), 4u);
}

TEST_F(GlMorvek2RenderModels, BareLevelsAndBrokenAssets) {
    Assets bare = morvek_test::render_assets();
    bare.level.stumps.clear();
    bare.level.object_models = morvek_assets::morvek2::level::Parts{};
    bare.items.models.clear();
    // Also serves the two failing builds below, whose faults lie in the assets and in an agent's
    // kind, not in the level.
    const World world = morvek_test::render_world(bare);
    morvek_test::LitFrame frame(adapter(), {64, 64}, *bare.level.vram);
    auto built = render::Models::create(bare, world, model_set_graphics(), frame.renderer);
    ASSERT_TRUE(built.ok()) << built.error();
    EXPECT_TRUE(built->items.meshes.empty());

    Assets broken = morvek_test::render_assets();
    // The bow is the imported weapon of the set; without its model the whole build fails and names
    // it.
    broken.weapon_models.erase("bow");
    auto missing = render::Models::create(broken, world, model_set_graphics(), frame.renderer);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "Missing Morvek 2 model bow");

    // A copy, because `world` is const and only this case wants the unknown kind.
    World stranger = world;
    stranger.agents[0].actor.kind = 77;
    auto lost = render::Models::create(morvek_test::render_assets(), stranger, model_set_graphics(), frame.renderer);
    ASSERT_FALSE(lost.ok());
    EXPECT_EQ(lost.error(), "Missing native actor definition");
}

}  // namespace
