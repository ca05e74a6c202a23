// The GPU storage of every prepared material image: square pages of side S,
// held as layers of two 2-D array textures (colour layers and per-texel
// coverage classes), plus the material table. Every mip level is its own
// tile, shelf-packed with a one-texel border so that bilinear sampling never
// reads a neighbour.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "assets/result.h"
#include "pc/gpu/gpu.h"
#include "pc/renderer/materials/data.h"

namespace morvek_pc::renderer::materials::atlas {

using morvek_assets::Result;

inline constexpr const char* kTextureSizeError = "Decoded material exceeds the GPU texture size limit";
inline constexpr const char* kBudgetError = "Decoded materials exceed the GPU atlas budget";

// A tile's rectangle as the record stores it: (page × S + x, y, width,
// height), x and y its first texel inside the page.
using Rect = std::array<float, 4>;

struct Tile {
    uint32_t material = 0;
    uint32_t level = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    bool operator==(const Tile&) const = default;
};

// The shelf packer's state after the last placed tile.
struct Packing {
    uint32_t x = 0;      // cursor on the current shelf
    uint32_t y = 0;      // top of the current shelf
    uint32_t shelf = 0;  // tallest padded tile on it
    uint32_t page = 0;
    bool operator==(const Packing&) const = default;

    // Places a tile, starting a new shelf or page when it does not fit; a
    // tile is never tried again on the new page (S always fits it).
    Rect place(uint32_t side, uint32_t width, uint32_t height);
};

// Pages the device allows with `layers` layers per page.
uint32_t page_limit(const gpu::Device& device, uint32_t layers);

// The page side for these tiles: a power of two of at least 64, at most 2048
// unless one tile needs more; the size error above the device's limit.
Result<uint32_t> choose_side(const gpu::Device& device, std::span<const Tile> tiles);

// Stable by height, tallest first.
void order(std::vector<Tile>& tiles);

struct Layout {
    uint32_t side = 0;
    Packing packing;
    std::vector<Rect> rects;  // in the order of the tiles given
};

// A fresh layout of every tile (ordered here): the side, the packing state
// and each tile's rectangle; the budget error when the pages exceed the
// device's limit.
Result<Layout> lay_out(const gpu::Device& device, uint32_t layers, std::vector<Tile> tiles);

class Atlas {
public:
    // Textures for the pages in use plus a spare (one page for the initial
    // atlas of side 1), and the table of the records.
    static Atlas create(const gpu::Device& device, const gpu::Queue& queue, uint32_t side, uint32_t layers,
                        std::vector<data::Material> records, Packing packing);

    // Makes room for the pages the packing uses and for every record: pages
    // double (copying the old ones on the GPU), the table is made again when
    // short. True when textures or table were replaced.
    Result<bool> reserve(const gpu::Device& device, const gpu::Queue& queue, uint32_t layers);

    // The bind group "Decoded material bindings" for the "Decoded materials"
    // layout.
    gpu::BindGroup bindings(const gpu::Device& device, const gpu::BindGroupLayout& layout) const;

    uint32_t side() const { return side_; }
    uint32_t layers() const { return layers_; }
    uint32_t pages() const { return colour_.size().depth_or_array_layers / layers_; }
    Packing& packing() { return packing_; }
    const Packing& packing() const { return packing_; }
    std::vector<data::Material>& records() { return records_; }
    const std::vector<data::Material>& records() const { return records_; }
    const data::Data& table() const { return table_; }
    const gpu::Texture& colour() const { return colour_; }
    const gpu::Texture& coverage() const { return coverage_; }

private:
    void make_textures(const gpu::Device& device, uint32_t pages);

    gpu::Texture colour_;
    gpu::Texture coverage_;
    data::Data table_;
    std::vector<data::Material> records_;
    Packing packing_;
    uint32_t side_ = 1;
    uint32_t layers_ = 2;
};

}  // namespace morvek_pc::renderer::materials::atlas
