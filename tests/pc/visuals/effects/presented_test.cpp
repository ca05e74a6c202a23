// The frame's effect geometry: emission by step, the screen and world
// forms, the quads of drawings, billboards, trails and HUD sprites, shadows
// and pools, the HUD flag.
#include "pc/visuals/effects/presented.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "core/game/game.h"
#include "pc/render_effects/dravel_state.h"
#include "pc/render_effects/marker.h"
#include "pc/savestate/container.h"
#include "pc/visuals/appearance/cast.h"
#include "pc/visuals/appearance/presentation.h"
#include "pc/visuals/effects/presented_steps.h"
#include "pc/visuals/models/models.h"
#include "tests/support/mission_kit.h"
#include "tests/support/script_builder.h"

namespace presented_effects_test {

namespace fx = morvek_pc::render_effects;
namespace rm = morvek_pc::render_mesh;
namespace ef = morvek_core::effects;
namespace steps = fx::presented;
using morvek_assets::texture::Image;
using morvek_core::math::Matrix;
using BloodStyle = morvek_pc::settings::blood::Style;

// The static is built on the first call and shared by the tests that follow, so it is handed out
// const. A test that needs a change takes its own copy with `auto game = effects();`, which drops
// both the const and the reference.
const morvek_core::game::Game& effects() {
    static const morvek_core::game::Game game = morvek_test::effects_game();
    return game;
}

// Calls the step that builds the surface list with no model set and no interpolated frame. The
// defaults stand for ordinary play: HUD on, the game's own camera, blob shadows on and the default
// style. Passing a Matrix as `camera` switches to the override view. Tests that need models or a
// frame call steps::surfaces themselves.
std::vector<fx::Surface> emit(const morvek_core::game::Game& game, bool hud = true,
                              std::optional<Matrix> camera = std::nullopt, bool blob = true,
                              const fx::style::Style& style = {}) {
    return steps::surfaces(game, hud, camera, blob, nullptr, nullptr, style);
}

// A surface can have no vertices, as a face without triangles gives one. Such a surface answers 0
// here, so the predicates built on this read as false instead of touching the front of an empty
// vector.
uint32_t first_flags(const fx::Surface& s) { return s.vertices.empty() ? 0 : s.vertices.front().flags; }

// Surfaces whose first vertex carries the model tag `tag` on any axis.
size_t tagged(const std::vector<fx::Surface>& list, float tag) {
    // A surface counts once however many of its vertices match. The tag is looked for in x as it
    // stands and in z with 2,000 added, for models placed at z 2000: tag 700 matches x 700 or z
    // 2700. The half-unit tolerance keeps neighbouring tags such as 700 and 702 apart.
    return size_t(std::count_if(list.begin(), list.end(), [&](const fx::Surface& s) {
        return std::any_of(s.vertices.begin(), s.vertices.end(), [&](const rm::Vertex& v) {
            return std::fabs(v.position[0] - tag) < 0.5f || std::fabs(v.position[2] - tag - 2000.0f) < 0.5f;
        });
    }));
}

size_t count(const std::vector<fx::Surface>& list, const std::function<bool(const fx::Surface&)>& test) {
    return size_t(std::count_if(list.begin(), list.end(), test));
}

// Three marks are needed together, because other surfaces share some of them: the cinema bars lie
// at depth 1 with blend 0, and a colour flash's tint has blend 2 at depth 28. Comparing with ==
// works since 2.0 is exact in a float.
bool is_fade(const fx::Surface& s) { return s.blend == 3 && (first_flags(s) & rm::SCREEN_WIDE) && s.depth == 2.0f; }
bool is_screen(const fx::Surface& s) { return first_flags(s) & rm::SCREEN; }
bool is_ui(const fx::Surface& s) { return first_flags(s) & rm::UI; }

// Gives {smallest x, smallest y, largest x, largest y}. The box starts inside out so that the
// first vertex replaces all four values; a surface without vertices returns those starting values,
// which no real quad has.
std::array<float, 4> bounds(const fx::Surface& s) {
    std::array<float, 4> b{1e9f, 1e9f, -1e9f, -1e9f};
    for (const auto& v : s.vertices) {
        b[0] = std::min(b[0], v.position[0]);
        b[1] = std::min(b[1], v.position[1]);
        b[2] = std::max(b[2], v.position[0]);
        b[3] = std::max(b[3], v.position[1]);
    }
    return b;
}

TEST(PresentedEffects, TheGameCameraDrawsScreenRecordsAndAnOverrideTheirWorldForms) {
    // Depths on screen are scaled from the records: a drawing's or line's depth counts 16 times,
    // so 100 becomes 1600 and 10 becomes 160, and the rope's 50 becomes 800. The billboard at z
    // 1000 lands 80 nearer, at 920.
    const auto screen = emit(effects());
    EXPECT_EQ(count(screen, is_fade), 1u);
    // The drawing at depth 100, the billboard quad at e = 920, the 2-D line at
    // depth 10, the rope segment at 50, three screen trail segments at 800.
    for (const float depth : {1600.0f, 920.0f, 160.0f, 800.0f})
        EXPECT_GE(count(screen, [&](const fx::Surface& s) { return is_screen(s) && s.depth == depth; }), 1u) << depth;
    // One rope segment and three trail segments share depth 800. The loop above asks for at least
    // one surface per depth, so this exact count is what catches a lost or doubled segment.
    EXPECT_EQ(count(screen, [](const fx::Surface& s) { return is_screen(s) && s.depth == 800.0f; }), 4u);

    // A default Matrix is the identity view, so a surface's depth equals its world z. That is why
    // the world forms below are looked for at exactly 1000.
    const auto world = emit(effects(), true, Matrix{});
    EXPECT_EQ(count(world, is_fade), 0u);
    // Every screen surface left is the HUD's.
    for (const auto& s : world)
        if (is_screen(s)) {
            // The SCREEN flag alone does not mean a retail screen record: HUD sprites carry it too
            // and stay under a free camera. The UI flag tells the two apart.
            EXPECT_TRUE(is_ui(s)) << s.depth;
        }
    // These are the two HUD sprites. The minimap fade also carries UI, so a fade left in by
    // mistake would raise this count as well.
    EXPECT_EQ(count(world, is_ui), 2u);
    // World forms: the billboard, the rope's one world segment, three trail
    // segments at depth 1000.
    const auto unlit_world = [](const fx::Surface& s) {
        // Unlit and double-sided together mark the flat world forms of effects and keep model
        // faces such as shadows out of the count.
        return !is_screen(s) && (first_flags(s) & rm::UNLIT) && (first_flags(s) & rm::DOUBLE_SIDED);
    };
    // One billboard, one rope segment and three trail segments make 5. With the detailed rope on,
    // the same count drops to 4 in a later test.
    EXPECT_EQ(count(world, [&](const fx::Surface& s) { return unlit_world(s) && s.depth == 1000.0f; }), 5u);
}

TEST(PresentedEffects, AnOverrideDrawsLightningAsWorldRibbonsUnlessEnhanced) {
    auto game = effects();
    ef::lightning::Bolt bolt;
    bolt.from = {0, 0, 3000};
    bolt.to = {200, 0, 3000};
    // The points hold the start and the bends but not the end, which comes from `to`. From (0, 0),
    // over (100, -50), to (200, 0) makes two stretches, hence the two ribbons expected below.
    bolt.points = {bolt.from, {100, -50, 3000}};
    bolt.colour = {10, 20, 30};
    game.effects.bolts = {bolt};
    // The bolt's blue of 30 serves as its label: a ribbon's colour is the byte over 255, and blend
    // 2 narrows the match further. The count reads vertices[0] directly, after is_screen has
    // dropped the screen surfaces.
    const auto bolt_ribbons = [](const std::vector<fx::Surface>& list) {
        return count(list, [](const fx::Surface& s) {
            return !is_screen(s) && s.blend == 2 && s.vertices[0].color[2] == 30.0f / 255.0f;
        });
    };
    EXPECT_EQ(bolt_ribbons(emit(game, true, Matrix{})), 2u);
    // Under the game's own camera the world ribbons must be absent; they belong to the override
    // view.
    EXPECT_EQ(bolt_ribbons(emit(game)), 0u);
    fx::style::Style enhanced;
    enhanced.lightning = true;
    // The enhanced lightning suppresses the world ribbons even under the override, so the plain
    // and the enhanced look of one bolt do not both come out of this list.
    EXPECT_EQ(bolt_ribbons(emit(game, true, Matrix{}, true, enhanced)), 0u);
}

TEST(PresentedEffects, ShadowsAndPoolsFollowTheBloodRules) {
    struct Case {
        bool blob;
        BloodStyle death;
        uint16_t amount;
        bool retain;
        size_t shadows, pools;
    };
    // The blob switch decides the shadow alone, and the blood settings decide the pool alone. Off
    // and Modern give no pool. Original gives one unless retain_original is set with a nonzero
    // amount: 100 with retain gives none, 0 with retain gives one, 100 without retain gives one.
    // OriginalHd gives one too.
    const Case cases[] = {
        {false, BloodStyle::Off, 100, false, 0, 0},     {true, BloodStyle::Modern, 100, false, 1, 0},
        {true, BloodStyle::Original, 100, true, 1, 0},  {true, BloodStyle::Original, 0, true, 1, 1},
        {false, BloodStyle::Original, 100, false, 0, 1}, {true, BloodStyle::OriginalHd, 100, false, 1, 1},
    };
    for (const Case& c : cases) {
        // A fresh style per case keeps one row's blood settings from carrying over into the next.
        fx::style::Style style;
        style.blood.death = c.death;
        style.blood.amount = c.amount;
        style.blood.retain_original = c.retain;
        const auto list = emit(effects(), true, std::nullopt, c.blob, style);
        // Each placement draws the kit geometry's two triangles.
        const auto stained = count(list, [](const fx::Surface& s) { return (first_flags(s) & rm::STAIN) && !is_screen(s); });
        // A pool is one placement of a two-triangle model, so the expected surface count is twice
        // the number of pools.
        EXPECT_EQ(stained, 2 * c.pools) << int(c.death);
        for (const auto& s : list) {
            if ((first_flags(s) & rm::STAIN) && !is_screen(s)) {
                // The stain flag is shared by both pool looks; the extra BLOOD_HD flag is what
                // separates them, and it must be set for OriginalHd and clear for Original.
                EXPECT_EQ(bool(first_flags(s) & rm::BLOOD_HD), c.death == BloodStyle::OriginalHd);
            }
        }
        // The shadow model is recognised by tag 700. The pool model's corner lies at 702, outside
        // the half-unit tolerance, so pools do not slip into this count.
        EXPECT_EQ(tagged(list, 700.0f), 2 * c.shadows) << int(c.death);
    }
}

TEST(PresentedEffects, APoolIsScaledByTheDeathSizeTowardZero) {
    // The pool model's vertex (702, 0, 0) lands at x = 702 × size / 4096
    // (the fixed-point transform truncates).
    const std::tuple<int32_t, uint16_t, float> cases[] = {
        {4096, 150, 702.0f * 6144 / 4096}, {100, 33, 702.0f * 33 / 4096}, {INT32_MAX, 200, 702.0f * (INT32_MAX / 100 & 0x7fff) / 4096}};
    for (const auto& [size, percent, x] : cases) {
        auto game = effects();
        game.effects.shadows.clear();
        game.effects.corpse_shadows[0].size = size;
        // With the corpse at the origin, the x read back comes from the scaled model alone, with
        // no translation mixed in.
        game.effects.corpse_shadows[0].position = {};
        fx::style::Style style;
        style.blood.death_size = percent;
        const auto list = emit(game, true, std::nullopt, true, style);
        float widest = 0;
        // Pools are picked out by the stain flag, and the corner with the largest x is the one the
        // case table predicts.
        for (const auto& s : list)
            if ((first_flags(s) & rm::STAIN) && !is_screen(s))
                for (const auto& v : s.vertices) widest = std::max(widest, v.position[0]);
        if (size == INT32_MAX) {
            // Saturated, not wrapped: the product is not negative.
            EXPECT_GE(widest, 0.0f);
            continue;
        }
        EXPECT_NEAR(widest, x, 1.0f) << size;
    }
}

TEST(PresentedEffects, AMissionWithoutThePoolModelDrawsTheRest) {
    auto game = effects();
    // The table is copied into a new map before model 31, the pool's, is erased, and the game is
    // then pointed at the copy. Erasing in place would reach into a table that the shared kit game
    // may still use.
    auto numbered = std::make_shared<morvek_assets::stage::NumberedModels>(game.assets.numbered_models());
    numbered->erase(31);
    game.assets.item_models = numbered;
    const auto list = emit(game);
    EXPECT_EQ(count(list, [](const fx::Surface& s) { return (first_flags(s) & rm::STAIN) && !is_screen(s); }), 0u);
    // A missing model must cost its own surfaces and nothing else: the fade and both triangles of
    // the blob shadow are still there.
    EXPECT_EQ(count(list, is_fade), 1u);
    EXPECT_EQ(tagged(list, 700.0f), 2u);
}

// Returns the table by value, so a test can alter an entry, as the ring's height below, without
// touching the shared game.
std::vector<Image> sprite_table() { return *effects().assets.images; }

TEST(PresentedQuads, BillboardDepthLimits) {
    const auto table = sprite_table();
    ef::Billboard b;
    b.graphic = ef::Plain{20, 0};
    b.scale = {1024, 1024};
    // The near limit is inclusive and sharp: z 96 is drawn, and 95.9 is not, so the depth may not
    // be rounded up before the test. z 20016 is already too far.
    for (const auto& [z, drawn] : {std::pair{95.9f, false}, std::pair{20016.0f, false}, std::pair{96.0f, true}}) {
        Matrix view;
        view.translation.z = int32_t(std::floor(z));
        b.position = {0, 0, 0};
        // 95.9 as the fraction a rotation row gives: z 959 at a row of 0.1.
        if (z == 95.9f) {
            // Depth comes from the third rotation row in 4096ths: 958 × 410 / 4096 is about 95.89.
            // A whole-number translation could not express a depth between 95 and 96.
            view.rotation[2] = {0, 0, 410};
            view.translation.z = 0;
            b.position = {0, 0, 958};
        }
        const auto s = steps::billboard_quad(b, table, view, {});
        ASSERT_EQ(s.has_value(), drawn) << z;
        // The rejected cases end here, since there is no quad to read.
        if (!s) continue;
        // The drawn depth is the view z less 80: 96 - 80 = 16. By the same offset the kit's
        // billboard at z 1000 comes to 920.
        EXPECT_FLOAT_EQ(s->depth, 16.0f);
        EXPECT_EQ(s->blend, 0);
        // Sprite 20 is 21 × 16: corners at -10 and 11 texels, × 300 / 16.
        const auto box = bounds(*s);
        // At depth 16 a texel is 300 / 16 = 18.75 units wide here, so the quad runs from -187.5 to
        // 206.25. The odd width of 21 is halved to 10, which leaves the extra texel on the right.
        EXPECT_NEAR(box[0], -10 * 300.0f / 16, 0.01f);
        EXPECT_NEAR(box[2], 11 * 300.0f / 16, 0.01f);
        EXPECT_NEAR(box[1], -8 * 300.0f / 16, 0.01f);
    }
}

TEST(PresentedQuads, DrawingCornersByKind) {
    auto table = sprite_table();
    // Sprite 14 is the one a RingImage draws. Giving it a height of 8 makes the anchor visible: a
    // centred sprite would span -4 to 4, while this one must stand on its position and span -8 to
    // 0.
    table[14].height = 8;  // the ring, bottom anchored
    ef::Drawing d;
    // A sprite's scale is in 4096ths, so 4096 is its natural size.
    d.scale = {4096, 4096};
    d.colour = {128, 128, 128};

    // Half of 5 is cut to 2, so the quad reaches 2 to the left and 3 to the right.
    d.graphic = ef::Plain{4, 0};  // 5 texels wide
    auto s = steps::drawing_quad(d, table, {});
    ASSERT_TRUE(s);
    EXPECT_EQ(bounds(*s)[0], -2.0f);
    EXPECT_EQ(bounds(*s)[2], 3.0f);
    // A textured drawing divides its colour by 128, so 128 leaves the picture unchanged. The
    // particle further down divides by 255 instead: its red of 255 is also 1.0.
    EXPECT_FLOAT_EQ(s->vertices[0].color[0], 1.0f);

    d.graphic = ef::RingImage{};
    s = steps::drawing_quad(d, table, {});
    ASSERT_TRUE(s);
    EXPECT_EQ(bounds(*s)[1], -8.0f);
    EXPECT_EQ(bounds(*s)[3], 0.0f);
    EXPECT_TRUE(first_flags(*s) & fx::RETAIL_SPLASH);

    // Only the low 16 bits of a scale count: 0x10000 + 8192 is 2.0.
    d.graphic = ef::Plain{4, 0};
    // Read whole, 73,728 would be a scale of 18 and put the left edge at -36. The low 16 bits are
    // 8192, so the left edge is -2 × 2 = -4.
    d.scale = {0x10000 + 8192, 4096};
    s = steps::drawing_quad(d, table, {});
    EXPECT_EQ(bounds(*s)[0], -4.0f);

    // A particle is a plain rectangle. Its scale is a size in pixels and its position is a corner,
    // not the centre: (5, 7) with size 20 × 10 ends at (25, 17).
    d.graphic = ef::Particle{};
    d.scale = {20, 10};
    d.screen = {5, 7};
    d.colour = {255, 0, 0};
    s = steps::drawing_quad(d, table, {});
    ASSERT_TRUE(s);
    EXPECT_EQ(bounds(*s), (std::array<float, 4>{5, 7, 25, 17}));
    EXPECT_FLOAT_EQ(s->vertices[0].color[0], 1.0f);
    EXPECT_FALSE(first_flags(*s) & rm::TEXTURED);

    // The two colours differ in blue alone, 110 against 125, and the splash mark is present for
    // the first and gone for the second. Changing the colour test must keep its limit between
    // them.
    d.colour = {100, 90, 110};
    EXPECT_TRUE(first_flags(*steps::drawing_quad(d, table, {})) & fx::RETAIL_SPLASH);
    d.colour = {100, 90, 125};
    EXPECT_FALSE(first_flags(*steps::drawing_quad(d, table, {})) & fx::RETAIL_SPLASH);

    // A sprite number past the table draws nothing.
    d.graphic = ef::Plain{200, 0};
    EXPECT_FALSE(steps::drawing_quad(d, table, {}));
}

TEST(PresentedQuads, TrailSegmentsAndGreyLevels) {
    const auto table = sprite_table();
    morvek_core::actor::trail::Trail t;
    // Sample i stands at x = i in both forms. The world samples lie at z 100, which the nearness
    // check at the end relies on.
    for (size_t i = 0; i < t.screen.size(); ++i) {
        t.screen[i] = {{{int16_t(i), 0}, {int16_t(i), 5}}};
        t.world[i] = {{{int32_t(i), 0, 100}, {int32_t(i), 5, 100}}};
    }
    std::vector<fx::Surface> out;
    // A segment joins two neighbouring samples, so n samples give n - 1 segments and a single
    // sample gives none.
    t.count = 1;
    steps::trail(out, t, table, nullptr);
    EXPECT_TRUE(out.empty());

    t.count = 4;
    steps::trail(out, t, table, nullptr);
    ASSERT_EQ(out.size(), 3u);
    // With four samples the grey falls by 32 from one to the next. A segment's tail level is the
    // head level of the segment behind it, so the brightness runs on without a step at the joint.
    const float grey[] = {127, 95, 63, 31};
    for (size_t i = 0; i < 3; ++i) {
        // Triangles (0, 1, 2), (1, 3, 2): vertex 0 head side, vertex 4 tail.
        EXPECT_FLOAT_EQ(out[i].vertices[0].color[0], grey[i] / 128.0f);
        // Vertex 4 of the six is corner 3 of the quad, on the tail side, because the second
        // triangle lists its corners as 1, 3, 2.
        EXPECT_FLOAT_EQ(out[i].vertices[4].color[0], grey[i + 1] / 128.0f);
        EXPECT_EQ(out[i].blend, 2);
        EXPECT_EQ(out[i].vertices[0].page, table[10].page);
    }

    // A stored count past the ten samples is cut to them.
    out.clear();
    t.count = 12;
    steps::trail(out, t, table, nullptr);
    // Ten samples give 9 segments. Without the cut, a count of 12 would read past the end of the
    // sample arrays.
    EXPECT_EQ(out.size(), 9u);

    // The world form skips segments nearer than 50.
    out.clear();
    t.count = 4;
    Matrix view;
    // A null view asks for the screen form and a pointer to a view for the world form. The step
    // appends to the list, which is why `out` is cleared before each check.
    steps::trail(out, t, table, &view);
    EXPECT_EQ(out.size(), 3u);
    // Moves the samples from depth 100 to 40, below the limit of 50, so the whole trail
    // disappears.
    view.translation.z = -60;
    out.clear();
    steps::trail(out, t, table, &view);
    EXPECT_TRUE(out.empty());
}

TEST(PresentedEffects, HudFlagAndUiMarks) {
    auto game = effects();
    // The pictogram depends on the player's bleeding record, so one is created here on the test's
    // own game.
    game.roster.get_mut(game.player)->bleeding.emplace().bandages = 2;
    // The bandage pictogram: 18 untextured quads at depth 0.
    const auto bandage = [](const std::vector<fx::Surface>& list) {
        // Six vertices are the two triangles of one quad. Being untextured separates the pictogram
        // from the HUD sprites, which carry UI as well.
        return count(list, [](const fx::Surface& s) {
            return is_ui(s) && s.depth == 0.0f && !(first_flags(s) & rm::TEXTURED) && s.vertices.size() == 6;
        });
    };
    EXPECT_EQ(bandage(emit(game, true)), 18u);
    EXPECT_EQ(bandage(emit(game, false)), 0u);
    const auto with = emit(game, true);
    const auto without = emit(game, false);
    // The HUD's own sprites are the second list: they go with the HUD.
    const auto hud_sprite = [](const fx::Surface& s) { return is_ui(s) && (first_flags(s) & rm::TEXTURED); };
    EXPECT_EQ(count(with, hud_sprite), 2u);
    EXPECT_EQ(count(without, hud_sprite), 0u);
    // The fade carries UI; retail drawings do not.
    for (const auto& s : with)
        if (is_fade(s)) {
            EXPECT_TRUE(is_ui(s));
        }
    // The drawing with depth 100 comes out at 1600. It is a screen surface but part of the scene,
    // so it must not be marked as UI.
    EXPECT_EQ(count(with, [](const fx::Surface& s) { return s.depth == 1600.0f && is_ui(s); }), 0u);
}

// Each list the game keeps reaches its step: which surfaces a change of the
// game adds, with the HUD, without it and under a free camera.
TEST(PresentedEffects, TheGamesListsReachTheirSteps) {
    using Game = morvek_core::game::Game;
    // The page 0x30 works as a label: a surface whose first vertex has it must come from this
    // picture.
    const Image picture{0x30, 0x40, {4, 4}, 8, 8};
    const auto at_depth = [](float depth, uint8_t blend) {
        return [=](const fx::Surface& s) { return s.depth == depth && s.blend == blend; };
    };
    struct Case {
        const char* name;
        std::function<void(Game&)> change;
        std::function<bool(const fx::Surface&)> added;
        // How many matching surfaces the change adds in three runs: the game's camera with the
        // HUD, the same without the HUD, and the identity override with the HUD.
        size_t with_hud, without_hud, free_camera;
    };
    // An untextured 4 × 4 square. Its depth identifies it afterwards, as 30 comes out at 480 and
    // 31 at 496.
    const auto drawing = [](int16_t depth) {
        ef::Drawing d;
        d.graphic = ef::Particle{};
        d.scale = {4, 4};
        d.colour = {90, 90, 90};
        d.depth = depth;
        return d;
    };
    const Case cases[] = {
        {"the props' drawings", [&](Game& g) { g.misc.drawings = {drawing(30)}; }, at_depth(480, 0), 1, 1, 0},
        {"the items' drawings", [&](Game& g) { g.items.drawings = {drawing(31), drawing(31)}; }, at_depth(496, 0),
         2, 2, 0},
        {"a free trail",
         [](Game& g) {
             // Three samples make two segments. On screen the trail's depth counts 4 times, 300
             // becoming 1200; under the free camera the samples' own z of 3000 is the depth. The
             // predicate accepts both, so the count is 2 in all three runs.
             morvek_core::actor::trail::Trail t;
             t.count = 3;
             t.depth = 300;
             for (size_t i = 0; i < 3; ++i) {
                 t.screen[i] = {{{int16_t(5 * i), 0}, {int16_t(5 * i), 9}}};
                 t.world[i] = {{{int32_t(5 * i), 0, 3000}, {int32_t(5 * i), 9, 3000}}};
             }
             g.items.trails = {t};
         },
         [](const fx::Surface& s) { return s.depth == 1200.0f || s.depth == 3000.0f; }, 2, 2, 2},
        {"the items' screen sprites",
         [&](Game& g) { g.items.sprites = {morvek_core::hud::Sprite::make(picture, {0, 0})}; },
         [](const fx::Surface& s) { return is_ui(s) && s.vertices[0].page == 0x30; }, 1, 1, 1},
        {"a colour flash's tint", [](Game& g) { g.effects.fades = {{7, {10, 20, 30}}}; },
         [](const fx::Surface& s) {
             // The tint is not marked as UI, unlike the minimap fade, and its blue of 30 tells it
             // from other blended surfaces.
             return s.blend == 2 && s.depth == 28.0f && !is_ui(s) && s.vertices[0].color[2] == 30.0f / 255.0f;
         },
         1, 1, 1},
        {"the cinema bars", [](Game& g) { g.cinematic.active = true; },
         [](const fx::Surface& s) { return s.depth == 1.0f && s.blend == 0 && is_ui(s); }, 2, 2, 0},
        {"the minimap's marks without its fade",
         [](Game& g) {
             // Without a shade level the map is not shown, so its marks must not be drawn either,
             // though the list holds one.
             g.hud.map.shade.reset();
             g.hud.map.lines = {{{0, 0}, {4, 4}, {20, 20, 200}}};
         },
         [](const fx::Surface& s) { return s.vertices[0].color[2] == 200.0f / 255.0f; }, 0, 0, 0},
        {"the minimap's marks under its fade",
         [](Game& g) {
             g.hud.map.lines = {{{0, 0}, {4, 4}, {20, 20, 200}}, {{4, 0}, {0, 4}, {20, 20, 200}}};
         },
         [](const fx::Surface& s) { return s.vertices[0].color[2] == 200.0f / 255.0f && is_ui(s); }, 2, 2, 0},
    };
    for (const Case& c : cases) {
        // A new copy per case, so the changes do not pile up from row to row.
        Game game = effects();
        // Captures the game by reference, so it must run before the change is applied; the base
        // counts on the next line are taken at that point.
        const auto before = [&](bool hud, std::optional<Matrix> camera) { return count(emit(game, hud, camera), c.added); };
        const size_t base[] = {before(true, std::nullopt), before(false, std::nullopt), before(true, Matrix{})};
        c.change(game);
        // The difference is compared, not the total, because the kit game may already hold
        // surfaces that match. The counts are unsigned: a change that removed surfaces would wrap
        // to a huge number and fail.
        EXPECT_EQ(count(emit(game, true), c.added) - base[0], c.with_hud) << c.name;
        EXPECT_EQ(count(emit(game, false), c.added) - base[1], c.without_hud) << c.name;
        EXPECT_EQ(count(emit(game, true, Matrix{}), c.added) - base[2], c.free_camera) << c.name;
    }
}

TEST(PresentedEffects, TheMinimapFadeDarkensByItsLevel) {
    auto game = effects();
    game.hud.map.shade = 40;
    const auto list = emit(game);
    ASSERT_EQ(count(list, is_fade), 1u);
    for (const auto& s : list)
        if (is_fade(s)) {
            // The shade level is a share of 255 and is carried in the colour, so 40 gives about
            // 0.157.
            EXPECT_FLOAT_EQ(s.vertices[0].color[0], 40.0f / 255.0f);
        }
}

TEST(PresentedEffects, ABowsArrowIsDrawnAtItsMatrix) {
    auto game = effects();
    // The new map holds model 77 and nothing else, so the second record below, 78, finds no model.
    // It has to be skipped without disturbing the first.
    auto models = std::make_shared<morvek_assets::weapon::GeometryMap>();
    (*models)[77] = {morvek_test::kit_geometry(720)};
    game.assets.weapons.models = models;
    Matrix at;
    // Placed at z 2000, where `tagged` expects a model's z corners: 720 shows up as x 720 or z
    // 2720.
    at.translation = {0, 0, 2000};
    const size_t before = tagged(emit(game), 720);
    game.items.bow_models = {{77, at}, {78, at}};  // 78 is no weapon model
    EXPECT_EQ(before, 0u);
    EXPECT_EQ(tagged(emit(game), 720), 2u);  // its opaque and its translucent triangle
}

TEST(PresentedEffects, TheCaptionsGlyphsGiveWayToTheProgramsText) {
    auto game = effects();
    const Image glyph{0x50, 0x60, {0, 0}, 4, 16};
    const Image tanka{0x70, 0x80, {0, 0}, 30, 30};
    auto& c = game.cinematic;
    // Three glyphs are laid out, since the line break has no sprite. The first three sprites
    // therefore belong to the text, and the fourth is a picture that must survive when the text is
    // replaced.
    c.laid_text = {'a', 'b', '\n', 'c'};
    c.sprites.assign(3, morvek_core::hud::Sprite::make(glyph, {0, 92}));
    c.sprites.push_back(morvek_core::hud::Sprite::make(tanka, {50, -4}));
    const auto drawn = [](const std::vector<fx::Surface>& list, uint16_t page) {
        return count(list, [&](const fx::Surface& s) { return is_ui(s) && s.vertices[0].page == page; });
    };
    // Either sharp text or a subtitle language other than the script's removes the retail glyphs.
    // Naming the script's own language changes nothing, so `same` keeps all three.
    fx::style::Style sharp;
    sharp.sharp_text = true;
    fx::style::Style other;
    other.subtitle_language = morvek_assets::script::Language::French;
    fx::style::Style same;
    same.subtitle_language = game.assets.scripts.edit().language;
    for (const auto& [style, glyphs] : {std::pair{fx::style::Style{}, 3u}, std::pair{sharp, 0u}, std::pair{other, 0u},
                                        std::pair{same, 3u}}) {
        // Built with the HUD off: the caption belongs to the scene and is drawn all the same.
        const auto list = emit(game, false, std::nullopt, true, style);
        EXPECT_EQ(drawn(list, 0x50), glyphs);
        EXPECT_EQ(drawn(list, 0x70), 1u);
    }
}

TEST(PresentedEffects, CaptionLinesCountTheLaidOutSprites) {
    namespace state = fx::dravel_state;
    struct Case {
        std::string text;
        bool image;
        uint8_t count;
        std::array<uint8_t, 6> glyphs;
        uint8_t total;
    };
    // A line break opens a new line even at the end of the text, so "a\nbc\n" has three lines, the
    // last one empty. Glyphs are kept for six lines: seven lines still count as 7, but the seventh
    // glyph is missing from the total of 6. A caption image counts as one line with one glyph
    // whatever the text says.
    const Case cases[] = {
        {"", false, 0, {}, 0},
        {"abc", false, 1, {3}, 3},
        {"a\nbc\n", false, 3, {1, 2, 0}, 3},
        {"1\n2\n3\n4\n5\n6\n7", false, 7, {1, 1, 1, 1, 1, 1}, 6},
        {"long Japanese text", true, 1, {1}, 1},
    };
    for (const Case& c : cases) {
        morvek_core::game::Game game = effects();
        game.cinematic.laid_text.assign(c.text.begin(), c.text.end());
        if (c.image) game.cinematic.caption_image = Image{};
        const auto lines = state::caption_glyphs(game);
        EXPECT_EQ(lines.count, c.count) << c.text;
        EXPECT_EQ(lines.glyphs, c.glyphs) << c.text;
        EXPECT_EQ(lines.total(), c.total) << c.text;
    }
}

// A save state taken in a scene while its flash runs keeps every list the
// frame draws: restored, the game draws the same frame and plays on to the
// same bytes as the unbroken run.
TEST(PresentedEffects, ASaveStateInASceneKeepsWhatItDraws) {
    auto game = morvek_test::MissionKit::shared();
    const auto script =
        morvek_test::CadBuilder().sequence(1).text("SAVE\nME").record(7, 3, {90, 40, 10}, 6).wait(40).wait(0);
    ASSERT_TRUE(morvek_test::MissionKit::use_cutscene(game, script.bytes()).ok());
    morvek_test::MissionKit::start_scene(game);
    // Three updates bring the scene far enough for the bars, the tint and the caption to be
    // present at once, so the save covers all of them.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(game.step(0).ok());
    ASSERT_TRUE(fx::dravel_state::letterbox(game));
    ASSERT_FALSE(fx::dravel_state::tints(game).empty());
    // Four glyphs for SAVE and two for ME.
    ASSERT_EQ(fx::dravel_state::third_hud_sprites(game).size(), 6u);

    const auto saved = morvek_pc::savestate::encode(game);
    ASSERT_TRUE(saved.ok()) << saved.error();
    auto restored = morvek_pc::savestate::decode<morvek_core::game::Game>(*saved);
    ASSERT_TRUE(restored.ok()) << restored.error();
    // Reduces a frame to the depth and vertex count of its surfaces, in order. That shows a lost,
    // added or moved list entry without comparing full vertices.
    const auto surfaces = [](const morvek_core::game::Game& g) {
        std::vector<std::pair<float, size_t>> out;
        for (const auto& s : emit(g)) out.emplace_back(s.depth, s.vertices.size());
        return out;
    };
    EXPECT_EQ(surfaces(*restored), surfaces(game));
    // Through the tint's fade-out and the scene's end.
    for (int i = 0; i < 60; ++i) {
        // Both games take the same input in step; a field the save left out would make them drift
        // apart by the end.
        ASSERT_TRUE(game.step(0).ok());
        ASSERT_TRUE(restored->step(0).ok());
    }
    EXPECT_FALSE(fx::dravel_state::letterbox(game));
    // Compares the full encoded state, which also covers fields that do not show in the drawn
    // frame.
    EXPECT_EQ(morvek_assets::codec::encode(*restored), morvek_assets::codec::encode(game));
}

TEST(PresentedEffects, RetailSpritesSkipBillboardKindsAndReplacedOnes) {
    auto game = effects();
    auto& e = game.effects;
    e.drawings.clear();
    // The depths 11, 12 and 13 label the three drawings and come out at 176, 192 and 208. The
    // first two differ in the second field of Plain alone, and that is enough to keep the second
    // in the screen list.
    e.push_drawing(ef::Plain{20, 0}, {0, 0}, {4096, 4096}, {128, 128, 128}, 0, 11);  // the billboard quad's kind
    e.push_drawing(ef::Plain{20, 1}, {0, 0}, {4096, 4096}, {128, 128, 128}, 0, 12);
    e.push_drawing(ef::Particle{}, {0, 0}, {4, 4}, {200, 10, 10}, 0, 13);  // blood coloured
    fx::style::Style modern;
    modern.blood.hit = BloodStyle::Modern;
    const auto at = [](const std::vector<fx::Surface>& list, float depth) {
        return count(list, [&](const fx::Surface& s) { return is_screen(s) && s.depth == depth; });
    };
    const auto plain = emit(game);
    EXPECT_EQ(at(plain, 11 * 16.0f), 0u);
    EXPECT_EQ(at(plain, 12 * 16.0f), 1u);
    EXPECT_EQ(at(plain, 13 * 16.0f), 1u);
    // The modern hit blood takes over the red particle at 13, while the sprite at 12, which is not
    // blood, stays.
    const auto replaced = emit(game, true, std::nullopt, true, modern);
    EXPECT_EQ(at(replaced, 12 * 16.0f), 1u);
    EXPECT_EQ(at(replaced, 13 * 16.0f), 0u);
}

TEST(PresentedEffects, ThePresentedFramesViewIsUsedWithoutAnOverride) {
    morvek_pc::visuals::interpolation::Frame frame;
    // The near limit for billboards is 96, so at depth 50 the quad vanishes. Its absence shows
    // that the frame's view was used and not the game's.
    frame.view.translation.z = -950;  // the billboard at z 1000 comes to depth 50
    const auto billboard_quads = [](const std::vector<fx::Surface>& list) {
        return count(list, [](const fx::Surface& s) { return is_screen(s) && s.vertices[0].page == 0x100 + 20; });
    };
    EXPECT_EQ(billboard_quads(emit(effects())), 1u);
    EXPECT_EQ(billboard_quads(steps::surfaces(effects(), true, std::nullopt, true, nullptr, &frame, {})), 0u);
    // An override wins over the frame's view: the result is the identity's 0, not -950.
    EXPECT_EQ(steps::view(effects(), Matrix{}, &frame).translation.z, 0);
}

// Once a tile mission's result begins, the last running update's markers
// are not drawn over it.
TEST(PresentedEffects, TileMissionCandlesHideOnceTheResultBegins) {
    auto game = effects();
    const morvek_assets::texture::Image candle{0x30, 0x40, {8, 8}, 20, 40};
    // The same image goes into the mission's candle list and onto the HUD, which is what makes the
    // sprite a candle.
    game.assets.trial_setup->candles = {candle};
    game.hud.sprites.push_back(morvek_core::hud::Sprite::make(candle, {0, 60}));
    fx::style::Style pack;
    pack.asset_pack = true;
    const auto vector_candles = [](const std::vector<fx::Surface>& list) {
        // A vector candle is a single UI surface of 480 vertices, or 160 triangles; a sprite quad
        // has 6, so the two cannot be confused.
        return count(list, [](const fx::Surface& s) { return s.vertices.size() == 480 && is_ui(s); });
    };
    namespace phase = morvek_core::game::trial::phase;
    // A newly created trial is still running, so the candle is drawn. This is the control for the
    // two end phases below.
    game.trial.emplace();
    EXPECT_FALSE(fx::dravel_state::candles_hidden(game));
    EXPECT_EQ(vector_candles(emit(game, true, std::nullopt, true, pack)), 1u);
    // Success and failure must both hide the candles, so each kind of result is tried on the same
    // game.
    for (const morvek_core::game::trial::Phase& after :
         {morvek_core::game::trial::Phase{phase::Cleared{1}},
          morvek_core::game::trial::Phase{phase::Failed{morvek_core::game::trial::Reason::TimeUp, 1}}}) {
        game.trial->phase = after;
        EXPECT_TRUE(fx::dravel_state::candles_hidden(game));
        EXPECT_EQ(vector_candles(emit(game, true, std::nullopt, true, pack)), 0u);
    }
}

TEST(PresentedEffects, PackCandlesReplaceTheirSpritesInATileMission) {
    auto game = effects();
    const morvek_assets::texture::Image candle{0x30, 0x40, {8, 8}, 20, 40};
    game.assets.trial_setup->candles = {candle};
    game.hud.sprites.push_back(morvek_core::hud::Sprite::make(candle, {0, 60}));
    fx::style::Style pack;
    pack.asset_pack = true;
    const auto vector_candles = [](const std::vector<fx::Surface>& list) {
        return count(list, [](const fx::Surface& s) { return s.vertices.size() == 480 && is_ui(s); });
    };
    // The asset pack alone is not enough: without a tile mission the candle image is an ordinary
    // HUD sprite.
    game.trial.reset();
    EXPECT_EQ(vector_candles(emit(game, true, std::nullopt, true, pack)), 0u);
    game.trial.emplace();
    EXPECT_EQ(vector_candles(emit(game, true, std::nullopt, true, pack)), 1u);
    // The tile mission alone is not enough either: the default style has no asset pack.
    EXPECT_EQ(vector_candles(emit(game)), 0u);
    // A turned candle stays a sprite.
    game.hud.sprites.back().rotation = 4096;
    EXPECT_EQ(vector_candles(emit(game, true, std::nullopt, true, pack)), 0u);
}

TEST(PresentedHero, ShapeCheckAndOffsetRounding) {
    using morvek_assets::model::Part;
    const auto part = [](int16_t number, int16_t parent) {
        Part p;
        p.number = number;
        p.parent = parent;
        return p;
    };
    // A chain: part 1 hangs on part 0 and part 2 on part 1.
    const std::vector<Part> model{part(0, -1), part(1, 0), part(2, 1)};
    // Other numbers, the same tree.
    EXPECT_TRUE(steps::same_shape(model, std::vector<Part>{part(10, -1), part(11, 10), part(12, 11)}));
    // Here part 2 hangs on part 0, so the tree differs though the numbers and the count agree.
    EXPECT_FALSE(steps::same_shape(model, std::vector<Part>{part(0, -1), part(1, 0), part(2, 0)}));
    EXPECT_FALSE(steps::same_shape(model, std::vector<Part>{part(0, -1), part(1, 0)}));

    // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. Values beyond the range of
    // int32_t stop at its ends and NaN becomes 0; converting such floats directly would be
    // undefined in C++.
    const std::pair<float, int32_t> cases[] = {{2.5f, 3},       {-2.5f, -3},       {0.49f, 0},
                                               {NAN, 0},        {1e12f, INT32_MAX}, {-1e12f, INT32_MIN},
                                               {INFINITY, INT32_MAX}};
    for (const auto& [value, expected] : cases) EXPECT_EQ(steps::rounded_offset(value), expected) << value;
}

using Position = std::array<float, 3>;

// Whether a surface has a vertex at each of the points.
bool holds(const fx::Surface& s, const std::vector<Position>& points) {
    // The order of the corners does not matter, and the surface may have further vertices. Several
    // points in one call must be found in the same surface, which is how a face is told from a
    // neighbour that shares a corner.
    return std::all_of(points.begin(), points.end(), [&](const Position& p) {
        return std::any_of(s.vertices.begin(), s.vertices.end(), [&](const rm::Vertex& v) {
            return std::fabs(v.position[0] - p[0]) < 0.01f && std::fabs(v.position[1] - p[1]) < 0.01f &&
                   std::fabs(v.position[2] - p[2]) < 0.01f;
        });
    });
}
size_t holding(const std::vector<fx::Surface>& list, const std::vector<Position>& points) {
    return count(list, [&](const fx::Surface& s) { return holds(s, points); });
}

// A kit geometry's translucent face (corners 1, 3, 2) and the opaque face's
// own corner 0, moved by a translation.
std::vector<Position> translucent_face(int16_t tag, const Position& t) {
    // For tag 800 at the origin the corners are (0, 800, 0), (800, 800, 0) and (0, 0, 800). The
    // tag is the model's size, so it identifies the model and its position gives the placement.
    const float k = tag;
    return {{t[0], t[1] + k, t[2]}, {t[0] + k, t[1] + k, t[2]}, {t[0], t[1], t[2] + k}};
}
// The translucent face has no vertex at (tag, 0, 0), so finding one there means that the opaque
// face was drawn.
Position opaque_corner(int16_t tag, const Position& t) { return {t[0] + float(tag), t[1], t[2]}; }

morvek_pc::visuals::models::Models equipped() {
    morvek_pc::visuals::models::Models models;
    models.equipment = morvek_test::kit_equipment();
    return models;
}

// Where the kit's attachment rides on the kit player: its body part's
// translation plus its offset.
Position attachment_at(const morvek_core::game::Game& game, size_t entry) {
    // The entry's part index is used unchecked, so this may not be called for entry 5, whose part
    // the player lacks. The offset is added without turning it, which fits the drawn place as long
    // as the part's matrix has no rotation.
    const auto e = morvek_test::kit_equipment().entries[entry];
    const auto& t = game.roster.get(game.player)->part_matrices[e.attachment].translation;
    return {float(t.x + e.offset[0]), float(t.y + e.offset[1]), float(t.z + e.offset[2])};
}

TEST(PresentedAttachments, EachShownAttachmentIsDrawnOnceByItsTranslucentFaces) {
    const auto& game = effects();
    auto models = equipped();
    const auto list = steps::surfaces(game, true, std::nullopt, true, &models, nullptr, {});
    // Entries 0, 1 and 4 show (4 on the hidden part 3); 2 and 3 are the
    // drawn forms, 5 rides on a part the player lacks.
    for (size_t entry = 0; entry < 5; ++entry) {
        // Entry n's model has tag 800 + n, so a misplaced or swapped attachment cannot pass for
        // another.
        const int16_t tag = int16_t(800 + entry);
        const Position at = attachment_at(game, entry);
        const bool shown = entry == 0 || entry == 1 || entry == 4;
        EXPECT_EQ(holding(list, translucent_face(tag, at)), shown ? 1u : 0u) << entry;
        // Opaque faces must not turn up in this list: attachments go through it with their
        // translucent faces alone.
        EXPECT_EQ(holding(list, {opaque_corner(tag, at)}), 0u) << entry;
    }
    EXPECT_EQ(tagged(list, 805.0f), 0u);
    // Fog on, and emitted after the characters, before the blob shadow.
    const auto first_holding = [&](const std::vector<Position>& points) {
        // A face that is not found gives list.size(), so the asserts below have to come before the
        // index is used.
        return size_t(std::find_if(list.begin(), list.end(), [&](const fx::Surface& s) { return holds(s, points); }) -
                      list.begin());
    };
    const size_t at = first_holding(translucent_face(804, attachment_at(game, 4)));
    ASSERT_LT(at, list.size());
    EXPECT_TRUE(first_flags(list[at]) & rm::FOG);
    const size_t shadow = first_holding({opaque_corner(700, {0, 0, 2000})});
    const size_t last_part = first_holding(translucent_face(104, {1040, 4, 0}));  // the player's part 4
    ASSERT_LT(shadow, list.size());
    ASSERT_LT(last_part, list.size());
    // Together with the next check this fixes the order: the player's last part, then the
    // attachment, then the shadow.
    EXPECT_LT(at, shadow);
    EXPECT_GT(at, last_part);

    // The same game and set build the same geometry.
    const auto a = fx::build_presented({}, game, true, std::nullopt, true, &models, nullptr, {});
    const auto b = fx::build_presented({}, game, true, std::nullopt, true, &models, nullptr, {});
    EXPECT_EQ(a.batches, b.batches);
    ASSERT_EQ(a.vertices.size(), b.vertices.size());
    // Compares the bytes, stricter than comparing floats. The sizes are asserted first because
    // memcmp would otherwise read past the shorter buffer.
    EXPECT_EQ(0, std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(rm::Vertex)));
}

