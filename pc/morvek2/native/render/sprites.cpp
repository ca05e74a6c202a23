/*
 * Turns sprite images in video memory into materials and points finished geometry at them.
 * `create` fills a map keyed by page, palette and texel rectangle; `retain` later works out the
 * same key from a surface's vertices, so both sides must agree on the rectangle to the texel.
 * Vertices leave `retain` with a material slot and coordinates relative to their own image.
 * `with_sprite_texels` and `semi_transparent` work on video memory alone and leave the map
 * untouched.
 */
#include "pc/morvek2/native/render/sprites.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <tuple>

#include "pc/renderer/materials.h"
#include "pc/visuals/catalog.h"

namespace morvek_pc::morvek2::native::render::sprites {

namespace {

namespace rm = render_mesh;

// Texel offsets and shifts of the rewritten coordinates: sprites address
// their own image around its centre, sampled inside each texel; HD blood
// stains address it from 0 to 1 as their mask does.
constexpr float kSpriteInset = 0.001f;
constexpr float kSpriteCentre = 0.5f;
constexpr uint8_t kPlainStyle = 0;
constexpr uint8_t kHdStyle = 1;

// Truncates, so 12.7 gives 12. The negated comparison sends NaN to 0 along with the negatives, and
// the upper bound keeps the cast within uint16_t, outside which the conversion is undefined.
uint16_t texel(float coordinate) {
    if (!(coordinate > 0.0f)) return 0;
    if (coordinate >= 65535.0f) return std::numeric_limits<uint16_t>::max();
    return uint16_t(coordinate);
}

// The image a surface samples, from its first vertex's page and palette and
// the texels its vertices span.
Image sampled(const std::vector<rm::Vertex>& vertices) {
    uint16_t u_min = 0xFFFF, v_min = 0xFFFF, u_max = 0, v_max = 0;
    for (const auto& v : vertices) {
        const uint16_t u = texel(v.uv[0]);
        const uint16_t w = texel(v.uv[1]);
        u_min = std::min(u_min, u);
        u_max = std::max(u_max, u);
        v_min = std::min(v_min, w);
        v_max = std::max(v_max, w);
    }
    Image key;
    // `front` needs at least one vertex; `retain` skips empty surfaces before it calls this.
    key.page = uint16_t(vertices.front().page);
    key.clut = uint16_t(vertices.front().palette);
    key.uv = {uint8_t(u_min), uint8_t(v_min)};
    // Both ends count: vertices at texels 16 and 31 give a width of 16, which is what the image
    // must carry to be found in the map.
    key.width = uint16_t(u_max - u_min + 1);
    key.height = uint16_t(v_max - v_min + 1);
    return key;
}

bool hd_stain(uint32_t flags) {
    return (flags & rm::BLOOD_HD) && (flags & rm::STAIN) && !(flags & rm::SOFT) && !(flags & rm::FOLIAGE);
}

}  // namespace

// Images that share texels but differ in palette compare unequal and so get bindings of their own.
bool ImageOrder::operator()(const Image& a, const Image& b) const {
    return std::tie(a.page, a.clut, a.uv, a.width, a.height) < std::tie(b.page, b.clut, b.uv, b.width, b.height);
}

Sprites Sprites::create(std::span<const Image> images, const morvek_assets::texture::Vram& vram,
                        renderer::materials::Materials& materials) {
    Sprites out;
    for (const Image& image : images) {
        const auto region = visuals::catalog::Region::sprite(vram, image);
        auto decoded = std::make_shared<visuals::pixels::Image>();
        decoded->width = region.width;
        decoded->height = region.height;
        decoded->pixels = region.read_pixels(vram, false);
        Binding binding;
        // Computed before the pointer to the decoded pixels is moved into the material below.
        binding.material.identity =
            visuals::catalog::image_id({region.width, region.height}, decoded->pixels);
        binding.material.image = std::move(decoded);
        binding.rectangle = {image.uv[0], image.uv[1], image.width, image.height};
        binding.slot = materials.bind_style(binding.material, kPlainStyle);
        out.bindings_.insert_or_assign(image, std::move(binding));
    }
    return out;
}

Status Sprites::retain(std::span<render_effects::Surface> surfaces, renderer::materials::Materials& materials) {
    for (auto& surface : surfaces) {
        if (surface.vertices.empty()) continue;
        const auto& first = surface.vertices.front();
        // Material 0 stands for "not bound yet", judged by the first vertex for the whole surface.
        // A surface with another material keeps its coordinates, which would be spoiled by a
        // second rewrite.
        if (!(first.flags & rm::TEXTURED) || first.material != 0) continue;
        const auto found = bindings_.find(sampled(surface.vertices));
        if (found == bindings_.end()) return morvek_assets::fail(kUnbound);
        Binding& binding = found->second;
        uint32_t slot = binding.slot;
        float inset = kSpriteInset;
        float centre = kSpriteCentre;
        if (hd_stain(first.flags)) {
            if (!binding.blood_slot) binding.blood_slot = materials.bind_style(binding.material, kHdStyle);
            slot = *binding.blood_slot;
            inset = 0.0f;
            centre = 0.0f;
        }
        const auto [left, top, width, height] = binding.rectangle;
        for (auto& v : surface.vertices) {
            v.material = slot;
            // For an image at left 16 with width 16, u 16 and 31 become about -0.5 and 0.4376; for
            // an HD stain, without inset and centre, they become 0 and 0.9375.
            v.uv = {(v.uv[0] + inset - float(left)) / float(width) - centre,
                    (v.uv[1] + inset - float(top)) / float(height) - centre};
        }
    }
    return {};
}

morvek_assets::texture::Vram with_sprite_texels(const morvek_assets::texture::Vram& stage,
                                                const morvek_assets::texture::Vram& sprites) {
    morvek_assets::texture::Vram out = stage;
    const size_t count = std::min(out.pixels.size(), sprites.pixels.size());
    const std::span<uint16_t> words = out.pixels.all();
    // A stage word that is not 0 wins, be it texel or palette entry. The loop stops at the shorter
    // memory, and the rest of the stage's copy stays as it was.
    for (size_t i = 0; i < count; ++i)
        if (words[i] == 0) words[i] = sprites.pixels[i];
    return out;
}

std::vector<uint8_t> semi_transparent(std::span<const Image> images, const morvek_assets::texture::Vram& vram) {
    std::vector<uint8_t> out;
    out.reserve(images.size());
    for (const Image& image : images) {
        // The loops end at the first word that is neither 0 nor marked: 0x0000 and 0x8001 keep the
        // image at 1, a single 0x7FFF makes it 0. An image of nothing but zero words yields 1.
        bool all = image.width > 0 && image.height > 0;
        for (uint16_t v = 0; all && v < image.height; ++v)
            for (uint16_t u = 0; all && u < image.width; ++u) {
                const uint16_t w = vram.texel(image.page, image.clut, uint16_t(image.uv[0] + u), uint16_t(image.uv[1] + v));
                all = w == 0 || (w & 0x8000u) != 0;
            }
        out.push_back(all ? 1 : 0);
    }
    return out;
}

}  // namespace morvek_pc::morvek2::native::render::sprites
