// The second game's HUD on the screen plane: where bars, breath and digits
// land, which digits become text, the bleeding line and the short tables a
// file can bring.
#include "pc/morvek2/native/render/hud.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "assets/morvek2/effects.h"
#include "pc/morvek2/native/render/builder.h"
#include "pc/morvek2/native/session.h"
#include "tests/support/morvek2_world.h"

// Named: the unity build joins test files.
namespace morvek2_hud_test {

namespace hud = morvek_pc::morvek2::native::render::hud;
namespace render = morvek_pc::morvek2::native::render;
namespace rm = morvek_pc::render_mesh;
namespace m2hud = morvek_core::morvek2::hud;
namespace image = m2hud::image;
using morvek_assets::texture::Image;
using morvek_test::hud_sprite;

// Tables long enough for the HUD: item i at (i, 2i), 64 × 8 from entry 34
// on (16 × 16 below), the digit strip at (100, 50) and the aim at (0, 200).
morvek_assets::morvek2::effects::Sprites hud_tables() {
    // An item's texture corner carries its own index, so a test can tell from the u coordinate
    // which entry was drawn: u 40 means entry 40.
    morvek_assets::morvek2::effects::Sprites s;
    for (size_t i = 0; i < hud::kItemEntries; ++i)
        s.items.push_back(i >= 34 ? Image{0x108, 0, {uint8_t(i), uint8_t(2 * i)}, 64, 8}
                                  : Image{0x108, 0, {uint8_t(i), uint8_t(2 * i)}, 16, 16});
    for (size_t i = 0; i < hud::kEffectEntries; ++i) s.effects.push_back(Image{0x109, 0, {0, 0}, 16, 16});
    // The strip holds ten digit cells, each 4 texels wide and 5 tall.
    s.effects[27] = Image{0x109, 0, {100, 50}, 40, 5};
    s.effects[30] = Image{0x109, 0, {0, 200}, 24, 24};
    return s;
}

// In screen units with y growing downwards, so top is the smaller number.
struct Extent {
    float left, right, top, bottom;
};

// The box starts inside out so that the first vertex sets all four sides. A surface without
// vertices would keep left greater than right, which no real box has.
Extent extent_of(const morvek_pc::render_effects::Surface& s) {
    Extent e{1e9f, -1e9f, 1e9f, -1e9f};
    for (const auto& v : s.vertices) {
        e.left = std::min(e.left, v.position[0]);
        e.right = std::max(e.right, v.position[0]);
        e.top = std::min(e.top, v.position[1]);
        e.bottom = std::max(e.bottom, v.position[1]);
    }
    return e;
}

// Runs the list through hud::append without HD artwork or a layout. The check is an EXPECT because
// an ASSERT returns without a value and cannot be used in a function that returns one.
render::Builder drawn(std::vector<m2hud::Primitive> primitives, bool digits_as_text = false) {
    render::Builder b;
    const auto status = hud::append(b, hud_tables(), primitives, digits_as_text, {});
    EXPECT_TRUE(status.ok()) << status.error();
    return b;
}

// A sprite's position is the centre of its whole image. At x 40 and 64 wide the bar spans 8 to 72,
// and a fill of 20 has to span 8 to 28. Centring the narrowed fill instead would put it at 30 to
// 50 and make the bar shrink from both ends.
TEST(Morvek2Hud, APartialFillKeepsTheLeftEdgeOfTheWholeImage) {
    auto whole = hud_sprite(image::PlayerFill{}, {40, -90});
    auto part = whole;
    part.width = 20;
    const auto b = drawn({whole, part});
    ASSERT_EQ(b.surfaces.size(), 2u);
    // The last primitive is drawn first.
    const Extent narrow = extent_of(b.surfaces[0]);
    const Extent full = extent_of(b.surfaces[1]);
    EXPECT_FLOAT_EQ(full.left, 40.0f - 32.0f);
    EXPECT_FLOAT_EQ(full.right, 40.0f + 32.0f);
    EXPECT_FLOAT_EQ(narrow.left, full.left);
    EXPECT_FLOAT_EQ(narrow.right - narrow.left, 20.0f);
    EXPECT_FLOAT_EQ(narrow.top, full.top);
    // Its texels end where its width does.
    float u_max = 0;
    for (const auto& v : b.surfaces[0].vertices) u_max = std::max(u_max, v.uv[0]);
    // The fill is item 40, whose texels start at u 40, so 20 of them end at 60. The picture is cut
    // off at that width, not squeezed into it.
    EXPECT_NEAR(u_max, 40.0f + 20.0f, 0.02f);
}

TEST(Morvek2Hud, EverySurfaceIsInFrontOfTheSceneAndMarkedUi) {
    const auto b = drawn({hud_sprite(image::PlayerFrame{}), hud_sprite(image::Bandage{}, {100, 60}), m2hud::Breath{50},
                          hud_sprite(image::Aim{}), hud_sprite(image::Digit{3})});
    // Five primitives must give at least five surfaces. Without this check the loop would pass on
    // an empty builder.
    ASSERT_GT(b.surfaces.size(), 4u);
    for (const auto& s : b.surfaces) {
        EXPECT_EQ(s.depth, hud::kDepth);
        for (const auto& v : s.vertices) {
            EXPECT_TRUE(v.flags & rm::UI);
            EXPECT_EQ(v.material, 0u);
            EXPECT_EQ(v.position[2], 0.0f);
        }
    }
}

TEST(Morvek2Hud, TheBreathBarGrowsFromItsLeftEnd) {
    struct Case {
        uint16_t breath;
        float left, right;
    };
    // One unit of breath is one unit of width: -113 + 40 = -73. Empty breath still gives a
    // surface, with both ends at -113, so the surface count does not depend on the value.
    for (const Case c : {Case{0, -113, -113}, Case{40, -113, -73}}) {
        const auto b = drawn({m2hud::Breath{c.breath}});
        ASSERT_EQ(b.surfaces.size(), 1u);
        const Extent e = extent_of(b.surfaces[0]);
        EXPECT_FLOAT_EQ(e.left, c.left) << c.breath;
        EXPECT_FLOAT_EQ(e.right, c.right) << c.breath;
        EXPECT_FLOAT_EQ(e.top, 83.0f);
        EXPECT_FLOAT_EQ(e.bottom, 85.0f);
        EXPECT_NEAR(b.surfaces[0].vertices[0].color[0], 32.0f / 255.0f, 1e-6f);
        EXPECT_EQ(b.surfaces[0].blend, render::kOpaque);
    }
}

TEST(Morvek2Hud, BlendModesFollowTheImage) {
    struct Case {
        const char* name;
        m2hud::Image picture;
        uint8_t blend;
    };
    const Case cases[] = {{"item", image::Item{2}, render::kOpaque},
                          {"selection", image::Selection{}, render::kAdd},
                          {"ki", image::Ki{1}, render::kAdd},
                          {"aim", image::Aim{}, render::kHalf},
                          {"enemy fill", image::EnemyFill{}, render::kOpaque}};
    for (const Case& c : cases) {
        const auto b = drawn({hud_sprite(c.picture)});
        ASSERT_EQ(b.surfaces.size(), 1u) << c.name;
        EXPECT_EQ(b.surfaces[0].blend, c.blend) << c.name;
    }
}

// A digit is shown either by append as a glyph or by hud::text as text, and both sides have to
// sort digits by the same rule. If they disagreed, a digit would appear twice or not at all.
TEST(Morvek2Hud, UprightDigitsBecomeTextAndTurnedOnesStayGlyphs) {
    auto upright = hud_sprite(image::Digit{7}, {10, 20});
    auto turned = upright;
    turned.rotation = 4096 * 30;
    auto black = upright;
    black.color = {0, 0, 0};
    struct Case {
        const char* name;
        m2hud::Sprite digit;
        bool glyph_as_text, glyph_as_sprite, text;
    };
    // The black digit is the exception: in text mode it yields neither a glyph nor a text, while
    // in sprite mode its glyph is still drawn.
    const Case cases[] = {{"upright", upright, false, true, true},
                          {"turned", turned, true, true, false},
                          {"black", black, false, true, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(drawn({c.digit}, true).surfaces.size(), c.glyph_as_text ? 1u : 0u) << c.name;
        EXPECT_EQ(drawn({c.digit}, false).surfaces.size(), c.glyph_as_sprite ? 1u : 0u) << c.name;
        const std::vector<m2hud::Primitive> list{c.digit};
        EXPECT_EQ(hud::text(list, std::nullopt).size(), c.text ? 1u : 0u) << c.name;
    }
    const std::vector<m2hud::Primitive> list{upright};
    const auto texts = hud::text(list, std::nullopt);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "7");
    EXPECT_FLOAT_EQ(texts[0].x, 10.0f);
    EXPECT_FLOAT_EQ(texts[0].y, 15.0f);
    EXPECT_FLOAT_EQ(texts[0].size, 6.75f);
    EXPECT_FLOAT_EQ(texts[0].max_width, 4.5f);
    EXPECT_TRUE(texts[0].centred);
    EXPECT_EQ(texts[0].color, (std::array<uint8_t, 4>{255, 255, 255, 255}));
    // A dimmed screen dims the digits; a black one shows none.
    EXPECT_EQ(hud::text(list, uint8_t(51))[0].color, (std::array<uint8_t, 4>{204, 204, 204, 255}));
    EXPECT_TRUE(hud::text(list, uint8_t(255)).empty());
}

TEST(Morvek2Hud, TheGlyphIsTheDigitsCellOfTheStrip) {
    const auto b = drawn({hud_sprite(image::Digit{3}, {0, 0})});
    ASSERT_EQ(b.surfaces.size(), 1u);
    float u_min = 1e9f, u_max = 0, v_min = 1e9f, v_max = 0;
    for (const auto& v : b.surfaces[0].vertices) {
        u_min = std::min(u_min, v.uv[0]);
        u_max = std::max(u_max, v.uv[0]);
        v_min = std::min(v_min, v.uv[1]);
        v_max = std::max(v_max, v.uv[1]);
    }
    // The strip starts at u 100 and digit 3 is its fourth cell: 100 + 3 × 4 = 112, ending at 116.
    EXPECT_FLOAT_EQ(u_min, 112.0f);
    EXPECT_NEAR(u_max, 116.0f, 0.02f);
    EXPECT_FLOAT_EQ(v_min, 50.0f);
    EXPECT_NEAR(v_max, 55.0f, 0.02f);
    // Its centre sits half a texel above the position.
    const Extent e = extent_of(b.surfaces[0]);
    EXPECT_FLOAT_EQ(e.left, -2.0f);
    // The cell is 5 tall and spans -3 to 2, which adds up to -1.
    EXPECT_FLOAT_EQ(e.top + e.bottom, -1.0f);
}

TEST(Morvek2Hud, TablesTooShortForTheHudAreRefused) {
    auto short_items = hud_tables();
    // Cuts off the end of the table, leaving entries 0 to 62.
    short_items.items.resize(63);
    auto short_effects = hud_tables();
    // Leaves entries 0 to 29, so the aim's entry 30 is the first one gone.
    short_effects.effects.resize(30);
    for (const auto& s : {short_items, short_effects}) {
        render::Builder b;
        const std::vector<m2hud::Primitive> list{hud_sprite(image::PlayerFrame{})};
        const auto status = hud::append(b, s, list, false, {});
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.error(), "Morvek 2 HUD sprite table too short");
        // The table lengths are checked before anything is added, so a refused HUD leaves the
        // builder as it was.
        EXPECT_TRUE(b.surfaces.empty());
    }
    // An item number past the table, from a restored state.
    render::Builder b;
    // Here the tables are long enough and the number itself is out of range, so this has to be
    // caught for each image and not by the length check.
    const std::vector<m2hud::Primitive> list{hud_sprite(image::Item{22})};
    EXPECT_FALSE(hud::append(b, hud_tables(), list, false, {}).ok());
}

