// The post-processing group of the graphics settings (key "post"): image
// effects applied to the finished 3-D picture, never to the interface.
#pragma once

#include <cstdint>

#include "assets/fields.h"

namespace morvek_pc::settings::post {

struct Post {
    bool enabled = false;
    uint16_t bloom = 15;             // percent
    uint16_t bloom_threshold = 100;  // percent brightness
    uint16_t occlusion = 35;         // percent
    uint16_t occlusion_radius = 8;   // world units
    bool filmic = true;
    uint16_t contrast = 100;    // percent
    uint16_t saturation = 100;  // percent
    int16_t temperature = 0;    // negative cools, positive warms
    uint16_t gamma = 100;       // percent
    uint16_t vignette = 0;      // percent
    uint16_t sharpen = 0;       // percent
    uint16_t fog_tint = 1;      // 0 black, 1 night blue, 2 warm dusk, 3 grey mist
    uint16_t haze = 0;          // percent

    MORVEK_FIELDS(enabled, bloom, bloom_threshold, occlusion, occlusion_radius, filmic, contrast, saturation,
                  temperature, gamma, vignette, sharpen, fog_tint, haze)
    static constexpr bool json_defaults = true;
    bool operator==(const Post&) const = default;

    // Clamps every number into its range; the switches stay; never fails.
    void validate();
};

}  // namespace morvek_pc::settings::post