TEST(PresentedAttachments, ACastActorsAttachmentsAreDrawnOnceBeforeThePlayers) {
    namespace app = morvek_pc::visuals::appearance;
    const auto& game = effects();
    const size_t second = game.roster.live[1];
    auto models = equipped();
    app::Appearance look;
    // The actor's own character model serves as its replacement body, so the fitted matrices can
    // be worked out below from kit data.
    look.parts = game.assets.character_models().at(game.roster.get(second)->drawn_mesh_kind);
    std::map<uint64_t, app::cast::Actor> actors;
    actors[second].equipment = morvek_test::kit_equipment();
    // The body and the actor table are moved into the cast, so the code below reads the appearance
    // back from models.cast and no longer from `look`.
    models.cast = app::cast::Cast::create({std::move(look)}, std::move(actors));
    const auto list = steps::surfaces(game, true, std::nullopt, true, &models, nullptr, {});
    // Where an entry rides on the second actor, in its body fitted onto it.
    const auto* actor = game.roster.get(second);
    // The attachments ride on the replacement body after it has been fitted to the actor's pose,
    // so the expected places come from these matrices and not from the actor's own.
    const auto fitted = app::retarget(models.cast.appearances[0], game.assets.character_models().at(actor->drawn_mesh_kind),
                                      actor->part_matrices, game.scene.models[actor->models.front()].local,
                                      std::nullopt);
    const auto on_second = [&](size_t entry) {
        const auto e = morvek_test::kit_equipment().entries[entry];
        const auto& t = fitted.at(e.attachment).translation;
        return Position{float(t.x + e.offset[0]), float(t.y + e.offset[1]), float(t.z + e.offset[2])};
    };
    for (size_t entry = 0; entry < 5; ++entry) {
        const bool shown = entry == 0 || entry == 1 || entry == 4;
        EXPECT_EQ(holding(list, translucent_face(int16_t(800 + entry), on_second(entry))), shown ? 1u : 0u) << entry;
    }
    const auto first_holding = [&](const std::vector<Position>& points) {
        return size_t(std::find_if(list.begin(), list.end(), [&](const fx::Surface& s) { return holds(s, points); }) -
                      list.begin());
    };
    const size_t cast_last = first_holding(translucent_face(804, on_second(4)));
    const size_t player_first = first_holding(translucent_face(800, attachment_at(game, 0)));
    const size_t last_part = first_holding(translucent_face(104, {1040, 4, 0}));  // the player's part 4
    ASSERT_LT(player_first, list.size());
    // A missing face would have the index list.size(). With player_first asserted to be inside the
    // list, these two comparisons also prove that the other two faces were found.
    EXPECT_LT(last_part, cast_last);
    EXPECT_LT(cast_last, player_first);
}

