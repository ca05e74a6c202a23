// The effect style: which retail sprites an enhanced effect replaces, the
// HD blood form, and how the game view, the capture and the second game
// fill a style from the settings.
#include <gtest/gtest.h>

#include "pc/render_effects/combat/blood.h"
#include "pc/render_effects/graphic.h"
#include "pc/render_effects/style.h"
#include "pc/settings/settings.h"
#include "tests/support/vertex_builder.h"

namespace {

namespace core_fx = morvek_core::effects;
namespace rm = morvek_pc::render_mesh;
namespace style = morvek_pc::render_effects::style;
using BloodStyle = morvek_pc::settings::blood::Style;

// Red must exceed twice the green and also twice the blue. For (255, 128, 0) the double is 256,
// which would wrap to 0 in a byte and wrongly pass, while 127 doubles to 254 and does pass.
// Equality is not enough, as (200, 100, 100) shows.
TEST(RenderEffectStyle, BloodColorComparesTheDoubledValueWithoutWrapping) {
    struct Case {
        core_fx::Colour color;
        bool blood;
    };
    const Case cases[] = {
        {{255, 100, 120}, true},  {{200, 100, 100}, false}, {{201, 100, 100}, true}, {{255, 200, 0}, false},
        {{255, 0, 200}, false},   {{1, 0, 0}, true},        {{0, 0, 0}, false},      {{255, 127, 127}, true},
        {{255, 128, 0}, false},
    };
    // The channels are cast to int so that a failure prints numbers, as a stream writes bytes as
    // characters.
    for (const auto& c : cases)
        EXPECT_EQ(style::blood_color(c.color), c.blood) << int(c.color[0]) << " " << int(c.color[1]) << " "
                                                         << int(c.color[2]);
}

TEST(RenderEffectStyle, GraphicReadings) {
    using namespace morvek_pc::render_effects::graphic;
    // The third value, 3, is read back by blood_flags as plain true: non-zero counts as set. The
    // index of 7 comes from blood_index, while byte_of gives nothing for a blood image.
    const core_fx::Graphic blood = core_fx::BloodImage{7, true, 3, false};
    EXPECT_EQ(variant(blood), 6u);
    EXPECT_EQ(blood_index(blood), 7);
    EXPECT_EQ(blood_flags(blood), (BloodFlags{true, true, false}));
    EXPECT_EQ(byte_of(blood), std::nullopt);
    EXPECT_EQ(byte_of(core_fx::Plain{9, 2}), 9);
    EXPECT_EQ(plain_mode(core_fx::Plain{9, 2}), 2);
    EXPECT_EQ(byte_of(core_fx::SmokeImage{4}), 4);
    EXPECT_EQ(byte_of(core_fx::FireImage{5}), 5);
    EXPECT_EQ(byte_of(core_fx::ImpactImage{2}), 2);
    EXPECT_EQ(byte_of(core_fx::GunImpactImage{1}), 1);
    EXPECT_EQ(byte_of(core_fx::Particle{}), std::nullopt);
    // The variant number is the kind's place in the Graphic type, so reordering its alternatives
    // would change this 9 and the 6 above.
    EXPECT_EQ(variant(core_fx::GunParticle{}), 9u);
}

TEST(RenderEffectStyle, Replaces) {
    // Red passes the blood colour rule, since 255 is more than twice 10. Grey fails it, as 100 is
    // not more than 200.
    const core_fx::Colour red{255, 10, 10}, grey{100, 100, 100}, lightning{255, 255, 120};
    // Starts from the default style and applies one change, so a case's outcome can be put down to
    // the switches named in it.
    auto with = [](auto change) {
        style::Style s;
        change(s);
        return s;
    };
    const style::Style plain;
    const style::Style bolts = with([](style::Style& s) { s.lightning = true; });
    const style::Style guns = with([](style::Style& s) { s.gunfire = true; });
    const style::Style sparks = with([](style::Style& s) { s.sparks = true; });
    const style::Style hit_modern = with([](style::Style& s) { s.blood.hit = BloodStyle::Modern; });
    const style::Style hit_off = with([](style::Style& s) { s.blood.hit = BloodStyle::Off; });
    // Both switches are on to show that enabling lightning does not keep a blood-coloured particle
    // from following the hit style.
    const style::Style hit_off_bolts = with([](style::Style& s) {
        s.blood.hit = BloodStyle::Off;
        s.lightning = true;
    });
    const style::Style ground_off = with([](style::Style& s) { s.blood.ground = BloodStyle::Off; });
    const style::Style retained = with([](style::Style& s) { s.blood.retain_original = true; });
    const style::Style retained_hd = with([](style::Style& s) {
        s.blood.retain_original = true;
        s.blood.ground = BloodStyle::OriginalHd;
    });
    // Retaining is on but the blood amount is zero, which must leave the original stain in place.
    const style::Style retained_none = with([](style::Style& s) {
        s.blood.retain_original = true;
        s.blood.amount = 0;
    });
    struct Case {
        const char* name;
        // The style is held by reference, so the styles above have to outlive the table.
        const style::Style& style;
        core_fx::Graphic graphic;
        core_fx::Colour color;
        bool replaced;
    };
    // Gunfire takes both gun graphics whatever their colour; without it a blood-coloured gun
    // particle falls back to the hit style. Impact image 1 follows sparks and image 2 follows hit.
    // A blood image with its last flag set is a spurt and follows hit, otherwise it is a stain and
    // follows ground. Off replaces a sprite just as Modern does. Retaining affects stains with f2
    // set and a blood amount above zero.
    const Case cases[] = {
        {"lightning sprite with lightning on", bolts, core_fx::Particle{}, lightning, true},
        {"lightning sprite with lightning off", plain, core_fx::Particle{}, lightning, false},
        {"lightning colour on another variant", bolts, core_fx::GunParticle{}, lightning, false},
        {"gun impact with gunfire on, any colour", guns, core_fx::GunImpactImage{0}, grey, true},
        {"gun particle with gunfire on, blood colour", guns, core_fx::GunParticle{}, red, true},
        {"gun particle, gunfire off, blood colour follows hit", hit_modern, core_fx::GunParticle{}, red, true},
        {"gun particle, gunfire off, hit original", plain, core_fx::GunParticle{}, red, false},
        {"gun impact with gunfire off", plain, core_fx::GunImpactImage{0}, grey, false},
        {"blue spark with sparks on", sparks, core_fx::Particle{}, {0, 127, 255}, true},
        {"yellow spark with sparks on", sparks, core_fx::Particle{}, {255, 255, 0}, true},
        {"other particle with sparks on", sparks, core_fx::Particle{}, grey, false},
        {"impact flash with sparks on", sparks, core_fx::ImpactImage{1}, grey, true},
        {"impact flash with sparks off", plain, core_fx::ImpactImage{1}, grey, false},
        {"blood burst with hit modern", hit_modern, core_fx::ImpactImage{2}, grey, true},
        {"blood burst with hit original", plain, core_fx::ImpactImage{2}, grey, false},
        {"spurt with hit modern", hit_modern, core_fx::BloodImage{0, false, 0, true}, grey, true},
        {"spurt with hit original", plain, core_fx::BloodImage{0, false, 0, true}, grey, false},
        {"stain follows ground, not hit", hit_modern, core_fx::BloodImage{0, false, 0, false}, grey, false},
        {"stain with ground off", ground_off, core_fx::BloodImage{0, false, 0, false}, grey, true},
        {"particle in blood colour with hit off", hit_off, core_fx::Particle{}, red, true},
        {"blood colour with hit off and lightning on", hit_off_bolts, core_fx::Particle{}, red, true},
        {"particle not in blood colour with hit off", hit_off, core_fx::Particle{}, grey, false},
        {"retained stain with f2 set", retained, core_fx::BloodImage{0, false, 1, false}, grey, true},
        {"retained stain with f2 clear", retained, core_fx::BloodImage{0, true, 0, false}, grey, false},
        {"retained HD stain with f2 set", retained_hd, core_fx::BloodImage{0, false, 1, false}, grey, true},
        {"retained stain without blood amount", retained_none, core_fx::BloodImage{0, false, 1, false}, grey, false},
        {"retained, but a spurt", retained, core_fx::BloodImage{0, false, 1, true}, grey, false},
        {"f2 set without retaining", plain, core_fx::BloodImage{0, false, 1, false}, grey, false},
        {"plain sprite", hit_off, core_fx::Plain{3, 1}, red, false},
        {"glow", hit_off, core_fx::GlowImage{5}, red, false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.style.replaces(c.graphic, c.color), c.replaced) << c.name;
}

// Builds whole triangles and then cuts to the exact count, so a count of 4 would build six
// vertices and drop two. The uv of (7, 7) marks vertices that have not been rewritten.
std::vector<rm::Vertex> sprite(uint32_t flags, size_t count) {
    morvek_test::VertexBuilder b;
    b.flags(flags).uv({7, 7}, {7, 7}, {7, 7});
    for (size_t i = 0; i < count; i += 3) b.triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    auto v = b.build();
    v.resize(count);
    return v;
}

// Presenting edits the caller's vertices in place and returns the blend to use, so both the
// vertices and the result are checked.
TEST(RenderEffectStyle, PresentRewritesHdBloodSprites) {
    style::Style hd;
    hd.blood.hit = BloodStyle::OriginalHd;
    const core_fx::Graphic spurt = core_fx::BloodImage{0, false, 0, true};

    // Untextured, four vertices: only those four change, blend 5.
    auto v = sprite(rm::SCREEN, 6);
    const auto before = v;
    // The span ends after four of the six vertices, which makes a write beyond its end visible in
    // the last two. The given blend of 2 is replaced by 5.
    EXPECT_EQ(hd.present(spurt, {0, 0, 0}, std::span(v).first(4), 2), 5);
    // The corners follow a quad made of two triangles, so the fourth entry repeats (1, -1) as the
    // first corner of the second triangle.
    const std::array<std::array<float, 2>, 4> uv{{{-1, -1}, {1, -1}, {-1, 1}, {1, -1}}};
    for (size_t i = 0; i < 4; ++i) {
        // The blood flags are added to those already present, so SCREEN survives.
        EXPECT_EQ(v[i].flags, rm::SCREEN | rm::BLOOD_HD | rm::STAIN | rm::ALPHA) << i;
        EXPECT_EQ(v[i].uv, uv[i]) << i;
    }
    EXPECT_EQ(v[4], before[4]);
    EXPECT_EQ(v[5], before[5]);

    // Six untextured: the last two corners (1, 1), (−1, 1).
    auto six = sprite(0, 6);
    // Called directly, without a style to decide whether the sprite is blood.
    EXPECT_EQ(morvek_pc::render_effects::combat::blood::original_hd(six, 0), 5);
    EXPECT_EQ(six[4].uv, (std::array<float, 2>{1, 1}));
    EXPECT_EQ(six[5].uv, (std::array<float, 2>{-1, 1}));

    // Textured: flags added, uv and blend kept; at most six vertices.
    auto textured = sprite(rm::TEXTURED, 9);
    // Impact image 2 counts as a hit effect by its kind, as the black colour passed here would
    // fail the blood colour rule. Nine vertices go in, and the last three must keep their flags.
    // ALPHA is not added to a textured sprite.
    EXPECT_EQ(hd.present(core_fx::ImpactImage{2}, {0, 0, 0}, textured, 3), 3);
    for (size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(textured[i].flags, i < 6 ? rm::TEXTURED | rm::BLOOD_HD | rm::STAIN : rm::TEXTURED) << i;
        EXPECT_EQ(textured[i].uv, (std::array<float, 2>{7, 7})) << i;
    }

    // No vertices: the blend as given.
    EXPECT_EQ(morvek_pc::render_effects::combat::blood::original_hd({}, 4), 4);

    // Not HD, or not blood: untouched.
    auto kept = sprite(0, 6);
    // Three reasons to leave a sprite alone follow: a style with hit at Original, a particle that
    // is not blood-coloured, and a stain, whose ground style is still Original here.
    const auto kept_before = kept;
    EXPECT_EQ(style::Style{}.present(spurt, {0, 0, 0}, kept, 2), 2);
    EXPECT_EQ(hd.present(core_fx::Particle{}, {100, 100, 100}, kept, 1), 1);
    EXPECT_EQ(hd.present(core_fx::BloodImage{0, false, 0, false}, {0, 0, 0}, kept, 1), 1);  // a stain follows ground
    EXPECT_EQ(kept, kept_before);
}

// Comparing with a default Blood would still hold if both sides changed together, so single fields
// are also pinned to their values. Drips are off by default, while the gush style is already
// Modern.
TEST(RenderEffectStyle, DefaultsAreTheRetailLook) {
    const style::Style s;
    EXPECT_FALSE(s.sparks);
    EXPECT_EQ(s.blood, morvek_pc::settings::blood::Blood{});
    EXPECT_EQ(s.blood.hit, BloodStyle::Original);
    EXPECT_EQ(s.blood.drips, BloodStyle::Off);
    EXPECT_EQ(s.blood.gush_style, BloodStyle::Modern);
    EXPECT_EQ(s.blood.weapon_coverage, 100);
    EXPECT_EQ(s.blood.marks, 8192);
    EXPECT_TRUE(s.blood.conform_retained);
    EXPECT_FALSE(s.blood.runoff);
    EXPECT_EQ(s.frame_fraction, 1.0f);
    EXPECT_TRUE(s.show_trial_timer);
    EXPECT_FALSE(s.sharp_text || s.asset_pack || s.lightning || s.gunfire || s.distant_doors);
    EXPECT_TRUE(s.doors);
    EXPECT_EQ(s.subtitle_language, std::nullopt);
}

// Most switches are set opposite to a default Style, so a field that is not copied shows up. Fog
// is turned off because it can suppress the distant doors.
morvek_pc::settings::Settings style_settings() {
    morvek_pc::settings::Settings s;
    auto& g = s.graphics;
    g.effects.sparks = true;
    g.effects.spark_density = 40;
    g.effects.lightning = true;
    g.effects.gunfire = true;
    g.blood.hit = BloodStyle::Modern;
    g.blood.death = BloodStyle::Modern;
    g.blood.ground = BloodStyle::Modern;
    g.blood.retain_original = true;
    g.asset_pack = true;
    g.distant_doors = true;
    g.fog = false;
    s.show_trial_timer = false;
    s.sharp_text = true;
    s.subtitle_language = morvek_assets::script::Language::French;
    return s;
}

TEST(RenderEffectStyle, TheGameViewFillsEveryField) {
    const auto settings = style_settings();
    // The fraction is passed separately from the settings. Without one the style takes 1.0, as the
    // last check shows.
    const style::Style s = style::from_settings(settings, 0.25f);
    EXPECT_TRUE(s.sparks);
    EXPECT_EQ(s.spark_density, 40);
    EXPECT_EQ(s.blood, settings.graphics.blood);
    EXPECT_EQ(s.frame_fraction, 0.25f);
    EXPECT_FALSE(s.show_trial_timer);
    EXPECT_TRUE(s.sharp_text);
    EXPECT_TRUE(s.asset_pack);
    EXPECT_TRUE(s.lightning);
    EXPECT_TRUE(s.gunfire);
    EXPECT_TRUE(s.distant_doors);
    EXPECT_TRUE(s.doors);
    EXPECT_EQ(s.subtitle_language, morvek_assets::script::Language::French);
    EXPECT_EQ(style::from_settings(settings, std::nullopt).frame_fraction, 1.0f);
}

// With fog on, the distance must be above 100: 100 hides the doors and 101 draws them. With fog
// off the distance does not matter, so 50 is enough. The doors' own switch still has to be on in
// either case.
TEST(RenderEffectStyle, DistantDoorsOnlyWhereFogDoesNotHideThem) {
    struct Case {
        bool doors, fog;
        uint16_t distance;
        bool drawn;
    };
    const Case cases[] = {{true, false, 50, true},  {true, true, 100, false}, {true, true, 101, true},
                          {false, false, 200, false}, {false, true, 200, false}};
    for (const auto& c : cases) {
        // Settings are built anew for each case, so no value carries over from the one before.
        auto settings = style_settings();
        settings.graphics.distant_doors = c.doors;
        settings.graphics.fog = c.fog;
        settings.graphics.fog_distance = c.distance;
        EXPECT_EQ(style::from_settings(settings, std::nullopt).distant_doors, c.drawn)
            << c.doors << " " << c.fog << " " << c.distance;
    }
}

// Just these two fields are lowered from Modern, and hit stays Modern in the same capture.
TEST(RenderEffectStyle, TheCaptureDrawsModernDeathAndGroundAsOriginal) {
    auto settings = style_settings();
    style::Style s = style::for_capture(settings);
    EXPECT_EQ(s.blood.death, BloodStyle::Original);
    EXPECT_EQ(s.blood.ground, BloodStyle::Original);
    EXPECT_EQ(s.blood.hit, BloodStyle::Modern);
    EXPECT_EQ(s.frame_fraction, 1.0f);
    // Everything else as the game view has it.
    s.blood.death = s.blood.ground = BloodStyle::Modern;
    // With the two fields put back, the whole style must equal the game view's, so a further
    // difference in the capture would fail here. The game view is asked without a fraction because
    // the capture uses 1.0.
    EXPECT_EQ(s, style::from_settings(settings, std::nullopt));

    // Styles other than Modern pass through unchanged, so neither OriginalHd nor Off turns into
    // Original.
    settings.graphics.blood.death = BloodStyle::OriginalHd;
    settings.graphics.blood.ground = BloodStyle::Off;
    EXPECT_EQ(style::for_capture(settings).blood.death, BloodStyle::OriginalHd);
    EXPECT_EQ(style::for_capture(settings).blood.ground, BloodStyle::Off);
}

// The switches for sparks, lightning, gunfire, the asset pack and distant doors are on in the
// settings and must still come out false. Blood is copied whole, keeping the Modern death and
// ground that a capture would lower.
TEST(RenderEffectStyle, AHostedStageDrawsNoEnhancedEffects) {
    const auto settings = style_settings();
    const style::Style s = style::for_hosted_stage(settings);
    EXPECT_FALSE(s.sparks);
    EXPECT_EQ(s.blood, settings.graphics.blood);
    EXPECT_EQ(s.frame_fraction, 1.0f);
    // The settings turn the trial timer off, yet a hosted stage shows it, while sharp text and the
    // subtitle language are taken from the settings.
    EXPECT_TRUE(s.show_trial_timer);
    EXPECT_TRUE(s.sharp_text);
    EXPECT_EQ(s.subtitle_language, morvek_assets::script::Language::French);
    // Ordinary doors are off here too, unlike in the game view, where they stay on.
    EXPECT_FALSE(s.asset_pack || s.lightning || s.gunfire || s.distant_doors || s.doors);
}

}  // namespace
