/*
 * Two separate tests work here: one judges a model key by its text, the other judges triangles by
 * the colour their corners would show. Neither calls the other, so the caller combines them. A
 * corner's colour is read from a material image or from texture memory, tinted by the vertex
 * colour, then checked for brightness and greyness. Nothing is kept between calls.
 */
#include "pc/visuals/weapons.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "assets/parse.h"

namespace morvek_pc::visuals::weapons {

namespace {

using Rgb = std::array<float, 3>;

constexpr std::string_view kSecondGame = "morvek2/weapons/";
constexpr std::string_view kWeapons = "weapons/";
constexpr std::string_view kGrip = "/grip";

// A signed 16-bit hexadecimal number: an optional sign, then 1 to 4 digits
// within the range (so "-8000" is the lowest, "7fff" the highest).
std::optional<int16_t> hex16(std::string_view text) {
    auto value = morvek_assets::parse_int<int16_t>(text, 16);
    if (!value.ok()) return std::nullopt;
    return *value;
}

// The texel of an image at clamped image-space coordinates; white where
// the image cannot be sampled.
Rgb image_sample(const pixels::Image* image, float su, float sv) {
    // Dividing the byte count instead of multiplying width by height cannot overflow, and passing
    // means four bytes exist for each texel.
    if (!image || image->width == 0 || image->height == 0 ||
        image->pixels.size() / 4 / image->width < image->height)
        return {1.0f, 1.0f, 1.0f};
    const size_t x = size_t(std::lround(float(image->width - 1) * su));
    const size_t y = size_t(std::lround(float(image->height - 1) * sv));
    const size_t at = (std::min<size_t>(y, image->height - 1) * image->width + std::min<size_t>(x, image->width - 1)) * 4;
    return {float(image->pixels[at]) / 255.0f, float(image->pixels[at + 1]) / 255.0f,
            float(image->pixels[at + 2]) / 255.0f};
}

float clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }

uint16_t clamp_uv(float x) {
    // The negated test also sends NaN to 0; converting an out-of-range float to uint16_t would be
    // undefined.
    if (!(x > 0.0f)) return 0;
    if (x >= 65535.0f) return 65535;
    return uint16_t(x);
}

Rgb sample(const render_mesh::Vertex& v, const morvek_assets::texture::Vram& vram,
           std::span<const models::Material> materials) {
    Rgb colour{1.0f, 1.0f, 1.0f};
    // Material numbers start at 1, and 0 means none. A number past the end falls through to the
    // texture memory path.
    if (v.material != 0 && v.material <= materials.size()) {
        const models::Material& m = materials[v.material - 1];
        float origin[2] = {0.0f, 0.0f};
        float size[2] = {1.0f, 1.0f};
        if (m.region) {
            origin[0] = float(m.region->u);
            origin[1] = float(m.region->v);
            size[0] = float(m.region->width);
            size[1] = float(m.region->height);
        }
        // With a region at u 64 and width 32, u 79.5 gives (79.5 + 0.5 - 64) / 32 = 0.5.
        const float su = clamp01((v.uv[0] + 0.5f - origin[0]) / size[0]);
        const float sv = clamp01((v.uv[1] + 0.5f - origin[1]) / size[1]);
        colour = image_sample(m.image.get(), su, sv);
    } else if (v.flags & render_mesh::TEXTURED) {
        const uint16_t texel = vram.texel(uint16_t(v.page), uint16_t(v.palette), clamp_uv(v.uv[0]), clamp_uv(v.uv[1]));
        colour = {float(texel & 0x1F) / 31.0f, float((texel >> 5) & 0x1F) / 31.0f, float((texel >> 10) & 0x1F) / 31.0f};
    }
    return {colour[0] * v.color[0], colour[1] * v.color[1], colour[2] * v.color[2]};
}

bool metal_like(const Rgb& c) {
    const float brightest = std::max({c[0], c[1], c[2], 0.0f});
    const float darkest = std::min({c[0], c[1], c[2]});
    // (0.5, 0.45, 0.4) passes with a spread of 0.1 under the limit of 0.125; (0.5, 0.4, 0.35)
    // fails with 0.15.
    return brightest > 0.22f && brightest - darkest < brightest * 0.25f;
}

}  // namespace

bool metal_weapon(std::string_view key) {
    if (key.starts_with(kSecondGame)) return true;
    if (!key.starts_with(kWeapons)) return false;
    std::string_view rest = key.substr(kWeapons.size());
    // "weapons/1a/grip" is reduced to "1a", read as hexadecimal 26. Other trailing text makes the
    // parse fail, so the key is not metal.
    if (rest.size() > 4 && rest.ends_with(kGrip)) rest.remove_suffix(kGrip.size());
    const auto number = hex16(rest);
    return number && *number != 1 && *number != 2 && *number != 3;
}

void mark_metal(std::vector<render_mesh::Vertex>& vertices, const morvek_assets::texture::Vram& vram,
                std::span<const models::Material> materials) {
    for (size_t t = 0; t + 3 <= vertices.size(); t += 3) {
        // The first corner's flag decides for the whole triangle.
        if (vertices[t].flags & render_mesh::TRANSLUCENT) continue;
        int metal = 0;
        for (size_t k = 0; k < 3; ++k) metal += metal_like(sample(vertices[t + k], vram, materials)) ? 1 : 0;
        if (metal >= 2)
            for (size_t k = 0; k < 3; ++k) vertices[t + k].flags |= render_mesh::WEAPON_METAL;
    }
}

}  // namespace morvek_pc::visuals::weapons
