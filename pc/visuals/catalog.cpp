/*
 * Lists a mission's model parts under stable keys and gives each textured rectangle they use an
 * identity made from its pixels. The path runs from the assets to model sources, from their faces
 * to texture bounds, from those to a rectangle of an uploaded image, and from its authored texels
 * to a hash. Nothing is cached between calls, and the inputs are only read. The rectangle is
 * itself a map key, so a change to how it is chosen or masked changes both which faces share an
 * entry and the identities they get.
 */
#include "pc/visuals/catalog.h"

#include <algorithm>

#include "assets/format.h"
#include "assets/parse.h"
#include "assets/sha256.h"
#include "assets/stage/mission_assets.h"
#include "pc/visuals/mesh/stage.h"

namespace morvek_pc::visuals::catalog {

using morvek_assets::texture::rgba8;

namespace {

// Bits 7 and 8 of the page word: 0 packs four texels into a 16-bit word, 1 packs two and 2 holds
// one.
unsigned depth(uint16_t page) { return (page >> 7) & 3; }

}  // namespace

// Moves every candidate image into the texel coordinates of the asked page, so an image uploaded
// through a neighbouring page can still be found.
Region Region::find(const Vram& vram, uint16_t page, uint16_t palette, std::array<uint16_t, 4> bounds) {
    const unsigned mode = depth(page);
    const int64_t per_word = 4 >> mode;
    const int64_t px = int64_t(page & 0xF) * 64;
    const int64_t py = (page & 0x10) ? 256 : 0;
    const auto [u_min, v_min, u_max, v_max] = bounds;
    std::optional<Region> choice;
    int64_t best = 0;
    // Walking backwards with a strict `<` on the area is what lets the later upload win among
    // equals.
    for (auto it = vram.images->rbegin(); it != vram.images->rend(); ++it) {
        const auto& image = *it;
        if (depth(image.page) != mode || (mode != 2 && image.clut != palette)) continue;
        // Pages lie 64 words apart, so the distance is scaled to texels: at two texels a word, an
        // image at the left edge of page 1 starts at u = 128 of page 0. Ends stop at 256, the
        // width of a page's coordinates.
        const int64_t x0 = (int64_t(image.page & 0xF) * 64 - px) * per_word + image.uv[0];
        const int64_t x1 = std::min<int64_t>(x0 + image.width, 256);
        const int64_t y0 = ((image.page & 0x10) ? 256 : 0) + int64_t(image.uv[1]) - py;
        const int64_t y1 = std::min<int64_t>(y0 + image.height, 256);
        if (!(x0 <= u_min && u_min < x1 && u_max <= x1 && y0 <= v_min && v_min < y1 && v_max <= y1)) continue;
        Region r;
        // An image that begins left of or above the page keeps only its visible part: with x0 =
        // -128 and a width of 200, x1 is 72 and the region is u = 0, width 72. The area compared
        // is that of this clipped part.
        r.u = uint16_t(std::max<int64_t>(x0, 0));
        r.v = uint16_t(std::max<int64_t>(y0, 0));
        r.width = uint16_t(x1 - r.u);
        r.height = uint16_t(y1 - r.v);
        const int64_t area = int64_t(r.width) * r.height;
        if (!choice || area < best) {
            choice = r;
            best = area;
        }
    }
    Region r = choice.value_or(Region{0, 0, u_min, v_min, uint16_t(u_max - u_min + 1), uint16_t(v_max - v_min + 1)});
    // Keeps the page position (bits 0 to 4) and the depth. Faces that differ only in the other
    // bits, or in a palette that 15-bit texels do not use, then share one region.
    r.page = page & 0x19F;
    r.palette = mode == 2 ? 0 : palette;
    return r;
}

Region Region::sprite(const Vram& vram, const morvek_assets::texture::Image& image) {
    // The last texel inside the picture, since `find` takes inclusive bounds: start 32 with size
    // 16 ends at 47.
    const auto end = [](uint16_t start, uint16_t size) { return uint16_t(start + (size == 0 ? 0 : size - 1)); };
    return find(vram, image.page, image.clut,
                {image.uv[0], image.uv[1], end(image.uv[0], image.width), end(image.uv[1], image.height)});
}

std::vector<uint8_t> Region::read_pixels(const Vram& vram, bool authored) const {
    std::vector<uint8_t> out;
    const auto u_end = static_cast<uint16_t>(u + width);
    const auto v_end = static_cast<uint16_t>(v + height);
    // The ends are cut to 16 bits, so one past the range comes out below its start: u = 65530 with
    // width 10 ends at 4.
    if (width == 0 || height == 0 || u_end < u || v_end < v) return out;
    out.reserve(size_t(width) * height * 4);
    for (uint16_t y = v; y != v_end; ++y) {
        for (uint16_t x = u; x != u_end; ++x) {
            const uint16_t word = authored ? vram.authored_texel(page, palette, x, y) : vram.texel(page, palette, x, y);
            const auto rgba = rgba8(word);
            out.insert(out.end(), rgba.begin(), rgba.end());
        }
    }
    return out;
}

std::optional<std::array<uint16_t, 2>> Region::scroll_offset(const Vram& vram) const {
    // The rectangle in video memory words, whichever page it was addressed through: at two texels
    // a word, u = 128 on page 0 and u = 0 on page 1 both give x = 64.
    const auto key = [](uint16_t p, unsigned u, unsigned v, unsigned w, unsigned h) {
        const unsigned s = 2 - std::min(depth(p), 2u);
        return std::array<unsigned, 4>{(p & 0xFu) * 64 + ((u & 0xFF) >> s), ((p & 0x10) ? 256u : 0u) + (v & 0xFF),
                                       w >> s, h};
    };
    const auto mine = key(page, u, v, width, height);
    for (const auto& scrolling : vram.scrolling) {
        const auto& image = scrolling.image;
        // Sizes in words hide the depth: 64 texels at four a word and 32 at two are both 16 words
        // wide.
        if (depth(image.page) != depth(page)) continue;
        if (key(image.page, image.uv[0], image.uv[1], image.width, image.height) == mine) return scrolling.offset;
    }
    return std::nullopt;
}

std::vector<uint8_t> Region::original_pixels(const Vram& vram) const {
    auto in = read_pixels(vram, true);
    const auto offset = scroll_offset(vram);
    if (!offset || in.empty()) return in;
    std::vector<uint8_t> out(in.size());
    for (uint16_t row = 0; row < height; ++row) {
        for (uint16_t col = 0; col < width; ++col) {
            // Adding the width before subtracting keeps the sum from going below zero for offsets
            // up to the width. With width 8 and offset 3, column 0 reads column 5 and column 3
            // reads column 0.
            const auto from_col = static_cast<uint16_t>(col + width - (*offset)[0]) % width;
            const auto from_row = static_cast<uint16_t>(row + height - (*offset)[1]) % height;
            std::copy_n(in.begin() + (size_t(from_row) * width + from_col) * 4, 4,
                        out.begin() + (size_t(row) * width + col) * 4);
        }
    }
    return out;
}

std::string image_id(std::array<uint16_t, 2> size, std::span<const uint8_t> pixels) {
    morvek_assets::sha256::Hasher hasher;
    // The size is hashed too, so a 2 × 8 and a 4 × 4 picture with the same bytes get different
    // identities.
    const uint8_t header[4] = {uint8_t(size[0]), uint8_t(size[0] >> 8), uint8_t(size[1]), uint8_t(size[1] >> 8)};
    hasher.update(std::span<const uint8_t>(header, 4));
    hasher.update(pixels);
    return morvek_assets::sha256::hex(hasher.finish()).substr(0, 32);
}

bool image_id_text(std::string_view text) {
    // Digit by digit: a lone sign is no digit.
    return text.size() == 32 && std::all_of(text.begin(), text.end(), [](const char& c) {
               return morvek_assets::parse_int<uint8_t>(std::string_view(&c, 1), 16).ok();
           });
}

std::optional<Region> face_region(const Vram& vram, const morvek_assets::model::Face& face) {
    if (!face.texture) return std::nullopt;
    // Starts inside out, so the first corner sets all four bounds.
    std::array<uint16_t, 4> bounds{255, 255, 0, 0};
    for (const auto& corner : face.corners) {
        bounds[0] = std::min<uint16_t>(bounds[0], corner.uv[0]);
        bounds[1] = std::min<uint16_t>(bounds[1], corner.uv[1]);
        bounds[2] = std::max<uint16_t>(bounds[2], corner.uv[0]);
        bounds[3] = std::max<uint16_t>(bounds[3], corner.uv[1]);
    }
    return Region::find(vram, face.texture->page, face.texture->clut, bounds);
}

namespace {

// A signed model or weapon number as the four hexadecimal digits of its
// 16-bit pattern.
std::string hex16(int16_t number) { return morvek_assets::format("{:04x}", uint16_t(number)); }

}  // namespace

std::vector<ModelSource> world_models(const morvek_assets::stage::MissionAssets& assets) {
    std::vector<ModelSource> out;
    const std::string& stage = assets.stage.folder;
    const auto& map = assets.map_parts();
    const auto& objects = assets.object_parts();
    out.reserve(map.size() + objects.size());
    for (size_t n = 0; n < map.size(); ++n)
        out.push_back({std::nullopt, morvek_assets::format("stages/{}/map/{}", stage, n),
                       morvek_assets::format("Map part {}", n), map[n].geometry, kMapPart});
    for (size_t n = 0; n < objects.size(); ++n)
        out.push_back({std::nullopt, morvek_assets::format("stages/{}/objects/{}", stage, n),
                       n < assets.object_names.size() ? assets.object_names[n] : morvek_assets::format("Object {}", n),
                       objects[n].geometry, kObject});
    return out;
}

std::vector<ModelSource> models(const morvek_assets::stage::MissionAssets& assets) {
    std::vector<ModelSource> out;
    if (!assets.sandbox_vram) out = world_models(assets);
    const auto& imported = assets.imported_model_records();
    for (const auto& [number, parts] : assets.character_models()) {
        if (imported.contains(number)) continue;
        std::string name = "Actor";
        for (const auto& character : assets.characters) {
            if (character.kind == number) {
                name = character.name;
                break;
            }
        }
        // The cast turns negative numbers into large ones, so -1 counts as 65535 and not as a
        // hero.
        const bool hero = uint16_t(number) < 2;
        for (size_t n = 0; n < parts.size(); ++n)
            out.push_back({hero && n < 15 ? std::optional<size_t>(n) : std::nullopt,
                           morvek_assets::format("actors/{}/{}", hex16(number), n),
                           morvek_assets::format("{}, part {}", name, n), parts[n].geometry, kActor});
    }
    const auto& weapons = assets.weapons;
    static const morvek_assets::weapon::GeometryMap kNone;
    for (const auto& [number, geometry] : weapons.models ? *weapons.models : kNone) {
        if (weapons.imported_models && weapons.imported_models->contains(number)) continue;
        const auto name = weapons.names.find(number);
        out.push_back({std::nullopt, "weapons/" + hex16(number),
                       name != weapons.names.end() ? name->second : "Weapon " + hex16(number), geometry, kOther});
    }
    for (const auto& [number, geometry] : assets.numbered_models())
        out.push_back({std::nullopt, morvek_assets::format("common/{}", number),
                       morvek_assets::format("Common model {}", number), geometry,
                       number == kGrappleModel ? kGrapple : kOther});
    return out;
}

Regions model_regions(const Vram& vram, std::span<const ModelSource> sources) {
    Regions out;
    for (const auto& source : sources) {
        for (const auto& geometry : source.geometry) {
            for (const auto& face : render_mesh::draw_tmd_faces(geometry)) {
                const auto region = face_region(vram, face);
                // Tested before decoding, so a rectangle shared by many faces is read and hashed
                // once.
                if (!region || out.contains(*region)) continue;
                const auto pixels = region->original_pixels(vram);
                out.emplace(*region, image_id({region->width, region->height}, pixels));
            }
        }
    }
    return out;
}

Regions regions(const morvek_assets::stage::MissionAssets& assets) {
    const auto sources = models(assets);
    return model_regions(assets.vram, sources);
}

}  // namespace morvek_pc::visuals::catalog
