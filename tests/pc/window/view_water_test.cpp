// The kit mission's waterfall through the game view: a pack's water rule
// makes the stage's sheet a waterfall, whose foot then sprays.
#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>
#include <string>

#include <glm/vec4.hpp>

#include "pc/campaign/campaign.h"
#include "pc/debug/debug.h"
#include "pc/settings/settings.h"
#include "pc/visuals/water.h"
#include "pc/window/view/view.h"
#include "tests/support/kit_view_test.h"
#include "tests/support/mission_kit.h"
#include "tests/support/pack_builder.h"
#include "tests/support/png_reader.h"
#include "tests/support/test_paths.h"

namespace {
namespace kit_waterfall {

namespace view = morvek_pc::window::view;
namespace water = morvek_pc::visuals::water;
using morvek_pc::campaign::Screen;

// The fixture adds nothing to KitViewTest; it only gives the tests here a suite name of their own.
class WaterKitView : public morvek_test::KitViewTest {};

// The texture identity of the kit's waterfall among the stage's materials.
std::string waterfall_identity(const view::View& v) {
    // Page and palette must both match, since two materials may share a page and differ in
    // palette. A material without a region is passed over, and the empty string returned after the
    // loop means that no material matched.
    for (const auto& m : v.models.stage.materials)
        if (m.region && m.region->page == morvek_test::kKitWaterPage && m.region->palette == morvek_test::kKitWaterPalette)
            return m.identity;
    return {};
}

// One view is captured twice with everything but the spray amount held equal, so pixels that turn
// lighter can be put down to the spray. The pack is loaded in between checks of has_water, which
// shows that the pack's rule makes the water and not the stage itself.
TEST_F(WaterKitView, TheWaterfallsFootSprays) {
    morvek_pc::settings::Settings settings;
    auto& w = settings.graphics.water;
    w.enabled = true;
    w.detail = 1;
    w.spray = 100;
    settings.graphics.asset_pack = true;
    auto debug = morvek_pc::debug::Debug::defaults();
    // Looking along -x at the sheet from 3,700 away, level with its middle.
    const float middle_z = float(morvek_test::kKitWaterfallZ + morvek_test::kKitWaterfallWidth / 2);
    // Height grows towards negative y: the foot of the sheet lies at y 0, so minus half the height
    // is its middle.
    debug.free_camera = morvek_pc::debug::camera::Camera{
        {float(morvek_test::kKitWaterfallX + 3700), -float(morvek_test::kKitWaterfallHeight) / 2, middle_z},
        -std::numbers::pi_v<float> / 2, 0.0f};
    const Screen playing = morvek_pc::campaign::screen::Playing{};
    with_view(
        [&](view::View& v) {
            // The pack built below names its water by this identity, so it has to be read from the
            // stage first. An empty one would leave the rule without a material to apply to.
            const std::string identity = waterfall_identity(v);
            ASSERT_FALSE(identity.empty());
            EXPECT_FALSE(v.models.has_water());
            const auto loaded = v.load_pack(
                morvek_test::PackBuilder().water(identity, water::Kind::Waterfall).build(), game(), settings);
            ASSERT_TRUE(loaded) << loaded.error();
            ASSERT_TRUE(v.models.has_water());
            // Its two sides and its foot, each in four on the sheet curved at
            // detail 1.
            ASSERT_EQ(v.spray.edges.size(), 12u);
            // With 12 edges in all, four at the bottom leave eight for the two sides.
            EXPECT_EQ(std::count_if(v.spray.edges.begin(), v.spray.edges.end(),
                                    [](const water::Edge& e) { return e.bottom; }),
                      4);

            // The lambda writes to the captured settings, so the amount given to one call stays in
            // force until the next call replaces it.
            const auto frame = [&](uint16_t spray, const std::string& name) {
                settings.graphics.water.spray = spray;
                return capture(v, game(), playing, settings, debug, name);
            };
            const auto plain = frame(0, "water_kit_waterfall_no_spray.png");
            const auto sprayed = frame(100, "water_kit_waterfall_spray.png");
            // Both pictures are dereferenced from here on, so a missing one has to end the test
            // body.
            ASSERT_TRUE(plain && sprayed);
            ASSERT_EQ(plain->rgba.size(), sprayed->rgba.size());

            // Where the foot's middle is drawn.
            const glm::mat4 m = debug.free_camera->matrix(float(plain->width) / float(plain->height));
            // The foot is at y 0, halfway along the sheet's width in z.
            const glm::vec4 clip = m * glm::vec4(float(morvek_test::kKitWaterfallX), 0, middle_z, 1);
            // After the division by w, -1 to 1 spans the picture, so 0 falls on the middle column.
            const int fx = int((clip.x / clip.w * 0.5f + 0.5f) * float(plain->width));
            // Rows count downwards while clip y points up, hence the subtraction: 0.5 after the
            // division lands a quarter of the way down.
            const int fy = int((0.5f - clip.y / clip.w * 0.5f) * float(plain->height));
            // A foot outside the picture would have its search box clamped to little or nothing,
            // and the count would say nothing about spray.
            ASSERT_GT(fx, 0);
            ASSERT_LT(fx, int(plain->width));
            ASSERT_GT(fy, 0);
            ASSERT_LT(fy, int(plain->height));
            // Lighter pixels around the foot, none far above the sheet.
            const auto lighter = [&](int x0, int y0, int x1, int y1) {
                int count = 0;
                // The box is clamped to the picture and excludes its right and bottom edges, so
                // callers may pass corners that lie outside.
                for (int y = std::max(y0, 0); y < std::min(y1, int(plain->height)); ++y)
                    for (int x = std::max(x0, 0); x < std::min(x1, int(plain->width)); ++x) {
                        // Four bytes make a pixel; the loop below sums the first three and leaves
                        // out alpha.
                        const size_t at = (size_t(y) * plain->width + size_t(x)) * 4;
                        int before = 0, after = 0;
                        for (size_t c = 0; c < 3; ++c) {
                            before += plain->rgba[at + c];
                            after += sprayed->rgba[at + c];
                        }
                        // The sums cover three channels, so a pixel has to gain more than 2 levels
                        // per channel on average: 300 to 306 is not counted, 300 to 307 is.
                        if (after > before + 6) ++count;
                    }
                return count;
            };
            // The box scales with the picture. At a height of 480, r is 60 and the box is 240
            // wide, reaching 60 above the foot and 30 below it.
            const int r = int(plain->height) / 8;
            EXPECT_GT(lighter(fx - 2 * r, fy - r, fx + 2 * r, fy + r / 2), 40);
            // The top twelfth of the picture must not hold a single lighter pixel, which would
            // also catch a change that brightens the whole frame.
            EXPECT_EQ(lighter(0, 0, int(plain->width), int(plain->height) / 12), 0);
        },
        settings);
}

}  // namespace kit_waterfall
}  // namespace
