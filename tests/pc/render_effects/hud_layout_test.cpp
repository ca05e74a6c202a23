// The HUD's placement on a target: the whole step per size and aspect in
// both ways, each half of a spread design laid out from its own edge, and a
// framed design kept whole about the centre.
#include "pc/render_effects/hud_layout.h"

#include <gtest/gtest.h>

namespace {

using morvek_pc::render_effects::HudLayout;

TEST(HudLayout, TheStepIsTheLargestWholeOneTheWidthHolds) {
    const struct Case {
        const char* name;
        uint32_t width, height;
        float spread, framed;
    } cases[] = {
        {"720 lines at 16:9", 1280, 720, 4.0f, 3.0f},
        {"1080 lines at 16:9", 1920, 1080, 6.0f, 4.0f},
        {"4:3, the console's own shape", 1024, 768, 3.0f, 3.0f},
        {"480 lines at 4:3", 640, 480, 2.0f, 2.0f},
        {"5:4, narrower than the design", 1280, 1024, 4.0f, 4.0f},
        {"ultrawide spreads no further than 16:9", 2560, 1080, 6.0f, 4.0f},
        {"a 240-line window", 320, 240, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        for (const HudLayout layout : {HudLayout::spread(c.width, c.height), HudLayout::framed(c.width, c.height)}) {
            EXPECT_FLOAT_EQ(layout.step, layout.from_edges ? c.spread : c.framed) << c.name;
            EXPECT_FLOAT_EQ(layout.unit, float(c.height) / 240.0f) << c.name;
            // The design's 320 lines across and 240 down fit the target.
            EXPECT_LE(160.0f * layout.step, float(c.width) / 2.0f + 0.01f) << c.name;
            if (!layout.from_edges) {
                EXPECT_LE(120.0f * layout.step, float(c.height) / 2.0f) << c.name;
            }
        }
    }
    // Under one pixel per line the design is fitted, not stepped.
    const HudLayout tiny = HudLayout::spread(160, 90);
    EXPECT_LT(tiny.step, 1.0f);
    EXPECT_FLOAT_EQ(tiny.scale(), 4.0f / 3.0f);
    EXPECT_EQ(HudLayout::spread(0, 0), HudLayout{});
    EXPECT_EQ(HudLayout::framed(0, 0), HudLayout{});
}

TEST(HudLayout, ASpreadHalfIsLaidOutFromItsOwnEdge) {
    const HudLayout layout = HudLayout::spread(1280, 720);  // scale 4/3
    // The lower half from the bottom edge, the upper from the top, the
    // centre line from the centre; x always from the centre.
    const auto low = layout.place({-64, 96}, {-64, 96});
    EXPECT_FLOAT_EQ(low[0], -64.0f * 4 / 3);
    EXPECT_FLOAT_EQ(low[1], 120.0f - 24.0f * 4 / 3);
    const auto high = layout.place({60, -92}, {60, -92});
    EXPECT_FLOAT_EQ(high[1], -120.0f + 28.0f * 4 / 3);
    const auto middle = layout.place({0, 6}, {0, 0});
    EXPECT_FLOAT_EQ(middle[1], 8.0f);
    // An element's points follow its reference point, not their own half:
    // a glyph's top edge above y 0 stays with its glyph in the lower half.
    const auto corner = layout.place({10, -3}, {10, 2});
    EXPECT_FLOAT_EQ(corner[1], 120.0f - 123.0f * 4 / 3);
    // Nothing moves at the screen plane's own scale.
    EXPECT_EQ(HudLayout{}.place({-64, 96}, {-64, 96}), (std::array<float, 2>{-64, 96}));
}

TEST(HudLayout, AFramedDesignScalesAboutTheCentre) {
    const HudLayout layout = HudLayout::framed(1920, 1080);  // 4 of 4.5 pixels a line
    const auto low = layout.place({-64, 96}, {-64, 96});
    EXPECT_FLOAT_EQ(low[0], -64.0f * 4 / 4.5f);
    EXPECT_FLOAT_EQ(low[1], 96.0f * 4 / 4.5f);
    // The whole design stays inside the screen plane.
    EXPECT_LE(layout.place({160, 120}, {160, 120})[1], 120.0f);
    // At 720 lines nothing moves.
    EXPECT_EQ(HudLayout::framed(1280, 720).place({-64, 96}, {-64, 96}), (std::array<float, 2>{-64, 96}));
}

}  // namespace
