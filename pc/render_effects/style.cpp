/*
 * Turns the settings into one frame's Style and answers, sprite by sprite, whether the retail form
 * is dropped and which blend it takes. Both answers go through blood_style, so they agree on which
 * sprites count as blood and which setting governs them. The three builders differ in how far they
 * follow the settings, and all leave hud_layout at its default, so another layout has to be set on
 * the result.
 */
#include "pc/render_effects/style.h"

#include "pc/render_effects/combat/blood.h"
#include "pc/render_effects/graphic.h"
#include "pc/settings/settings.h"

namespace morvek_pc::render_effects::style {

using BloodStyle = settings::blood::Style;
namespace fx = morvek_core::effects;

std::optional<BloodStyle> blood_style(const Style& style, const fx::Graphic& graphic, const fx::Colour& color) {
    switch (graphic::variant(graphic)) {
        case graphic::kParticle:
        case graphic::kGunParticle:
            // Particles carry no blood marker of their own, so colour decides: (200, 90, 40) is
            // blood as 200 > 180, while (200, 100, 40) is not.
            if (blood_color(color)) return style.blood.hit;
            return std::nullopt;
        case graphic::kBlood: return graphic::blood_flags(graphic)->airborne ? style.blood.hit : style.blood.ground;
        case graphic::kImpact:
            if (graphic::byte_of(graphic) == 2) return style.blood.hit;
            return std::nullopt;
        default: return std::nullopt;
    }
}

bool Style::replaces(const fx::Graphic& graphic, const fx::Colour& color) const {
    const size_t v = graphic::variant(graphic);
    // Enhanced lightning's own sprites.
    if (lightning && v == graphic::kParticle && color == fx::Colour{255, 255, 120}) return true;
    if (gunfire && (v == graphic::kGunImpact || v == graphic::kGunParticle)) return true;
    if (sparks && ((v == graphic::kParticle && (color == fx::Colour{0, 127, 255} || color == fx::Colour{255, 255, 0})) ||
                   (v == graphic::kImpact && graphic::byte_of(graphic) == 1)))
        return true;
    // The switches above come first because they also cover sprites that have no blood style, such
    // as the impact with byte 1; without a style the retail sprite stays.
    const auto s = blood_style(*this, graphic, color);
    if (!s) return false;
    if (*s == BloodStyle::Off || *s == BloodStyle::Modern) return true;
    // Kept ground stains are drawn by the retained-blood path.
    if (v == graphic::kBlood) {
        const auto flags = *graphic::blood_flags(graphic);
        // Applies to the Original and OriginalHd ground styles, since Off and Modern have returned
        // already. An amount of 0 or a stain that is not fading keeps the retail sprite.
        if (!flags.airborne && blood.amount != 0 && blood.retain_original && flags.fading) return true;
    }
    return false;
}

uint8_t Style::present(const fx::Graphic& graphic, const fx::Colour& color,
                              std::span<render_mesh::Vertex> vertices, uint8_t blend) const {
    if (blood_style(*this, graphic, color) == BloodStyle::OriginalHd) return combat::blood::original_hd(vertices, blend);
    return blend;
}

Style from_settings(const settings::Settings& settings, std::optional<float> interpolation) {
    const settings::Graphics& g = settings.graphics;
    Style out;
    out.sparks = g.effects.sparks;
    out.spark_density = g.effects.spark_density;
    out.blood = g.blood;
    // Without interpolation the frame shows the last update itself, a fraction of 1.
    out.frame_fraction = interpolation.value_or(1.0f);
    out.show_trial_timer = settings.show_trial_timer;
    out.sharp_text = settings.sharp_text;
    out.asset_pack = g.asset_pack;
    out.lightning = g.effects.lightning;
    out.gunfire = g.effects.gunfire;
    // Distant doors would stand out of the fog that hides the rest.
    out.distant_doors = g.distant_doors && (!g.fog || g.fog_distance >= 101);
    out.doors = true;
    out.subtitle_language = settings.subtitle_language;
    return out;
}

Style for_capture(const settings::Settings& settings) {
    Style out = from_settings(settings, std::nullopt);
    // The pointers edit the copy in `out`, so the settings stay as they are. The hit style is left
    // alone, and a Modern one still makes replaces drop spurts and blood particles.
    for (BloodStyle* s : {&out.blood.death, &out.blood.ground})
        if (*s == BloodStyle::Modern) *s = BloodStyle::Original;
    return out;
}

// Blood still follows the settings, so replaces can drop blood sprites here too; the trial timer
// shows whatever the setting says.
Style for_hosted_stage(const settings::Settings& settings) {
    Style out;
    out.sparks = false;
    out.spark_density = settings.graphics.effects.spark_density;
    out.blood = settings.graphics.blood;
    out.frame_fraction = 1.0f;
    out.show_trial_timer = true;
    out.sharp_text = settings.sharp_text;
    out.asset_pack = false;
    out.lightning = false;
    out.gunfire = false;
    out.distant_doors = false;
    out.doors = false;
    out.subtitle_language = settings.subtitle_language;
    return out;
}

}  // namespace morvek_pc::render_effects::style