// ---- The bleeding line ----------------------------------------------------

const morvek_pc::morvek2::native::Session& loaded() {
    // Loaded from the shared disc on first use and then kept for all the tests here. They get it
    // as const and work on copies.
    static const morvek_pc::morvek2::native::Session session = [] {
        auto s = morvek_pc::morvek2::native::Session::load(morvek_test::SessionDisc::shared().input(),
                                                           morvek_test::kSessionSequences[0], 7);
        EXPECT_TRUE(s.ok()) << s.error();
        return std::move(s).value();
    }();
    return session;
}

// The area in free play with the player bleeding for `remaining` updates.
morvek_pc::morvek2::native::Session bleeding(bool active, uint32_t remaining) {
    // A copy, so changes to the world stay within one test. The playing phase and the cleared fade
    // below are both needed before the line appears at all.
    auto s = loaded();
    s.world.mission.phase = morvek_core::morvek2::mission::phase::Playing{};
    s.world.mission.fade.reset();
    morvek_core::game::bleeding::State wound;
    wound.active = active;
    wound.remaining = remaining;
    wound.bandages = 2;
    s.world.player()->bleeding = wound;
    return s;
}

TEST(Morvek2Hud, TheBleedingLineCountsWholeSecondsUp) {
    struct Case {
        bool active;
        uint32_t remaining;
        const char* text;
    };
    // Thirty updates make a second and a started second counts whole: 31 gives 2 s, 30 gives 1 s.
    // Zero left on an active wound means it has no end of its own, not that it is over.
    const Case cases[] = {{true, 31, "Bleeding · 2 s · 2 bandages"},
                          {true, 30, "Bleeding · 1 s · 2 bandages"},
                          {true, 0, "Bleeding until treated · 2 bandages"},
                          {false, 0, "No bleeding · 2 bandages"}};
    for (const Case& c : cases) {
        const auto texts = hud::bleeding_text(bleeding(c.active, c.remaining));
        ASSERT_EQ(texts.size(), 1u) << c.text;
        EXPECT_EQ(texts[0].text, c.text);
        EXPECT_FLOAT_EQ(texts[0].x, -145.0f);
        EXPECT_FLOAT_EQ(texts[0].y, -65.0f);
        EXPECT_FALSE(texts[0].centred);
    }
    EXPECT_EQ(hud::bleeding_text(bleeding(true, 31))[0].color, morvek_pc::fonts::color(1.0f, 0.4f, 0.35f));
}

