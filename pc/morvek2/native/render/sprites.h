// Every sprite image of the second game as a material of its own: sprite
// and effect geometry carries console texture coordinates (page, palette
// and texel positions), and after a builder is filled each textured
// surface is bound to the material of the image it samples, its texture
// coordinates rewritten into that image.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "assets/result.h"
#include "assets/texture/vram.h"
#include "pc/render_effects/geometry.h"
#include "pc/visuals/models/material.h"

namespace morvek_pc::renderer::materials {
class Materials;
}

namespace morvek_pc::morvek2::native::render::sprites {

using morvek_assets::Status;
using morvek_assets::texture::Image;

inline constexpr const char* kUnbound = "Unbound cross-game sprite";

// Field by field: page, palette, u, v, width, height.
struct ImageOrder {
    bool operator()(const Image& a, const Image& b) const;
};

struct Binding {
    visuals::models::Material material;  // the image's identity and its pixels, decoded once
    std::array<uint16_t, 4> rectangle{};  // u, v, width, height in page texels
    uint32_t slot = 0;                    // bound with draw style 0
    std::optional<uint32_t> blood_slot;   // draw style 1, bound when an HD blood stain first uses it
};

class Sprites {
public:
    using Map = std::map<Image, Binding, ImageOrder>;

    // The images decoded from the video memory the sprite tables were
    // loaded into, each bound at draw style 0; of equal images the later
    // binding is kept.
    static Sprites create(std::span<const Image> images, const morvek_assets::texture::Vram& vram,
                          renderer::materials::Materials& materials);

    // Binds every textured surface that has no material yet: "Unbound
    // cross-game sprite" for an image not in the map, surfaces before it
    // staying bound.
    Status retain(std::span<render_effects::Surface> surfaces, renderer::materials::Materials& materials);

    const Map& bindings() const { return bindings_; }

private:
    Map bindings_;
};

// The image the second game's drawing samples by console coordinates:
// `stage`'s, with the sprite tables' texels (`sprites`, the image the
// effect, object and item archives were loaded into) in every word the
// stage leaves empty. The console holds both in its one video memory, the
// stage's textures loaded after the sprites'; the disc layer keeps two
// images, and the stage's alone lacks the HUD, shadow and particle art.
morvek_assets::texture::Vram with_sprite_texels(const morvek_assets::texture::Vram& stage,
                                                const morvek_assets::texture::Vram& sprites);

// Of each image, 1 when every texel it draws from `vram` (each word not 0)
// has the semi-transparency bit, so that a blended face showing it leaves
// the opaque pass nothing to draw; 0 for an empty image.
std::vector<uint8_t> semi_transparent(std::span<const Image> images, const morvek_assets::texture::Vram& vram);

}  // namespace morvek_pc::morvek2::native::render::sprites