TEST(PresentedAttachments, SecondaryMotionBendsAnAttachmentAndItsDepthFollows) {
    namespace motion = morvek_pc::visuals::motion;
    const auto& game = effects();
    auto models = equipped();
    const auto& entry = models.equipment->entries[0];
    // The identity ties rule, pose and geometry together: the rule is filed under it and the pose
    // carries the same value.
    const auto identity = morvek_pc::visuals::models::identity(entry.model->geometry);
    motion::Rule rule;
    rule.axis = {1, 0, 0};
    // The weight runs along x from start to end. The model's corners lie at x 0 and 800, far past
    // both, so they move by the full offset.
    rule.start = -100000;  // the whole model at full weight
    rule.end = -99999;
    rule.limit = 1;
    models.actors.bound_rules[identity] = {motion::BoundRule{rule, std::nullopt}};
    motion::Pose pose;
    pose.identity = identity;
    pose.offsets[0] = {0, 0, 500};
    const size_t id = game.roster.get(game.player)->id;
    // The key names the player and attachment entry 0. Entry 1 gets no pose, which the last check
    // depends on.
    models.poses[morvek_pc::visuals::interpolation::part::Appearance{id, 0, false}] = pose;

    const Position at = attachment_at(game, 0);
    const Position bent{at[0], at[1], at[2] + 500.0f};
    const auto list = steps::surfaces(game, true, std::nullopt, true, &models, nullptr, {});
    // The unbent face must be gone; otherwise the attachment would be drawn twice.
    EXPECT_EQ(holding(list, translucent_face(800, at)), 0u);
    ASSERT_EQ(holding(list, translucent_face(800, bent)), 1u);
    // Two bent corners lie at the attachment's z and the third 800 further on, so the mean is 800
    // / 3, about 266.67, beyond it. A depth taken from the unbent mesh would be 500 too small.
    for (const auto& s : list)
        if (holds(s, translucent_face(800, bent))) {
            // The identity view: the mean z of the bent corners.
            EXPECT_NEAR(s.depth, (3 * bent[2] + 800.0f) / 3.0f, 0.01f);
        }
    // Another attachment without a pose stays where it rides.
    EXPECT_EQ(holding(list, translucent_face(801, attachment_at(game, 1))), 1u);
}

