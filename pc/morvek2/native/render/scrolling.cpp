/*
 * Connects texture scrolls to the materials they move by comparing rectangles in video memory.
 * `Scrolling::bind` does the matching once, gives matched materials a scroll record, binds the set
 * and remembers which scroll belongs to which slot. `Scrolling::update` then needs only those
 * pairs to turn current offsets into texture fractions.
 */
#include "pc/morvek2/native/render/scrolling.h"

#include <optional>

#include "pc/renderer/materials.h"
#include "pc/visuals/models/meshes.h"

namespace morvek_pc::morvek2::native::render::scrolling {

namespace {

// Scroll offsets count sixteenths of a texel.
constexpr int32_t kSubTexels = 16;
constexpr uint8_t kPlainStyle = 0;

// The rectangle of a region in video-memory words: x, y, width, height.
std::array<uint16_t, 4> words_of(const visuals::catalog::Region& region) {
    // Bits 7 and 8 of the page give the colour depth, and with it how many texels share a word:
    // four at 0, two at 1, one from 2 up. With page 0x15, u 64, v 32 and width 64, the depth is 0
    // and the shift 2, so x is 16 + 5 * 64 = 336, y is 32 + 256 = 288 and the width is 16 words.
    const uint32_t depth = (region.page >> 7) & 3u;
    const uint32_t shift = depth >= 2 ? 0 : 2 - depth;
    const uint32_t x = (uint32_t(region.u) >> shift) + (region.page & 0xFu) * 64;
    const uint32_t y = region.v + ((region.page & 0x10u) ? 256u : 0u);
    return {uint16_t(x), uint16_t(y), uint16_t(region.width >> shift), region.height};
}

// The first equal rectangle wins, so a later scroll with the same rectangle gets no material.
std::optional<size_t> matching(std::span<const TextureScroll> scrolls, const std::array<uint16_t, 4>& rectangle) {
    for (size_t i = 0; i < scrolls.size(); ++i)
        if (scrolls[i].texture == rectangle) return i;
    return std::nullopt;
}

// The integer division drops the part below a whole step, towards zero: offset 40 with size 64
// gives 2 / 64 = 0.03125, and offset -40 gives -0.03125.
float fraction(int16_t offset, uint16_t size) {
    if (size == 0) return 0.0f;
    return float(offset / kSubTexels) / float(size);
}

}  // namespace

Scrolling Scrolling::bind(visuals::models::Meshes& meshes, std::span<const TextureScroll> scrolls,
                          renderer::materials::Materials& materials) {
    // Runs parallel to the materials; an entry stays empty when the material has no region or no
    // scroll matches it.
    std::vector<std::optional<size_t>> matches(meshes.materials.size());
    for (size_t i = 0; i < meshes.materials.size(); ++i) {
        auto& material = meshes.materials[i];
        if (!material.region) continue;
        const auto& region = *material.region;
        matches[i] = matching(scrolls, words_of(region));
        if (!matches[i]) continue;
        // The material's own scroll record: it scrolls, by offsets set here.
        morvek_assets::texture::TextureScroll record;
        record.image.page = region.page;
        record.image.uv = {uint8_t(region.u), uint8_t(region.v)};
        record.image.width = region.width;
        record.image.height = region.height;
        // The record must be in place before `meshes.bind` below, which hands the material to
        // `bind_style`.
        material.scroll = record;
    }
    meshes.detach_textures();
    Scrolling out;
    size_t next = 0;
    meshes.bind([&](const visuals::models::Material& material) {
        const uint32_t slot = materials.bind_style(material, kPlainStyle);
        // Materials are recognised by call count alone, so this relies on `meshes.bind` visiting
        // them once each in the order of `meshes.materials`.
        if (next < matches.size() && matches[next]) out.pairs.emplace_back(*matches[next], slot);
        ++next;
        return slot;
    });
    out.update(scrolls, materials);
    return out;
}

void Scrolling::update(std::span<const TextureScroll> scrolls, renderer::materials::Materials& materials) const {
    for (const auto& [index, slot] : pairs) {
        // Slots count from one here: slot 3 is entry 2. Zero is tested first because subtracting
        // one from it would wrap around.
        if (slot == 0 || slot - 1 >= materials.entries().size() || index >= scrolls.size()) continue;
        const auto& scroll = scrolls[index];
        materials.set_scrolling(slot - 1,
                                {fraction(scroll.offset[0], scroll.texture[2]), fraction(scroll.offset[1], scroll.texture[3])});
    }
}

}  // namespace morvek_pc::morvek2::native::render::scrolling
