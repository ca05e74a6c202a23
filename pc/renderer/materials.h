// The renderer's material manager. Every surface the scene may sample from
// the atlas instead of raw texture memory is an entry: a rectangle of
// texture memory (a region with its page and palette) or a model material
// with its own image. Each entry is prepared (upscaled, refined or replaced
// by the artwork pack), split into opaque and semi-transparent mip chains,
// packed into the atlas with one table record, and kept current as texture
// memory, scrolling, the pack, emissions and the settings change. A flush
// reports whether anything shadow casters sample changed.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "assets/result.h"
#include "assets/texture/vram.h"
#include "pc/gpu/gpu.h"
#include "pc/render_mesh/vertex.h"
#include "pc/renderer/materials/atlas.h"
#include "pc/settings/graphics.h"
#include "pc/visuals/catalog.h"
#include "pc/visuals/models/material.h"
#include "pc/visuals/pixels.h"
#include "pc/visuals/relief.h"

namespace morvek_pc::renderer::materials {

using morvek_assets::Result;
using morvek_assets::texture::Vram;
using visuals::catalog::Region;
using visuals::pixels::Image;

inline constexpr uint32_t kMaxMips = data::kMaxMips;
inline constexpr const char* kTableError = "Material metadata exceeds the GPU size limit";
inline constexpr const char* kMipError = "Decoded material has too many mip levels";
// Game updates per second of model texture scrolling.
inline constexpr uint32_t kScrollRate = 30;

// Binding 0 the material images, 1 their sampler, 2 the table in the
// device's form, 3 the coverage classes; all for the fragment stage.
gpu::BindGroupLayout layout(const gpu::Device& device);

using Emission = std::array<float, 4>;  // colour multiplier and threshold
using PackImages = std::map<std::string, visuals::pixels::SharedImage>;
using PackSurfaces = std::map<std::string, visuals::relief::Surface>;

// A model material's scrolling: texels per update, the update it starts
// at and the picture size it wraps at.
struct Scroll {
    std::array<int16_t, 2> step{};
    uint32_t start = 0;
    std::array<uint16_t, 2> wrap{};
    auto operator<=>(const Scroll&) const = default;

    static Scroll of(const visuals::models::Material& material);
    // The offset in [0, 1) per axis at a time in seconds; an axis that
    // wraps at 0 stays at 0.
    std::array<float, 2> offset(float time) const;
};

// What preparation reads of the manager.
struct Preparation {
    const PackImages& images;
    const PackSurfaces& surfaces;
    bool use_pack = true;
    uint16_t upscale = 1;
};

struct Entry {
    std::string identity;
    Image source;
    Image prepared;
    std::vector<visuals::pixels::Mip> mips;
    std::vector<Image> relief;
    std::array<float, 2> offset{};
    Scroll scroll;
    bool scrolling = false;  // its offset is set from outside, frame by frame
    bool is_region = false;
    Region region;
    std::optional<std::array<uint16_t, 2>> region_scroll;
    uint8_t style = 0;  // 0 plain, 1 refined
    bool casts_shadows = false;
    bool replaced = false;
    bool authored = false;
    bool wraps = false;
    bool repeats = false;
    bool dirty = true;
    uint32_t world_mode = 0;  // nonzero: mapped from world x and z
    std::array<float, 2> world_tile{};

    void prepare(const Preparation& with);
    // The record's `source`: the negated scroll of own images, else the
    // region's rectangle as the shader addresses it.
    std::array<float, 4> source_rect() const;
    // Own images, wrapping or repeating regions and world-mapped entries
    // repeat their texels past the edges.
    bool repeating() const { return !is_region || wraps || repeats || world_mode != 0; }
};

// The retail texture smoothed to a higher resolution: up to 8 times, at
// most 512 texels, by Catmull-Rom over the opaque and semi-transparent taps.
Image refine(const Image& source);

// Padded index i in [0, size + 1] to a source index: wrapped for repeating
// entries, clamped otherwise.
uint32_t border_pixel(uint32_t i, uint32_t size, bool repeating);

// Which texture-memory rows changed, and between which columns.
struct Changes {
    struct Row {
        bool changed = false;
        uint16_t first = 0;
        uint16_t last = 0;
    };
    std::array<Row, morvek_assets::texture::kVramHeight> rows{};

