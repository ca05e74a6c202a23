/*
 * Packs tile rectangles into square pages and owns the array textures and record table behind
 * them. A fresh layout sorts the tiles, picks a side and runs each tile through one packer, whose
 * final state tells create how many pages to allocate. Tiles placed later through the atlas's own
 * packing may open a page the textures lack, so reserve has to run before their texels are
 * written. When reserve returns true, earlier bind groups still refer to the replaced resources
 * and must be made again.
 */
#include "pc/renderer/materials/atlas.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "pc/renderer/camera.h"

namespace morvek_pc::renderer::materials::atlas {

using morvek_assets::fail;

namespace {

// ceil(√value) for any 64-bit value, digit by digit in integers: the x87
// unit's state is not this code's to rely on.
uint64_t ceil_sqrt(uint64_t value) {
    uint64_t rest = value;
    uint64_t root = 0;
    for (uint64_t bit = uint64_t(1) << 62; bit != 0; bit >>= 2) {
        if (rest >= root + bit) {
            rest -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
    }
    // The loop leaves the floor of the root, so anything but a perfect square rounds up: 10 leaves
    // root 3, 9 is not 10, and the result is 4.
    return root * root == value ? root : root + 1;
}

}  // namespace

Rect Packing::place(uint32_t side, uint32_t width, uint32_t height) {
    // The 2 is one border texel on each side. Sums are 64-bit so that a huge width cannot wrap and
    // seem to fit.
    if (uint64_t(x) + width + 2 > side) {
        y += shelf;
        shelf = 0;
        x = 0;
    }
    if (uint64_t(y) + height + 2 > side) {
        page += 1;
        y = 0;
        shelf = 0;
        x = 0;
    }
    // The page is folded into x. With side 64 and 30×30 tiles, the first four land at (1, 1), (33,
    // 1), (1, 33) and (33, 33); the fifth opens page 1 and gets x = 64 + 1 = 65, y = 1.
    const Rect rect{float(uint64_t(x) + uint64_t(page) * side + 1), float(y + 1), float(width), float(height)};
    x += width + 2;
    shelf = std::max(shelf, height + 2);
    return rect;
}

uint32_t page_limit(const gpu::Device& device, uint32_t layers) {
    const uint32_t most = device.limits().max_texture_array_layers;
    const uint32_t pages = most / layers;
    // Returning early on zero pages also keeps the subtraction below from wrapping. layers must
    // not be 0.
    if (data::storage_form(device) || pages == 0) return pages;
    return array_layers(device, pages * layers) > most ? pages - 1 : pages;
}

Result<uint32_t> choose_side(const gpu::Device& device, std::span<const Tile> tiles) {
    uint64_t largest = 0;
    uint64_t area = 0;
    for (const auto& tile : tiles) {
        const uint64_t w = uint64_t(tile.width) + 2;
        const uint64_t h = uint64_t(tile.height) + 2;
        largest = std::max({largest, w, h});
        // Two padded 32-bit sides can multiply past 64 bits, so the product is taken in 128 and
        // the sum saturates instead of wrapping to a small area.
        const auto padded = static_cast<unsigned __int128>(w) * h;
        const uint64_t room = std::numeric_limits<uint64_t>::max() - area;
        area = padded > room ? std::numeric_limits<uint64_t>::max() : area + uint64_t(padded);
    }
    const uint64_t m = largest < 2 ? 1 : std::bit_ceil(largest);
    const uint64_t t = std::min<uint64_t>(ceil_sqrt(area), 0xFFFFFFFFu);
    // Four 62×30 tiles pad to 64×32 each, 8192 texels in all; the root rounds up to 91 and the
    // side becomes 128. No tiles at all give 64.
    const uint64_t a = t < 2 ? 64 : std::clamp<uint64_t>(std::bit_ceil(t), 64, 2048);
    const uint64_t side = std::max(m, a);
    if (side > device.limits().max_texture_dimension_2d) return fail(kTextureSizeError);
    return uint32_t(side);
}

void order(std::vector<Tile>& tiles) {
    std::stable_sort(tiles.begin(), tiles.end(), [](const Tile& a, const Tile& b) { return a.height > b.height; });
}

Result<Layout> lay_out(const gpu::Device& device, uint32_t layers, std::vector<Tile> tiles) {
    // Sorting touches only this by-value copy, so rects follow the sorted order. A caller pairing
    // them with its own list must pass that list through order first; the sort is stable, so
    // repeating it changes nothing.
    order(tiles);
    auto side = choose_side(device, tiles);
    if (!side) return std::move(side).take_error();
    Layout layout;
    layout.side = *side;
    layout.rects.reserve(tiles.size());
    for (const auto& tile : tiles) layout.rects.push_back(layout.packing.place(layout.side, tile.width, tile.height));
    // The side comes from total area alone, and shelves waste space, so the page count is known
    // only after placing.
    if (page_limit(device, layers) < uint64_t(layout.packing.page) + 1) return fail(kBudgetError);
    return layout;
}

void Atlas::make_textures(const gpu::Device& device, uint32_t pages) {
    gpu::TextureDescriptor d;
    d.label = "Isolated opaque and semi-transparent mip chains";
    d.size = {side_, side_, array_layers(device, pages * layers_)};
    d.format = gpu::TextureFormat::Rgba8Unorm;
    d.usage = gpu::TextureUsage::CopySrc | gpu::TextureUsage::CopyDst | gpu::TextureUsage::TextureBinding;
    colour_ = device.create_texture(d);
    d.label = "Shadow opacity classes";
    d.size.depth_or_array_layers = array_layers(device, pages);
    d.format = gpu::TextureFormat::R8Unorm;
    coverage_ = device.create_texture(d);
}

Atlas Atlas::create(const gpu::Device& device, const gpu::Queue& queue, uint32_t side, uint32_t layers,
                    std::vector<data::Material> records, Packing packing) {
    Atlas atlas;
    atlas.side_ = side;
    atlas.layers_ = layers;
    atlas.packing_ = packing;
    const uint32_t wanted = packing.page + 1 + (side >= 2 ? 1 : 0);
    atlas.make_textures(device, std::min(page_limit(device, layers), wanted));
    // The table reads the records before the next line moves them away.
    atlas.table_ = data::Data::create(device, queue, records);
    atlas.records_ = std::move(records);
    return atlas;
}

Result<bool> Atlas::reserve(const gpu::Device& device, const gpu::Queue& queue, uint32_t layers) {
    const uint32_t needed = packing_.page + 1;
    const uint32_t limit = page_limit(device, layers);
    // Fails before anything is replaced, leaving the atlas as it was.
    if (limit < needed) return fail(kBudgetError);
    bool replaced = false;
    const uint32_t current = pages();
    if (current < needed) {
        // These handles keep the old textures reachable as copy sources once make_textures
        // overwrites the members.
        const auto old_colour = colour_;
        const auto old_coverage = coverage_;
        // From 2 pages, needing 3 allocates 4 and needing 7 allocates 7, both capped by the limit.
        // The side stays the same, so rectangles already handed out remain valid.
        make_textures(device, std::min(limit, std::max(needed, 2 * current)));
        auto encoder = device.create_command_encoder("Grow material atlas");
        encoder.copy_texture_to_texture({old_colour}, {colour_}, old_colour.size());
        encoder.copy_texture_to_texture({old_coverage}, {coverage_}, old_coverage.size());
        queue.submit(encoder.finish());
        replaced = true;
    }
    // A table with enough capacity is left untouched here, so new records still have to be written
    // to it.
    if (table_.capacity() < records_.size()) {
        table_ = data::Data::create(device, queue, records_);
        replaced = true;
    }
    return replaced;
}

gpu::BindGroup Atlas::bindings(const gpu::Device& device, const gpu::BindGroupLayout& layout) const {
    gpu::SamplerDescriptor s;
    s.label = "Material mip interpolation";
    // Linear filtering at a tile's edge reaches one texel outside it, into the border that place
    // reserves.
    s.mag_filter = gpu::FilterMode::Linear;
    s.min_filter = gpu::FilterMode::Linear;
    s.mipmap_filter = gpu::FilterMode::Nearest;
    const auto sampler = device.create_sampler(s);
    const auto colour = colour_.create_view();
    const auto coverage = coverage_.create_view({"", gpu::TextureViewDimension::D2Array});
    return device.create_bind_group({"Decoded material bindings",
                                     layout,
                                     {{0, colour}, {1, sampler}, {2, table_.resource()}, {3, coverage}}});
}

}  // namespace morvek_pc::renderer::materials::atlas
