/*
 * Limits the effect values in place, each one on its own.
 */
#include "pc/settings/post.h"

#include <algorithm>

namespace morvek_pc::settings::post {

void Post::validate() {
    // Unsigned values can't fall below 0, so only the top is checked: 130 becomes 100.
    for (uint16_t* percent : {&bloom, &occlusion, &vignette, &sharpen, &haze}) *percent = std::min<uint16_t>(*percent, 100);
    saturation = std::min<uint16_t>(saturation, 200);
    fog_tint = std::min<uint16_t>(fog_tint, 3);
    bloom_threshold = std::clamp<uint16_t>(bloom_threshold, 25, 300);
    occlusion_radius = std::clamp<uint16_t>(occlusion_radius, 2, 20);
    contrast = std::clamp<uint16_t>(contrast, 50, 150);
    gamma = std::clamp<uint16_t>(gamma, 50, 150);
    // Signed, so both ends need a limit: -80 becomes -50.
    temperature = std::clamp<int16_t>(temperature, -50, 50);
}

}  // namespace morvek_pc::settings::post
