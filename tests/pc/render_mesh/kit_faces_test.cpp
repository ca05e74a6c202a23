// The kit disc's own models as the main game draws them: untextured, unlit
// faces show their corners' colour as it is, so one left at colour 0 draws
// pure black (the weapon on every body, the items, and the corpse pool that
// spreads over the floor under the dead).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/game/game.h"
#include "pc/visuals/mesh/characters.h"
#include "tests/support/mission_kit.h"

namespace {

namespace rm = morvek_pc::render_mesh;
using morvek_assets::model::Geometry;

bool black(const std::array<uint8_t, 3>& c) { return c[0] == 0 && c[1] == 0 && c[2] == 0; }

// The untextured faces of `models` whose first corner is black.
size_t black_faces(const std::vector<Geometry>& models) {
    size_t n = 0;
    for (const auto& g : models)
        for (const auto& face : g.faces)
            if (!face.texture && !face.corners.empty() && black(face.corners.front().colour)) ++n;
    return n;
}

TEST(KitDrawnFaces, NoUntexturedModelOfTheKitMissionIsBlack) {
    const auto& game = morvek_test::MissionKit::shared(true);
    const auto& assets = game.assets;
    for (const auto& [number, models] : assets.numbered_models())
        EXPECT_EQ(black_faces(models), 0u) << "numbered model " << number;
    for (const auto* table : {assets.weapons.models.get(), assets.weapons.grips.get()})
        for (const auto& [number, models] : *table) EXPECT_EQ(black_faces(models), 0u) << "weapon " << number;
}

TEST(KitDrawnFaces, TheCastsDrawnFacesCarryAColour) {
    const auto& game = morvek_test::MissionKit::shared(true);
    const std::vector<rm::Vertex> drawn = rm::characters(game, nullptr);
    ASSERT_FALSE(drawn.empty());
    size_t untextured = 0, unlit_black = 0;
    for (const auto& v : drawn) {
        if (v.page != 0) continue;
        ++untextured;
        if (v.color[0] == 0.0f && v.color[1] == 0.0f && v.color[2] == 0.0f) ++unlit_black;
    }
    // The sheathed and held weapons are the cast's untextured faces.
    EXPECT_GT(untextured, 0u);
    EXPECT_EQ(unlit_black, 0u) << "of " << untextured << " untextured vertices";
}

}  // namespace
