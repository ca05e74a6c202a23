// The graphics group of the settings (key "graphics"): every choice that
// changes how the game looks and nothing that changes how it plays. The
// settings document, every preset of the library and every level-studio
// project hold one; the built-in presets are complete groups.
//
// Only integers, flags and small enumerations, so equality is exact and is
// what counts as a change of the look.
#pragma once

#include <cstdint>

#include "assets/fields.h"
#include "pc/settings/blood.h"
#include "pc/settings/effects.h"
#include "pc/settings/models.h"
#include "pc/settings/motion.h"
#include "pc/settings/post.h"
#include "pc/settings/sky.h"
#include "pc/settings/water.h"
#include "pc/settings/weather.h"

namespace morvek_pc::settings {

// The one shadow-casting sun or moon light, shared by the manual sky light
// and the sun and moon cycle.
struct Directional {
    uint16_t intensity = 0;  // percent; 0 switches the sky light off
    uint16_t color = 1;      // 0 neutral, 1 cool moon, 2 warm sun
    uint16_t azimuth = 315;  // compass degrees
    uint16_t elevation = 45;  // degrees
    uint16_t radius = 30;     // coverage of the shadow map
    uint32_t resolution = 2048;  // shadow map edge, texels

    MORVEK_FIELDS(intensity, color, azimuth, elevation, radius, resolution)
    static constexpr bool json_defaults = true;
    bool operator==(const Directional&) const = default;
};

// Dynamic lights from lamps and fires, their shadows, and the sky light.
struct Lighting {
    bool enabled = false;  // master switch: point lights, ambient, sky light
    bool shadows = true;
    bool fires = true;
    uint16_t radius = 12;
    uint16_t intensity = 150;  // percent
    uint16_t ambient = 60;     // percent of the baked light kept in shadow
    uint32_t resolution = 512;  // point-light shadow map per cube face, texels
    uint16_t count = 2;         // overlapping lights per world region
    uint16_t shadow_count = 2;  // nearby lights that cast shadows
    bool lamps = true;
    bool markers = false;
    uint16_t softness = 0;  // shadow filter radius; 0 one bilinear lookup
    uint16_t source_size = 100;  // emitter radius, world units
    uint16_t flame_motion = 0;   // percent
    uint16_t heat_shimmer = 0;   // percent
    uint16_t sky_tint = 0;       // percent toward blue
    Directional directional;

    MORVEK_FIELDS(enabled, shadows, fires, radius, intensity, ambient, resolution, count, shadow_count, lamps, markers,
                  softness, source_size, flame_motion, heat_shimmer, sky_tint, directional)
    static constexpr bool json_defaults = true;
    bool operator==(const Lighting&) const = default;
};

// The defaults are the retail look, built-in preset 0 ("Original").
struct Graphics {
    blood::Blood blood;
    uint16_t weapon_reflections = 0;  // percent; 0 off
    bool shop_lighting = false;
    sky::Sky sky;
    weather::Weather weather;
    water::Water water;
    models::Models models;
    motion::Motion motion;
    effects::Effects effects;
    bool interpolation = false;  // display poses between the 30 Hz updates
    bool fog = true;
    uint16_t fog_distance = 100;  // percent of the retail fog curve
    bool distant_doors = true;
    bool textures = true;
    bool shading = true;       // the retail baked vertex colours
    uint16_t exposure = 100;   // percent
    bool bilinear = false;
    bool mipmaps = false;
    uint16_t anisotropy = 1;
    uint16_t magnification = 0;  // 0 smooth, 1 crisp edges, 2 cubic, 3 pixels
    uint16_t surface_detail = 0;  // 0 off, 1 bump, 2 parallax
    uint16_t surface_strength = 50;
    bool asset_pack = true;
    uint16_t upscale = 1;  // texture reconstruction factor
    bool smooth_models = false;
    uint16_t model_detail = 0;  // 0 off, 1 subtle, 2 rounded
    uint32_t samples = 1;       // multisampling
    Lighting lighting;
    bool blob_shadows = true;
    post::Post post;

    MORVEK_FIELDS(blood, weapon_reflections, shop_lighting, sky, weather, water, models, motion, effects, interpolation,
                  fog, fog_distance, distant_doors, textures, shading, exposure, bilinear, mipmaps, anisotropy,
                  magnification, surface_detail, surface_strength, asset_pack, upscale, smooth_models, model_detail,
                  samples, lighting, blob_shadows, post)
    static constexpr bool json_defaults = true;
    bool operator==(const Graphics&) const = default;

    // Clamps every range, wraps the sky light's azimuth, puts a value
    // outside its set of choices back to a fixed one (never the nearest) and
    // validates the nested groups; flags and enumerations stay. Never fails.
    void validate();

    // The texture filtering level 0-6 (nearest, bilinear, trilinear, then 2x
    // to 16x anisotropic) that `bilinear`, `mipmaps` and `anisotropy` say.
    uint16_t filtering() const;
    // Sets the three from a level; levels above 6 act as 6.
    void set_filtering(uint16_t level);

    // Whether an enabled feature changes the picture by itself over time,
    // so the window must keep redrawing.
    bool animated_presentation() const;

    // The first built-in preset this group equals, 0-12, or 13 ("Custom").
    // The artwork pack switch never decides it, and the modern presets take
    // the group's weather mode.
    uint16_t preset() const;
    // Replaces the group with preset `number`, keeping `asset_pack`, and for
    // the modern presets 8-12 the weather mode.
    void set_preset(uint16_t number);
};

}  // namespace morvek_pc::settings