    static Changes between(const Vram& before, const Vram& after);
    // Whether any changed span overlaps the region's words, or for 4- and
    // 8-bit pages its palette row.
    bool affects(const Region& region) const;
};

class Materials {
public:
    static Materials create(const gpu::Device& device, const gpu::Queue& queue, const Vram& vram);

    void configure(const settings::Graphics& graphics);
    void reset(const Vram& vram);
    uint32_t bind(const visuals::models::Material& material) { return bind_style(material, 0); }
    uint32_t bind_original_hd(const visuals::models::Material& material) { return bind_style(material, 1); }
    uint32_t bind_style(const visuals::models::Material& material, uint8_t style);
    uint32_t register_variant(const Region& region, uint8_t style);
    // Entry `index` follows a scroll driven from outside: its offset, in
    // image sizes, is `offset` until set again. An index past the table is
    // ignored.
    void set_scrolling(size_t index, std::array<float, 2> offset);
    // Gives whole triangles their material indices by their first vertex.
    void annotate(std::span<render_mesh::Vertex> vertices);
    void set_emissions(std::map<Region, Emission> emissions);
    void set_external_emissions(std::map<std::string, Emission> emissions);
    // The pack's replacement images and surface settings by identity.
    void set_pack(const PackImages& images, const PackSurfaces& surfaces);
    // Follows texture-memory changes and keeps the new copy.
    void update(const Vram& vram);
    data::Material material(const Entry& entry, std::span<const atlas::Rect> rects) const;
    // Whether faces of material `index` shade as faces without one: 0, or
    // an entry read from texture memory as it is (no pack or refined image,
    // not world-mapped) with no emission and no height layer.
    bool plain(uint32_t index) const;
    // Whether faces of material `index` read a replaced image (a pack's, a
    // refined or upscaled one, or an image of its own): never 0.
    bool replaced(uint32_t index) const;
    // Uploads what changed; true when something shadow casters sample did.
    Result<bool> flush(const gpu::Device& device, const gpu::Queue& queue, float time);

    const gpu::BindGroupLayout& layout() const { return layout_; }
    const gpu::BindGroup& bind_group() const { return bind_group_; }
    const atlas::Atlas& atlas() const { return atlas_; }
    const Vram& vram() const { return vram_; }
    const std::vector<Entry>& entries() const { return entries_; }
    const std::set<Region>& watched() const { return watched_; }
    uint32_t layers_per_page() const { return layers_per_page_; }
    uint16_t upscale() const { return upscale_; }
    bool use_pack() const { return use_pack_; }
    bool relayout_needed() const { return relayout_needed_; }
    bool shadow_change_pending() const { return shadow_change_pending_; }

private:
    using IdentityKey = std::tuple<std::string, Scroll, uint8_t>;
    using AnnotateKey = std::tuple<uint32_t, uint32_t, std::array<uint16_t, 4>, bool>;

    Preparation preparation() const { return {pack_images_, pack_surfaces_, use_pack_, upscale_}; }
    void mark_all_dirty();
    void prepare_all();
    Result<bool> relayout(const gpu::Device& device, const gpu::Queue& queue);
    Result<bool> append(const gpu::Device& device, const gpu::Queue& queue);
    void write_levels(const gpu::Queue& queue, const Entry& entry, std::span<const atlas::Rect> rects) const;
    void write_coverage(const gpu::Queue& queue, const Entry& entry, const atlas::Rect& rect) const;

    Vram vram_;
    std::vector<Entry> entries_;
    atlas::Atlas atlas_;
    gpu::BindGroupLayout layout_;
    gpu::BindGroup bind_group_;
    std::map<std::pair<Region, uint8_t>, uint32_t> by_region_;
    std::map<IdentityKey, uint32_t> by_identity_;
    std::map<AnnotateKey, uint32_t> annotated_;
    std::set<Region> watched_;
    PackImages pack_images_;
    PackSurfaces pack_surfaces_;
    std::map<Region, Emission> region_emissions_;
    std::map<std::string, Emission> identity_emissions_;
    uint32_t layers_per_page_ = 2;
    uint16_t upscale_ = 1;
    bool use_pack_ = true;
    bool relayout_needed_ = false;
    bool shadow_change_pending_ = false;
};

}  // namespace morvek_pc::renderer::materials
