// The artwork pack's material record in its binary form, and the empty pack
// and model set a capture uses while no pack is configured.
#include "pc/visuals/pack/pack.h"

#include <gtest/gtest.h>

#include "assets/codec.h"
#include "pc/settings/graphics.h"
#include "pc/visuals/models/models.h"
#include "tests/support/mission_kit.h"

namespace {

namespace pack = morvek_pc::visuals::pack;
namespace codec = morvek_assets::codec;

TEST(PackMaterial, BinaryFormIsTextureTagBlendAndSides) {
    struct Case {
        pack::Material material;
        morvek_assets::Bytes bytes;
    };
    for (const Case& c : {Case{{std::nullopt, 2, true}, {0, 2, 1}},
                          Case{{std::string("ab"), 0, false}, {1, 2, 'a', 'b', 0, 0}}}) {
        EXPECT_EQ(codec::encode(c.material), c.bytes);
        EXPECT_EQ(codec::decode<pack::Material>(c.bytes).value(), c.material);
    }
    // A side byte other than 0 or 1, and a record cut short, are refused.
    EXPECT_FALSE(codec::decode<pack::Material>(morvek_assets::Bytes{0, 2, 2}).ok());
    EXPECT_FALSE(codec::decode<pack::Material>(morvek_assets::Bytes{0, 2}).ok());
}

TEST(Pack, WithoutAConfiguredPackAMissionGetsTheEmptyPackAndModelSet) {
    const auto& game = morvek_test::MissionKit::shared();
    const pack::Selection selection = pack::Selection::mission(game.assets);
    EXPECT_EQ(selection.budget, uint64_t{16} << 20);
    EXPECT_TRUE(selection.players);
    const auto configured = pack::Pack::configured(selection);
    ASSERT_TRUE(configured) << configured.error();
    EXPECT_FALSE(configured->selection);
    EXPECT_TRUE(configured->textures.empty());
    EXPECT_TRUE(configured->materials.empty());

    const morvek_pc::settings::Graphics graphics;
    auto models = morvek_pc::visuals::models::Models::build(game.assets, *configured, graphics);
    ASSERT_TRUE(models);
    auto posed = morvek_pc::visuals::models::Models::with_player(std::move(*models), game.assets, "", *configured,
                                                                 *configured, graphics, nullptr);
    ASSERT_TRUE(posed);
    // Every material of the set is bound once, the metal weapons' too.
    size_t bound = 0;
    posed->bind([&](const morvek_pc::visuals::models::Material&) { return uint32_t(bound++); });
    size_t materials = posed->actors.materials.size() + posed->stage.materials.size() +
                       posed->metal_weapons.materials.size();
    for (const auto& e : posed->extra) materials += e.materials.size();
    EXPECT_EQ(bound, materials);
    // A part with no geometry list is never claimed: the builders draw it.
    std::vector<morvek_pc::render_mesh::Vertex> out;
    EXPECT_FALSE(posed->visit_deformed({}, morvek_core::math::Matrix::identity(), true, 0, false, out));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(posed->skinning_source(), posed->generation);
}

}  // namespace