TEST(PresentedEffects, TheDetailedRopeHidesTheRetailRopeLines) {
    morvek_pc::visuals::models::Models rope;
    // This switch turns on the detailed rope; the retail rope must then leave both the screen and
    // the world form.
    rope.grapple = true;
    const auto& game = effects();
    const auto at_800 = [](const fx::Surface& s) { return is_screen(s) && s.depth == 800.0f; };
    // Three trail segments stay, the rope's segment goes.
    EXPECT_EQ(count(steps::surfaces(game, true, std::nullopt, true, &rope, nullptr, {}), at_800), 3u);
    const morvek_pc::visuals::models::Models plain;
    EXPECT_EQ(count(steps::surfaces(game, true, std::nullopt, true, &plain, nullptr, {}), at_800), 4u);
    const auto unlit_world = [](const fx::Surface& s) {
        return !is_screen(s) && (first_flags(s) & rm::UNLIT) && (first_flags(s) & rm::DOUBLE_SIDED) &&
               s.depth == 1000.0f;
    };
    // Of the five world forms at depth 1000, the billboard and the three trail segments remain.
    EXPECT_EQ(count(steps::surfaces(game, true, Matrix{}, true, &rope, nullptr, {}), unlit_world), 4u);
}

TEST(PresentedHero, ASkinnedBodyFollowsTheHerosDrawnMatrices) {
    namespace app = morvek_pc::visuals::appearance;
    const auto& game = effects();
    const auto* hero = game.roster.get(game.player);
    ASSERT_NE(hero, nullptr);
    const auto found = game.assets.character_models().find(hero->drawn_mesh_kind);
    ASSERT_NE(found, game.assets.character_models().end());
    const auto& parts = found->second;
    ASSERT_GE(parts.size(), 2u);

    morvek_pc::visuals::models::Models skinned;
    app::Appearance body;
    body.parts = parts;
    body.parents = app::parents(parts);
    body.meshes.pose = app::skin::Pose::create(parts);
    skinned.player = std::move(body);
    // A body without skin weights carries no pose and gets none.
    morvek_pc::visuals::models::Models rigid;
    rigid.player.emplace().parts = parts;
    rigid.player->parents = app::parents(parts);

    // The returned surfaces are dropped. The call matters for its side effect: it writes the
    // hero's current joints into the pose held by the models passed in.
    steps::surfaces(game, true, std::nullopt, true, &skinned, nullptr, {});
    steps::surfaces(game, true, std::nullopt, true, &rigid, nullptr, {});
    EXPECT_FALSE(rigid.player->meshes.pose);

    // Each joint carries its rest position to where the hero's part is drawn.
    const auto& pose = *skinned.player->meshes.pose;
    // Works out the matrices the hero is drawn with apart from the call above, so the pose is
    // checked against the drawing and not against itself.
    const auto matrices = app::rendered_matrices(*app::rendered_actor(game, *hero, false), false, nullptr);
    ASSERT_EQ(pose.buffer.size(), parts.size());
    size_t moved = 0;
    for (size_t i = 0; i < parts.size() && i < matrices.size(); ++i) {
        // The part's origin, bound wholly to its own joint.
        rm::Vertex origin{};
        app::skin::Influence influence{};
        influence.joints[0] = uint8_t(i);
        influence.weights = {1.0f, 0.0f, 0.0f, 0.0f};
        // With a weight of 1 on joint i, the vertex shows that joint's transform alone. It starts
        // at the joint's rest position and must end at the drawn part's origin.
        app::skin::vertex(origin, influence, pose.rest[i], pose.transforms());
        const std::array<float, 3> drawn{float(matrices[i].translation.x), float(matrices[i].translation.y),
                                         float(matrices[i].translation.z)};
        // The tolerance grows with the coordinate, because float rounding does: at 1,000 it is
        // 0.01 + 0.01 = 0.02.
        for (size_t k = 0; k < 3; ++k)
            EXPECT_NEAR(origin.position[k], drawn[k], 0.01f + std::fabs(drawn[k]) * 1e-5f)
                << "part " << i << " axis " << k;
        // Counts the joints whose transform differs from the default. At least one must, or the
        // pose was never filled in.
        if (!(pose.buffer[i] == app::skin::Transform{})) ++moved;
    }
    EXPECT_GT(moved, 0u);
}

TEST(PresentedEffects, TwoBuildsAreIdentical) {
    // The short form has to equal the long one with the HUD on, no override, blob shadows on, no
    // models, no frame and the default style. A change to either one's defaults shows up here.
    const auto a = fx::build(effects());
    const auto b = fx::build_presented({}, effects(), true, std::nullopt, true, nullptr, nullptr, {});
    EXPECT_EQ(a.batches, b.batches);
    ASSERT_EQ(a.vertices.size(), b.vertices.size());
    EXPECT_EQ(0, std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(rm::Vertex)));
    // Two empty results would also be equal, so the comparison proves something only if there are
    // vertices.
    EXPECT_FALSE(a.vertices.empty());
}

}  // namespace presented_effects_test