// Each session breaks one condition and keeps the rest. A player without a bleeding state gets no
// line, unlike one whose wound is inactive, who gets "No bleeding".
TEST(Morvek2Hud, TheBleedingLineWaitsForPlay) {
    auto off = bleeding(true, 31);
    off.world.player()->bleeding.reset();
    auto faded = bleeding(true, 31);
    faded.world.mission.fade = 255;
    auto dead = bleeding(true, 31);
    dead.world.player()->health = 0;
    auto paused = bleeding(true, 31);
    paused.world.mission.phase =
        morvek_core::morvek2::mission::phase::Playing{.pending = morvek_core::morvek2::mission::Outcome{}};
    for (const auto* s : {&off, &faded, &dead, &paused}) EXPECT_TRUE(hud::bleeding_text(*s).empty());
}

TEST(Morvek2Hud, TheBandagePromptStandsBesideTheIcon) {
    auto s = bleeding(true, 31);
    s.world.controls.hud.bandage_selected = true;
    // The first bandage in the list gives the prompt its place: 150 - 30 = 120 and 70 - 8 = 62.
    // The second one, at the origin, would put it at -30, -8.
    s.world.controls.hud.frame = {hud_sprite(image::PlayerFrame{}), hud_sprite(image::Bandage{}, {150, 70}),
                                  hud_sprite(image::Bandage{}, {0, 0})};
    const auto texts = hud::bleeding_text(s);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1].text, "Bandage");
    EXPECT_FLOAT_EQ(texts[1].x, 120.0f);
    EXPECT_FLOAT_EQ(texts[1].y, 62.0f);
    EXPECT_TRUE(texts[1].centred);
}

