#include "pc/visuals/catalog.h"

#include <algorithm>

#include "assets/sha256.h"

namespace morvek_pc::visuals::catalog {

using morvek_assets::texture::rgba8;

namespace {

unsigned depth(uint16_t page) { return (page >> 7) & 3; }

}  // namespace

Region Region::find(const Vram& vram, uint16_t page, uint16_t palette, std::array<uint16_t, 4> bounds) {
    const unsigned mode = depth(page);
    const int64_t per_word = 4 >> mode;
    const int64_t px = int64_t(page & 0xF) * 64;
    const int64_t py = (page & 0x10) ? 256 : 0;
    const auto [u_min, v_min, u_max, v_max] = bounds;
    std::optional<Region> choice;
    int64_t best = 0;
    for (auto it = vram.images.rbegin(); it != vram.images.rend(); ++it) {
        const auto& image = *it;
        if (depth(image.page) != mode || (mode != 2 && image.clut != palette)) continue;
        const int64_t x0 = (int64_t(image.page & 0xF) * 64 - px) * per_word + image.uv[0];
        const int64_t x1 = std::min<int64_t>(x0 + image.width, 256);
        const int64_t y0 = ((image.page & 0x10) ? 256 : 0) + int64_t(image.uv[1]) - py;
        const int64_t y1 = std::min<int64_t>(y0 + image.height, 256);
        if (!(x0 <= u_min && u_min < x1 && u_max <= x1 && y0 <= v_min && v_min < y1 && v_max <= y1)) continue;
        Region r;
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
    r.page = page & 0x19F;
    r.palette = mode == 2 ? 0 : palette;
    return r;
}

std::vector<uint8_t> Region::read_pixels(const Vram& vram, bool authored) const {
    std::vector<uint8_t> out;
    const auto u_end = static_cast<uint16_t>(u + width);
    const auto v_end = static_cast<uint16_t>(v + height);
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
    const auto key = [](uint16_t p, unsigned u, unsigned v, unsigned w, unsigned h) {
        const unsigned s = 2 - std::min(depth(p), 2u);
        return std::array<unsigned, 4>{(p & 0xFu) * 64 + ((u & 0xFF) >> s), ((p & 0x10) ? 256u : 0u) + (v & 0xFF),
                                       w >> s, h};
    };
    const auto mine = key(page, u, v, width, height);
    for (const auto& scrolling : vram.scrolling) {
        const auto& image = scrolling.image;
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
    const uint8_t header[4] = {uint8_t(size[0]), uint8_t(size[0] >> 8), uint8_t(size[1]), uint8_t(size[1] >> 8)};
    hasher.update(std::span<const uint8_t>(header, 4));
    hasher.update(pixels);
    return morvek_assets::sha256::hex(hasher.finish()).substr(0, 32);
}

}  // namespace morvek_pc::visuals::catalog
