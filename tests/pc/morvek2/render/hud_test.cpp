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

// Tables long enough for the HUD: item i at (i, 2i), 64 × 8 from entry 34
// on (16 × 16 below), the digit strip at (100, 50) and the aim at (0, 200).
morvek_assets::morvek2::effects::Sprites hud_sprites() {
    morvek_assets::morvek2::effects::Sprites s;
    for (size_t i = 0; i < hud::kItemEntries; ++i)
        s.items.push_back(i >= 34 ? Image{0x108, 0, {uint8_t(i), uint8_t(2 * i)}, 64, 8}
                                  : Image{0x108, 0, {uint8_t(i), uint8_t(2 * i)}, 16, 16});
    for (size_t i = 0; i < hud::kEffectEntries; ++i) s.effects.push_back(Image{0x109, 0, {0, 0}, 16, 16});
    s.effects[27] = Image{0x109, 0, {100, 50}, 40, 5};
    s.effects[30] = Image{0x109, 0, {0, 200}, 24, 24};
    return s;
}

m2hud::Sprite sprite(m2hud::Image picture, std::array<int16_t, 2> position = {}, int16_t scale = 4096) {
    m2hud::Sprite s;
    s.image = picture;
    s.position = position;
    s.scale = scale;
    return s;
}

struct Extent {
    float left, right, top, bottom;
};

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

render::Builder drawn(std::vector<m2hud::Primitive> primitives, bool digits_as_text = false) {
    render::Builder b;
    const auto status = hud::append(b, hud_sprites(), primitives, digits_as_text, {});
    EXPECT_TRUE(status.ok()) << status.error();
    return b;
}

TEST(Morvek2Hud, APartialFillKeepsTheLeftEdgeOfTheWholeImage) {
    auto whole = sprite(image::PlayerFill{}, {40, -90});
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
    EXPECT_NEAR(u_max, 40.0f + 20.0f, 0.02f);
}

TEST(Morvek2Hud, EverySurfaceIsInFrontOfTheSceneAndMarkedUi) {
    const auto b = drawn({sprite(image::PlayerFrame{}), sprite(image::Bandage{}, {100, 60}), m2hud::Breath{50},
                          sprite(image::Aim{}), sprite(image::Digit{3})});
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
    const Case cases[] = {{"item", image::Item{2}, render::kOpaque},    {"selection", image::Selection{}, render::kAdd},
                          {"ki", image::Ki{1}, render::kAdd},           {"aim", image::Aim{}, render::kHalf},
                          {"enemy fill", image::EnemyFill{}, render::kOpaque}};
    for (const Case& c : cases) {
        const auto b = drawn({sprite(c.picture)});
        ASSERT_EQ(b.surfaces.size(), 1u) << c.name;
        EXPECT_EQ(b.surfaces[0].blend, c.blend) << c.name;
    }
}

TEST(Morvek2Hud, UprightDigitsBecomeTextAndTurnedOnesStayGlyphs) {
    auto upright = sprite(image::Digit{7}, {10, 20});
    auto turned = upright;
    turned.rotation = 4096 * 30;
    auto black = upright;
    black.color = {0, 0, 0};
    struct Case {
        const char* name;
        m2hud::Sprite digit;
        bool glyph_as_text, glyph_as_sprite, text;
    };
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
    const auto b = drawn({sprite(image::Digit{3}, {0, 0})});
    ASSERT_EQ(b.surfaces.size(), 1u);
    float u_min = 1e9f, u_max = 0, v_min = 1e9f, v_max = 0;
    for (const auto& v : b.surfaces[0].vertices) {
        u_min = std::min(u_min, v.uv[0]);
        u_max = std::max(u_max, v.uv[0]);
        v_min = std::min(v_min, v.uv[1]);
        v_max = std::max(v_max, v.uv[1]);
    }
    EXPECT_FLOAT_EQ(u_min, 112.0f);
    EXPECT_NEAR(u_max, 116.0f, 0.02f);
    EXPECT_FLOAT_EQ(v_min, 50.0f);
    EXPECT_NEAR(v_max, 55.0f, 0.02f);
    // Its centre sits half a texel above the position.
    const Extent e = extent_of(b.surfaces[0]);
    EXPECT_FLOAT_EQ(e.left, -2.0f);
    EXPECT_FLOAT_EQ(e.top + e.bottom, -1.0f);
}

TEST(Morvek2Hud, TablesTooShortForTheHudAreRefused) {
    auto short_items = hud_sprites();
    short_items.items.resize(63);
    auto short_effects = hud_sprites();
    short_effects.effects.resize(30);
    for (const auto& s : {short_items, short_effects}) {
        render::Builder b;
        const std::vector<m2hud::Primitive> list{sprite(image::PlayerFrame{})};
        const auto status = hud::append(b, s, list, false, {});
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.error(), "Morvek 2 HUD sprite table too short");
        EXPECT_TRUE(b.surfaces.empty());
    }
    // An item number past the table, from a restored state.
    render::Builder b;
    const std::vector<m2hud::Primitive> list{sprite(image::Item{22})};
    EXPECT_FALSE(hud::append(b, hud_sprites(), list, false, {}).ok());
}

// ---- The bleeding line ----------------------------------------------------

const morvek_pc::morvek2::native::Session& loaded() {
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

TEST(Morvek2Hud, TheBleedingLineWaitsForPlay) {
    auto off = bleeding(true, 31);
    off.world.player()->bleeding.reset();
    auto faded = bleeding(true, 31);
    faded.world.mission.fade = 255;
    auto dead = bleeding(true, 31);
    dead.world.player()->health = 0;
    auto paused = bleeding(true, 31);
    paused.world.mission.phase = morvek_core::morvek2::mission::phase::Playing{
        .pending = morvek_core::morvek2::mission::Outcome{}};
    for (const auto* s : {&off, &faded, &dead, &paused}) EXPECT_TRUE(hud::bleeding_text(*s).empty());
}

TEST(Morvek2Hud, TheBandagePromptStandsBesideTheIcon) {
    auto s = bleeding(true, 31);
    s.world.controls.hud.bandage_selected = true;
    s.world.controls.hud.frame = {sprite(image::PlayerFrame{}), sprite(image::Bandage{}, {150, 70}),
                                  sprite(image::Bandage{}, {0, 0})};
    const auto texts = hud::bleeding_text(s);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1].text, "Bandage");
    EXPECT_FLOAT_EQ(texts[1].x, 120.0f);
    EXPECT_FLOAT_EQ(texts[1].y, 62.0f);
    EXPECT_TRUE(texts[1].centred);
}

}  // namespace morvek2_hud_test