// The whole HUD at every window size: every element on the screen, the bar
// and its frame still aligned, the digits on whole pixels and at least 16
// pixels tall from 720 lines up.
TEST(Morvek2Hud, TheHudFitsAndItsDigitsReadAtEverySize) {
    auto fill = hud_sprite(image::PlayerFill{}, {-87, 88});
    fill.width = 30;
    const std::vector<m2hud::Primitive> primitives{
        hud_sprite(image::Aim{}),
        hud_sprite(image::EnemyFrame{}, {-120, -92}), hud_sprite(image::EnemyFrame{}, {60, -92}),
        hud_sprite(image::Digit{7}, {84, -87}),       hud_sprite(image::Item{3}, {128, 86}),
        hud_sprite(image::Item{5}, {32, 86}),         hud_sprite(image::Digit{9}, {136, 94}),
        hud_sprite(image::PlayerFrame{}, {-100, 82}), fill,
        hud_sprite(image::Digit{1}, {-74, 96}),       hud_sprite(image::Digit{0}, {-64, 96}),
        m2hud::Breath{100},
    };
    // The sizes cover 16:9, 4:3, 5:4 and a 21:9 window, so both narrow and very wide targets are
    // laid out.
    const struct Case {
        morvek_pc::renderer::Size size;
        bool readable;  // 720 lines or more
    } cases[] = {{{1280, 720}, true}, {{1920, 1080}, true}, {{1024, 768}, false},
                 {{1280, 1024}, true}, {{2560, 1080}, true}, {{640, 480}, false}};
    for (const Case& c : cases) {
        const auto layout = morvek_pc::render_effects::HudLayout::spread(c.size.width, c.size.height);
        // The screen is always 240 units tall, so half its width is 120 times the aspect ratio:
        // about 213.3 at 1280 x 720.
        const float half_width = 120.0f * float(c.size.width) / float(c.size.height);
        render::Builder b;
        ASSERT_TRUE(hud::append(b, hud_tables(), primitives, false, {}, layout).ok());
        const std::string name = std::to_string(c.size.width) + " x " + std::to_string(c.size.height);
        // One surface for each primitive, none dropped or split. The fixed indices below rely on
        // it: with 12 primitives, surface i is primitive 11 - i.
        ASSERT_EQ(b.surfaces.size(), primitives.size()) << name;
        for (const auto& surface : b.surfaces) {
            const Extent e = extent_of(surface);
            EXPECT_GE(e.left, -half_width - 1e-3f) << name;
            EXPECT_LE(e.right, half_width + 1e-3f) << name;
            EXPECT_GE(e.top, -120.0f - 1e-3f) << name;
            EXPECT_LE(e.bottom, 120.0f + 1e-3f) << name;
        }
        // Drawn last first: the breath bar, the health's digits, the fill,
        // its frame, the strip's count, its items, the enemy's count.
        const Extent frame = extent_of(b.surfaces[4]);
        const Extent drawn_fill = extent_of(b.surfaces[3]);
        // The bar and its frame have different centres, so each is placed separately and the gap
        // between their left edges must grow with the scale. It is -119 - (-132) = 13 units, or
        // about 17.3 at a scale of 4/3.
        EXPECT_NEAR(drawn_fill.left - frame.left, (-87.0f - 32.0f - (-100.0f - 32.0f)) * layout.scale(), 1e-3f)
            << name;
        for (const size_t digit : {1u, 2u, 5u, 8u}) {
            const Extent glyph = extent_of(b.surfaces[digit]);
            // The layout's unit is the number of pixels to a screen unit, 3 at 720 lines. A digit
            // 5 units tall at a scale of 4/3 comes to 20 pixels there.
            const float tall = (glyph.bottom - glyph.top) * layout.unit;
            if (c.readable) {
                EXPECT_GE(tall, 16.0f) << name;
            }
            // Pixel edges, from the target's top left.
            for (const float edge : {glyph.top, glyph.bottom}) {
                // Screen units count from the centre and pixels from the top, so half the height
                // is added: at 720 lines -120 becomes -360 + 360 = 0.
                const float row = edge * layout.unit + float(c.size.height) / 2;
                EXPECT_NEAR(row, std::round(row), 2e-3f) << name;
            }
            for (const float edge : {glyph.left, glyph.right}) {
                const float column = edge * layout.unit + float(c.size.width) / 2;
                EXPECT_NEAR(column, std::round(column), 2e-3f) << name;
            }
        }
    }
}

