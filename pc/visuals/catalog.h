// The stable names of the game's pictures. A face names a texture page, a
// palette and texture coordinates, never a picture; a region turns those
// into the rectangle of the uploaded image that holds them, and the texture
// identity hashes that rectangle as authored, before scrolling, so artwork
// made once keeps matching wherever the game loaded the picture. Every
// step feeding the identity is fixed bit for bit.
//
// The listing names every model part of a loaded mission by its model
// identity ("stages/ST03/map/0", "actors/0094/0", "weapons/0003",
// "common/26"), the key of artwork-pack models, patches and rules.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "assets/model/model.h"
#include "assets/texture/vram.h"

namespace morvek_assets::stage {
struct MissionAssets;
}

namespace morvek_pc::visuals::catalog {

using morvek_assets::texture::Vram;

// Ordered field by field, as unsigned 16-bit numbers.
struct Region {
    uint16_t page = 0;     // texture-page word AND 0x19F
    uint16_t palette = 0;  // 0 for 15-bit pages
    uint16_t u = 0;        // inside the page
    uint16_t v = 0;
    uint16_t width = 0;
    uint16_t height = 0;

    auto operator<=>(const Region&) const = default;

    // The smallest uploaded image (the later one among equals) of the same
    // depth and, below 15 bits, palette that covers the inclusive bounds
    // [u_min, v_min, u_max, v_max]; the bounds themselves when none does.
    static Region find(const Vram& vram, uint16_t page, uint16_t palette, std::array<uint16_t, 4> bounds);
    // The region of an uploaded picture's own rectangle; a zero width or
    // height adds nothing to its corner.
    static Region sprite(const Vram& vram, const morvek_assets::texture::Image& image);

    // RGBA8 of the rectangle, current or authored texels; no bytes for an
    // empty rectangle or one whose end passes 65535.
    std::vector<uint8_t> read_pixels(const Vram& vram, bool authored) const;
    std::vector<uint8_t> pixels(const Vram& vram) const { return read_pixels(vram, false); }
    // The offset of the scrolling image with exactly this rectangle.
    std::optional<std::array<uint16_t, 2>> scroll_offset(const Vram& vram) const;
    // Authored and rotated back by the scroll offset: what identities hash.
    std::vector<uint8_t> original_pixels(const Vram& vram) const;
};

// 32 lower-case hexadecimal digits: the first half of SHA-256 over the
// width and height (16-bit little-endian) and the bytes as given.
std::string image_id(std::array<uint16_t, 2> size, std::span<const uint8_t> pixels);
// Whether a text has the form of an image identity as a user may type it:
// 32 hexadecimal digits, either case.
bool image_id_text(std::string_view text);

// The region of a textured face: its page and palette, bounded by its
// corners' texture coordinates; none for an untextured face.
std::optional<Region> face_region(const Vram& vram, const morvek_assets::model::Face& face);

// Kind codes of a model source. Codes below kActor are stage geometry.
inline constexpr uint8_t kMapPart = 0;
inline constexpr uint8_t kObject = 1;
inline constexpr uint8_t kActor = 2;
inline constexpr uint8_t kGrapple = 3;  // common model 26
inline constexpr uint8_t kOther = 4;    // weapons and the other common models
inline constexpr uint32_t kGrappleModel = 26;

// One model part of a mission, borrowed from its assets for as long as they
// live.
struct ModelSource {
    std::optional<size_t> player_part;  // parts 0 to 14 of actor models 0 and 1
    std::string key;                    // the model identity
    std::string label;                  // shown to users
    std::span<const morvek_assets::model::Geometry> geometry;
    uint8_t kind = kMapPart;
};

using Regions = std::map<Region, std::string>;  // region → texture identity

// The stage's map parts, then its objects.
std::vector<ModelSource> world_models(const morvek_assets::stage::MissionAssets& assets);
// Every model of a main-game mission: the world (unless the assets carry
// their own stage image, against which callers list it themselves), the
// actor parts, the weapons and the common models, each leaving out what
// the second game supplied.
std::vector<ModelSource> models(const morvek_assets::stage::MissionAssets& assets);
// Every textured face region of the sources, each decoded and hashed once;
// faces are walked as the console draws them, up to the first lit one.
Regions model_regions(const Vram& vram, std::span<const ModelSource> sources);
// model_regions of the mission's image over its models.
Regions regions(const morvek_assets::stage::MissionAssets& assets);

}  // namespace morvek_pc::visuals::catalog
