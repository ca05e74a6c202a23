// The kit mission's vegetation cards through the game view: a pack's rules
// make the leaves card a canopy and the bamboo card stalks at foliage 4,
// and the wind sways only them. The pictures are for a look: leaves on the
// clumps' edges, round stalks with curved node bands.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numbers>
#include <optional>
#include <string>

#include <glm/vec4.hpp>

#include "pc/campaign/campaign.h"
#include "pc/debug/debug.h"
#include "pc/settings/settings.h"
#include "pc/visuals/vegetation.h"
#include "pc/window/view/view.h"
#include "tests/support/kit_view_test.h"
#include "tests/support/mission_kit.h"
#include "tests/support/pack_builder.h"
#include "tests/support/png_reader.h"
#include "tests/support/test_paths.h"

namespace {
namespace kit_vegetation {

namespace view = morvek_pc::window::view;
namespace vegetation = morvek_pc::visuals::vegetation;
using morvek_pc::campaign::Screen;

class VegetationKitView : public morvek_test::KitViewTest {};

// The texture identity of the stage's material on a 15-bit page.
std::string identity_on(const view::View& v, uint16_t page) {
    for (const auto& m : v.models.stage.materials)
        if (m.region && m.region->page == page) return m.identity;
    return {};
}

struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

TEST_F(VegetationKitView, LeavesGrowPastTheCardStalksAreRoundAndOnlyTheyMoveInTheWind) {
    morvek_pc::settings::Settings settings;
    settings.graphics.asset_pack = true;
    settings.graphics.models.foliage = 4;
    settings.graphics.motion.wind = 0;  // still for the growth, then on
    auto debug = morvek_pc::debug::Debug::defaults();
    // Looking along -x at both cards from 4,200 away, level with the
    // bamboo's middle.
    const float middle_z = float(morvek_test::kKitTreeZ + morvek_test::kKitBambooZ + morvek_test::kKitTreeWidth) / 2;
    debug.free_camera = morvek_pc::debug::camera::Camera{
        {float(morvek_test::kKitTreeX + 4200), -1300.0f, middle_z}, -std::numbers::pi_v<float> / 2, 0.0f};
    const Screen playing = morvek_pc::campaign::screen::Playing{};
    with_view(
        [&](view::View& v) {
            const std::string leaves = identity_on(v, morvek_test::kKitLeavesPage);
            const std::string bamboo = identity_on(v, morvek_test::kKitBambooPage);
            ASSERT_FALSE(leaves.empty());
            ASSERT_FALSE(bamboo.empty());
            const auto frame = [&](float time, const std::string& name) {
                v.preview_time = time;
                return capture(v, game(), playing, settings, debug, name);
            };
            // The plain cards first, then rebuilt by the pack's rules.
            const auto plain = frame(1.0f, "vegetation_kit_cards.png");
            const auto pack = morvek_test::PackBuilder()
                                  .vegetation(leaves, vegetation::Kind::Leaves)
                                  .vegetation(bamboo, vegetation::Kind::Bamboo)
                                  .build();
            const auto loaded = v.load_pack(pack, game(), settings);
            ASSERT_TRUE(loaded) << loaded.error();
            const auto grown = frame(1.0f, "vegetation_kit_foliage4.png");
            // The wind as the settings window turns it on: the sway weights
            // and the renderer's breeze.
            settings.graphics.motion.wind = 100;
            const auto applied = v.settings(settings, game());
            ASSERT_TRUE(applied) << applied.error();
            const auto windy = frame(1.0f, "vegetation_kit_foliage4_wind.png");
            const auto later = frame(1.7f, "vegetation_kit_foliage4_wind_later.png");
            ASSERT_TRUE(plain && grown && windy && later);
            ASSERT_EQ(plain->rgba.size(), grown->rgba.size());
            ASSERT_EQ(plain->rgba.size(), later->rgba.size());
            ASSERT_EQ(plain->rgba.size(), windy->rgba.size());
            const int w = int(plain->width), h = int(plain->height);

            // Each card's outline on the screen.
            const glm::mat4 m = debug.free_camera->matrix(float(w) / float(h));
            const auto screen = [&](float x, float y, float z) {
                const glm::vec4 clip = m * glm::vec4(x, y, z, 1);
                return std::array<int, 2>{int((clip.x / clip.w * 0.5f + 0.5f) * float(w)),
                                          int((0.5f - clip.y / clip.w * 0.5f) * float(h))};
            };
            const auto outline = [&](float z0, float z1, float top, float bottom) {
                const auto a = screen(float(morvek_test::kKitTreeX), top, z0);
                const auto b = screen(float(morvek_test::kKitTreeX), bottom, z1);
                return Box{std::min(a[0], b[0]), std::min(a[1], b[1]), std::max(a[0], b[0]), std::max(a[1], b[1])};
            };
            const float tree_z0 = float(morvek_test::kKitTreeZ), tree_z1 = tree_z0 + float(morvek_test::kKitTreeWidth);
            const float bamboo_z0 = float(morvek_test::kKitBambooZ),
                        bamboo_z1 = bamboo_z0 + float(morvek_test::kKitTreeWidth);
            const Box tree = outline(tree_z0, tree_z1, -float(morvek_test::kKitTreeFoot + morvek_test::kKitTreeHeight),
                                     -float(morvek_test::kKitTreeFoot));
            const Box stalks = outline(bamboo_z0, bamboo_z1, -float(morvek_test::kKitBambooHeight), 0.0f);
            for (const Box& b : {tree, stalks}) {
                ASSERT_GT(b.x1 - b.x0, 40);
                ASSERT_GT(b.y1 - b.y0, 40);
                ASSERT_GE(b.x0, 0);
                ASSERT_LE(b.x1, w);
                ASSERT_GE(b.y0, 0);
                ASSERT_LE(b.y1, h);
            }
            const auto differs = [&](const auto& a, const auto& b, int x, int y) {
                const size_t at = (size_t(y) * size_t(w) + size_t(x)) * 4;
                int d = 0;
                for (size_t c = 0; c < 3; ++c) d += std::abs(int(a->rgba[at + c]) - int(b->rgba[at + c]));
                return d > 12;
            };
            const int margin = (tree.x1 - tree.x0) / 2;
            const Box near_tree{tree.x0 - margin, tree.y0 - margin, tree.x1 + margin, tree.y1 + margin};
            const Box near_stalks{stalks.x0 - margin, stalks.y0 - margin, stalks.x1 + margin, stalks.y1 + margin};

            // Leaves beyond the card: grown pixels outside its outline but
            // within half its width of it.
            int beyond = 0, far_changed = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    if (!differs(plain, grown, x, y)) continue;
                    if (near_tree.contains(x, y) && !tree.contains(x, y) && !stalks.contains(x, y)) ++beyond;
                    if (!near_tree.contains(x, y) && !near_stalks.contains(x, y)) ++far_changed;
                }
            EXPECT_GT(beyond, 40) << "leaves past the card's outline";
            EXPECT_EQ(far_changed, 0) << "nothing but the vegetation is rebuilt";

            // The stalks replace the flat card: most of the bamboo's outline
            // changes (the picture shows round stalks with curved node bands).
            int restalked = 0;
            for (int y = stalks.y0; y < stalks.y1; ++y)
                for (int x = stalks.x0; x < stalks.x1; ++x) restalked += differs(plain, grown, x, y);
            EXPECT_GT(restalked, (stalks.x1 - stalks.x0) * (stalks.y1 - stalks.y0) / 10);

            // The wind: two times differ, and only around the vegetation.
            int swayed = 0, elsewhere = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    if (!differs(windy, later, x, y)) continue;
                    if (near_tree.contains(x, y) || near_stalks.contains(x, y))
                        ++swayed;
                    else
                        ++elsewhere;
                }
            EXPECT_GT(swayed, 50);
            EXPECT_EQ(elsewhere, 0);
        },
        settings);
}

}  // namespace kit_vegetation
}  // namespace
