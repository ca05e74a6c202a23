// Second-game model sources: identities and hero slots, preparation with
// and without an artwork pack, shading-ramp colour and static placements.
#include "pc/morvek2/native/render/sources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "assets/morvek2/level.h"
#include "core/morvek2/environment/environment.h"
#include "core/random.h"
#include "core/scene.h"
#include "pc/settings/graphics.h"
#include "pc/settings/presets.h"
#include "pc/visuals/pack/pack.h"
#include "tests/support/lit_frame.h"
#include "tests/support/material_builder.h"
#include "tests/support/math_tables.h"
#include "tests/support/model_files.h"
#include "tests/support/morvek2_files.h"

namespace {

namespace render = morvek_pc::morvek2::native::render;
namespace rm = morvek_pc::render_mesh;
namespace model = morvek_assets::model;
namespace objects = morvek_assets::morvek2::level::objects;
using morvek_assets::morvek2::level::Level;
using morvek_assets::morvek2::level::shading::Shading;
using morvek_pc::settings::Graphics;

// Checks how model parts become render sources, how those turn into meshes and materials, how a
// vertex takes its colour from the shading ramp, and how a level's statics become placed models.
// The parts built here, one textured quad apiece, go through render::sources into prepare, build
// or prepare_pack. For the placement tests level_with parses statics and uses the same kind of
// parts as object models. Sources and placements point into the parts and level they came from, so
// those have to stay alive while the results are read.
std::vector<model::Part> parts_of(size_t count) {
    std::vector<model::Part> parts(count);
    for (size_t i = 0; i < count; ++i) {
        model::Geometry g;
        g.vertices = morvek_test::square_vertices(50);
        g.faces.push_back(morvek_test::textured_quad(morvek_test::kCheckerPage, {0, 1, 2, 3}));
        parts[i].geometry.push_back(std::move(g));
    }
    return parts;
}

TEST(Morvek2RenderSources, IdentitiesLabelsKindsAndHeroSlots) {
    // Sixteen parts reach one past the fifteen hero slots, so index 15 shows what a part without a
    // slot gets.
    const auto parts = parts_of(16);
    const auto terrain = render::sources("map3/terrain", parts, 0);
    ASSERT_EQ(terrain.size(), 16u);
    EXPECT_EQ(terrain[0].key, "morvek2/map3/terrain/0");
    EXPECT_EQ(terrain[12].key, "morvek2/map3/terrain/12");
    EXPECT_EQ(terrain[12].label, "map3/terrain");
    EXPECT_EQ(terrain[12].kind, 0);
    // Equal addresses mean that the source views the part's geometry and holds no copy, so `parts`
    // must outlive `terrain`.
    EXPECT_EQ(terrain[12].geometry.data(), parts[12].geometry.data());
    for (const auto& s : terrain) EXPECT_FALSE(s.player_part) << s.key;

    // A hero's parts take the rig's slot; part 15 has none.
    const auto hero = render::sources("actors/vendaryo", parts, 2);
    // Indexed by part, giving the slot: parts 0 to 4 keep their number, 5 goes to 13 and 11 to 14,
    // 6 to 8 become 7 to 9, 9 and 10 become 5 and 6, and 12 to 14 become 10 to 12. Each slot from
    // 0 to 14 appears once.
    const std::array<size_t, 15> slots{0, 1, 2, 3, 4, 13, 7, 8, 9, 5, 6, 14, 10, 11, 12};
    // An empty optional differs from any number, so the comparison also proves that a slot is
    // present; slot 0 is a real slot, not the absence of one.
    for (size_t i = 0; i < 15; ++i) EXPECT_EQ(hero[i].player_part, slots[i]) << i;
    EXPECT_EQ(hero[5].player_part, 13u);
    EXPECT_FALSE(hero[15].player_part);
    EXPECT_EQ(hero[15].kind, 2);
    // Another character's parts have none.
    for (const auto& s : render::sources("actors/guard1", parts, 2)) EXPECT_FALSE(s.player_part) << s.key;
}

Graphics retail(bool pack) {
    // The overrides below pin smoothing and model detail whatever the preset holds, which leaves
    // the pack switch as the one setting that differs between callers.
    Graphics g = morvek_pc::settings::presets::preset(0);
    g.asset_pack = pack;
    g.smooth_models = false;
    g.model_detail = 0;
    return g;
}

TEST(Morvek2RenderSources, PrepareKeepsRegionsAndBuildDetachesThem) {
    const auto vram = morvek_test::stage_vram();
    const auto parts = parts_of(2);
    const auto prepared = render::prepare(vram, render::sources("map1/props", parts, 1), retail(false));
    ASSERT_TRUE(prepared.ok()) << prepared.error();
    // Every source gets a mesh, even one no rule touches.
    EXPECT_EQ(prepared->meshes.size(), 2u);
    // Stops the test on an empty list, since the next line reads element 0.
    ASSERT_FALSE(prepared->materials.empty());
    EXPECT_TRUE(prepared->materials[0].region);
    // Same memory, parts and settings as for prepare, so a region missing from the result is down
    // to build itself.
    const auto built = render::build(vram, render::sources("map1/props", parts, 1), retail(false));
    ASSERT_TRUE(built.ok()) << built.error();
    EXPECT_EQ(built->meshes.size(), 2u);
    ASSERT_FALSE(built->materials.empty());
    EXPECT_FALSE(built->materials[0].region);
}

TEST(Morvek2RenderSources, APackReplacesTexturesOnlyWithThePackSettingOn) {
    const auto vram = morvek_test::stage_vram();
    const auto parts = parts_of(1);
    // A first run with an empty pack finds out the material's identity, which the pack needs as
    // its key; the test then doesn't depend on how identities are spelled.
    const auto plain = render::prepare_pack(vram, render::sources("map1/props", parts, 1), retail(false), {});
    ASSERT_TRUE(plain.ok()) << plain.error();
    ASSERT_EQ(plain->materials.size(), 1u);
    morvek_pc::visuals::pack::Pack pack;
    const auto replacement =
        std::make_shared<const morvek_pc::visuals::pixels::Image>(morvek_test::image(4, 4, morvek_test::Alpha::Opaque, 9));
    pack.textures[plain->materials[0].identity] = replacement;
    for (const bool on : {false, true}) {
        const auto meshes = render::prepare_pack(vram, render::sources("map1/props", parts, 1), retail(on), pack);
        ASSERT_TRUE(meshes.ok()) << meshes.error();
        ASSERT_EQ(meshes->materials.size(), 1u);
        // Shared pointers compare by address, so with the setting on the material must hold the
        // pack's own image, and with it off any other. One line covers both directions.
        EXPECT_EQ(meshes->materials[0].image == replacement, on);
    }
}

TEST(Morvek2RenderSources, PaletteColourTakesTheEntryItsRedSelects) {
    Shading shading;
    // Red equals the index, so picking a wrong entry always shows; green and blue run differently
    // to catch swapped channels.
    for (size_t i = 0; i < 256; ++i) shading.entries[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        bool textured;
        float red;
        int32_t shift;
        size_t entry;
    };
    // Red is scaled by 128 when textured and by 255 when not, then rounded, and the shift is
    // subtracted before clamping to 0–255. Thus 0.5 × 255 = 127.5 gives 128, 64 − 100 gives 0, and
    // 3.0 × 128 − 200 = 184, where clamping first would give 55. The last three rows need care
    // with types: NaN and 1e30 have no int32 value, and 255 minus the smallest int32 overflows 32
    // bits.
    const Case cases[] = {
        {"textured half", true, 0.5f, 0, 64},
        {"untextured half rounds up", false, 0.5f, 0, 128},
        {"shifted below 0", true, 0.5f, 100, 0},
        {"above 255", true, 3.0f, 0, 255},
        {"shift into range", true, 3.0f, 200, 184},
        {"not a number", true, nan, 0, 0},
        {"huge red saturates", false, 1e30f, -5, 255},
        {"huge shift", false, 1.0f, std::numeric_limits<int32_t>::min(), 255},
    };
    for (const Case& c : cases) {
        rm::Vertex v;
        v.flags = c.textured ? rm::TEXTURED : 0;
        // Green and blue don't take part in the choice of entry and are overwritten with the
        // entry's own.
        v.color = {c.red, 0.9f, 0.1f};
        render::palette_color(v, shading, c.shift);
        // The way back uses the same scale as the way in, so a textured vertex can exceed 1: entry
        // value 255 becomes 255 ÷ 128, about 1.99.
        const float scale = c.textured ? 128.0f : 255.0f;
        const auto& e = shading.entries[c.entry];
        EXPECT_EQ(v.color, (std::array<float, 3>{e[0] / scale, e[1] / scale, e[2] / scale})) << c.name;
    }
}

// A level of two object models and the statics of `placements`, parsed
// from the disc's own form.
Level level_with(const morvek_test::Osd& placements, size_t models = 2) {
    Level level;
    const auto parsed = objects::Objects::parse(morvek_test::osd(placements), objects::Variant::Base,
                                                placements.bounds.size());
    // ASSERT macros return without a value and can't be used in a function that returns a Level,
    // so the check below keeps a failed parse from being dereferenced.
    EXPECT_TRUE(parsed.ok()) << parsed.error();
    if (parsed.ok()) level.objects = *parsed;
    // The model count is independent of the bounds count given to the parser, which lets a caller
    // build a level whose statics name a model it doesn't hold.
    level.object_models = parts_of(models);
    return level;
}

TEST(Morvek2RenderSources, StaticModelsPlaceTheStaticsThatShowAModel) {
    const auto& math = morvek_test::synthetic_math();
    morvek_test::Osd osd;
    osd.bounds.resize(2);
    osd.statics = {
        {.position = {10, 20, 30}, .y_rotation = 64, .x_rotation = 16, .flag = 1, .value = 1},
        {.position = {1, 2, 3}, .flag = 0, .value = 7},  // a code: not drawn
        {.position = {-5, 0, 5}, .y_rotation = 32, .flag = 1, .value = 0},
    };
    const Level level = level_with(osd);
    // Expected angles come from the parsed statics rather than from `osd`, so they hold whatever
    // form the parser stores them in.
    const auto& statics = level.objects.statics;

    const auto own = render::static_models(level, math, std::nullopt);
    ASSERT_TRUE(own.ok()) << own.error();
    // Static 1 is dropped, so the second placement belongs to static 2. Order follows the statics,
    // not the model numbers, which here run 1 then 0.
    ASSERT_EQ(own->size(), 2u);
    // The placement borrows the model from the level; resizing object_models would leave it
    // dangling.
    EXPECT_EQ((*own)[0].model, &(*level.object_models)[1]);
    EXPECT_EQ((*own)[0].position, (morvek_core::math::Vector3<int32_t>{statics[0].position[0], statics[0].position[1],
                                                                        statics[0].position[2]}));
    EXPECT_EQ((*own)[0].rotation, math.rotate_yxz({statics[0].rotation[0], statics[0].rotation[1], 0}));
    EXPECT_EQ((*own)[1].model, &(*level.object_models)[0]);
    EXPECT_EQ((*own)[1].rotation, math.rotate_yxz({statics[2].rotation[0], statics[2].rotation[1], 0}));

    // A table gives the first angle by the static's index; the third is 0.
    const std::vector<int16_t> table{300, -1, 700};
    const auto turned = render::static_models(level, math, table);
    ASSERT_TRUE(turned.ok()) << turned.error();
    ASSERT_EQ(turned->size(), 2u);
    EXPECT_EQ((*turned)[0].rotation, math.rotate_yxz({300, statics[0].rotation[1], 0}));
    // The −1 belongs to the static that isn't drawn. Counting only drawn ones would give this
    // placement −1 instead of 700.
    EXPECT_EQ((*turned)[1].rotation, math.rotate_yxz({700, statics[2].rotation[1], 0}));
}

// The world's table is its environment's phase words: a static read from
// the level without an effect stands at (its x rotation, its y rotation, 0)
// and turns when its phase word moves.
TEST(Morvek2RenderSources, StaticModelsWithTheWorldsTableTurnByThePhase) {
    const auto& math = morvek_test::synthetic_math();
    morvek_test::Osd osd;
    osd.bounds.resize(2);
    osd.statics = {
        {.position = {1, 2, 3}, .y_rotation = 8, .x_rotation = 4, .flag = 0, .value = 7},  // an effect: not drawn
        {.position = {10, 20, 30}, .y_rotation = 64, .x_rotation = 32, .flag = 1, .value = 1},
    };
    const Level level = level_with(osd);
    const auto& stored = level.objects.statics[1].rotation;
    // With a stored x angle of 0, a table of plain zeros would pass the first check below
    // unnoticed.
    ASSERT_NE(stored[0], 0);
    morvek_core::scene::Scene scene;
    morvek_core::random::Random random{7};
    auto environment = morvek_core::morvek2::environment::Environment::create(level, scene, math, random);
    ASSERT_TRUE(environment.ok()) << environment.error();

    const auto placed = render::static_models(level, math, render::static_rotations(*environment));
    ASSERT_TRUE(placed.ok()) << placed.error();
    ASSERT_EQ(placed->size(), 1u);
    EXPECT_EQ((*placed)[0].rotation, math.rotate_yxz({stored[0], stored[1], 0}));
    // The drawn static has index 1, because the effect before it still takes up index 0. The table
    // is then fetched again so that the new word is seen.
    environment->phases[1] = 1024;
    const auto turned = render::static_models(level, math, render::static_rotations(*environment));
    ASSERT_TRUE(turned.ok()) << turned.error();
    EXPECT_EQ((*turned)[0].rotation, math.rotate_yxz({1024, stored[1], 0}));
}

TEST(Morvek2RenderSources, StaticModelsRefuseDataPastTheLevel) {
    const auto& math = morvek_test::synthetic_math();
    morvek_test::Osd osd;
    osd.bounds.resize(2);
    osd.statics = {{.flag = 1, .value = 0}, {.flag = 1, .value = 1}};
    // The placements name model 1 of a level holding only one: a save
    // state's level, say.
    const Level short_models = level_with(osd, 1);
    Level third_angle = level_with(osd);
    // Set after parsing; the other two angles remain 0, so only this one can account for the
    // rotation checked at the end.
    third_angle.objects.statics[0].rotation[2] = 512;
    // One entry for two statics: static 0 finds its angle, static 1 reads past the end. The span
    // in the case below views this vector, so it is a named local and not a temporary.
    const std::vector<int16_t> one{0};
    struct Case {
        const char* name;
        const Level* level;
        std::optional<std::span<const int16_t>> table;
    };
    const Case cases[] = {
        {"model number at the count", &short_models, std::nullopt},
        {"table shorter than the statics", &third_angle, one},
    };
    for (const Case& c : cases) {
        const auto placed = render::static_models(*c.level, math, c.table);
        // A single bad static fails the whole call, even though static 0 is valid in both cases;
        // no partial list comes back.
        ASSERT_FALSE(placed.ok()) << c.name;
        EXPECT_EQ(placed.error(), "Invalid Morvek 2 static model") << c.name;
    }
    // The stored third angle counts without a table.
    const auto own = render::static_models(third_angle, math, std::nullopt);
    ASSERT_TRUE(own.ok()) << own.error();
    EXPECT_EQ((*own)[0].rotation, math.rotate_yxz({0, 0, 512}));
}

}  // namespace