// The digit texts and the bleeding line move with the glyphs they stand for.
TEST(Morvek2Hud, TextsArePlacedAsTheHudIs) {
    const auto layout = morvek_pc::render_effects::HudLayout::spread(1280, 720);
    const std::vector<m2hud::Primitive> digits{hud_sprite(image::Digit{4}, {-64, 96})};
    const auto plain = hud::text(digits, std::nullopt);
    const auto texts = hud::text(digits, std::nullopt, layout);
    ASSERT_EQ(texts.size(), 1u);
    // The second argument is the digit's own position. Text and glyph thus move about the same
    // point, and the text's offset from the digit only grows with the scale.
    const auto [x, y] = layout.place({plain[0].x, plain[0].y}, {-64, 96});
    EXPECT_FLOAT_EQ(texts[0].x, x);
    EXPECT_FLOAT_EQ(texts[0].y, y);
    EXPECT_FLOAT_EQ(texts[0].size, plain[0].size * 4 / 3);

    const auto line = hud::bleeding_text(bleeding(true, 31), layout);
    ASSERT_EQ(line.size(), 1u);
    // The line stands 55 units below the top edge, since -120 + 55 is the -65 it has without a
    // layout. The edge stays put and only the 55 is scaled, which gives about -46.7.
    EXPECT_FLOAT_EQ(line[0].y, -120.0f + 55.0f * 4 / 3);
    EXPECT_FLOAT_EQ(line[0].x, -145.0f * 4 / 3);
}

}  // namespace morvek2_hud_test
