/*
 * Brings a graphics group into range and translates between its three texture filtering fields and
 * one level. Graphics::validate lets the nested groups correct themselves first, then handles its
 * own fields. Ranges are clamped, while values from a sparse set go through choose. The filtering
 * pair round-trips for levels 0 to 6.
 */
#include "pc/settings/graphics.h"

#include <algorithm>
#include <bit>
#include <initializer_list>

namespace morvek_pc::settings {

namespace {

// A value outside its set of choices falls back to `fallback`.
template <class T>
void choose(T& value, std::initializer_list<T> allowed, T fallback) {
    if (std::find(allowed.begin(), allowed.end(), value) == allowed.end()) value = fallback;
}

void validate(Directional& d) {
    d.intensity = std::min<uint16_t>(d.intensity, 200);
    d.color = std::min<uint16_t>(d.color, 2);
    // An angle wraps where the others clamp: 360 becomes 0 and 725 becomes 5.
    d.azimuth %= 360;
    d.elevation = std::clamp<uint16_t>(d.elevation, 10, 85);
    d.radius = std::clamp<uint16_t>(d.radius, 10, 60);
    // A resolution of 3000 becomes 2048 because that is the fallback, not because it is close; 600
    // does too.
    choose<uint32_t>(d.resolution, {512, 1024, 2048, 4096}, 2048);
}

void validate(Lighting& l) {
    l.radius = std::clamp<uint16_t>(l.radius, 2, 50);
    l.intensity = std::min<uint16_t>(l.intensity, 400);
    l.ambient = std::min<uint16_t>(l.ambient, 100);
    choose<uint32_t>(l.resolution, {256, 512, 1024, 2048}, 512);
    l.count = std::min<uint16_t>(l.count, 16);
    l.shadow_count = std::min<uint16_t>(l.shadow_count, 8);
    l.softness = std::min<uint16_t>(l.softness, 8);
    l.source_size = std::min<uint16_t>(l.source_size, 400);
    for (uint16_t* percent : {&l.flame_motion, &l.heat_shimmer, &l.sky_tint})
        *percent = std::min<uint16_t>(*percent, 100);
    validate(l.directional);
}

}  // namespace

void Graphics::validate() {
    blood.validate();
    sky.validate();
    weather.validate();
    water.validate();
    models.validate();
    motion.validate();
    effects.validate();
    post.validate();
    // The qualification is needed: inside this member function a plain validate would find the
    // member and hide the free overloads.
    settings::validate(lighting);

    weapon_reflections = std::min<uint16_t>(weapon_reflections, 200);
    fog_distance = std::clamp<uint16_t>(fog_distance, 25, 400);
    exposure = std::clamp<uint16_t>(exposure, 25, 300);
    magnification = std::min<uint16_t>(magnification, 3);
    surface_detail = std::min<uint16_t>(surface_detail, 2);
    surface_strength = std::min<uint16_t>(surface_strength, 100);
    model_detail = std::min<uint16_t>(model_detail, 2);
    choose<uint32_t>(samples, {1, 2, 4, 8, 16}, 1);
    choose<uint16_t>(anisotropy, {1, 2, 4, 8, 16}, 1);
    choose<uint16_t>(upscale, {1, 2, 4}, 1);
}

uint16_t Graphics::filtering() const {
    // Without mipmaps the anisotropy has no say, so a stored 16 still reads as level 0 or 1.
    if (!mipmaps) return bilinear ? 1 : 0;
    // The highest set bit, with 0 counted as 1: an unvalidated group gives a
    // level, never a logarithm of zero.
    const int exponent = std::bit_width(std::max<uint16_t>(anisotropy, 1)) - 1;
    // Anisotropy 8 has bit width 4, hence exponent 3 and level 5.
    return static_cast<uint16_t>(2 + exponent);
}

void Graphics::set_filtering(uint16_t level) {
    bilinear = level != 0;
    mipmaps = level >= 2;
    // Levels 0 to 2 all give exponent 0 and anisotropy 1; level 5 gives 3 and so 8, and level 9 is
    // held at 4 and gives 16.
    const int exponent = std::clamp(static_cast<int>(level) - 2, 0, 4);
    anisotropy = static_cast<uint16_t>(1u << exponent);
}

bool Graphics::animated_presentation() const {
    const bool weather_falls = weather.mode != weather::WeatherMode::Original &&
                               weather.mode != weather::WeatherMode::Clear && weather.amount != 0;
    const bool moving = motion.strength != 0 && (motion.hair || motion.cloth || motion.equipment);
    // Wind counts by itself, even when the motion strength is 0.
    return interpolation || (sky.enabled && sky.speed != 0) || weather_falls || (water.enabled && water.flow != 0) ||
           moving || motion.wind != 0 || effects.sparks || effects.splashes || effects.scatter || effects.leaves;
}

}  // namespace morvek_pc::settings
