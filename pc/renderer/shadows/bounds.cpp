/*
 * Keeps a pyramid of depth bounds up to date by rerunning compute reductions over changed
 * rectangles. report() gathers one pending rectangle per layer; reduce() turns these into region
 * records for each level, uploads them together and records one dispatch per level. Level 0 reads
 * the depth array and a higher level reads the one below it, so the levels must run upward.
 * create() marks whole layers as pending, so the first reduce() needs no report.
 */
#include "pc/renderer/shadows/bounds.h"

#include <algorithm>
#include <bit>
#include <span>

#include "pc/gpu/bindings.h"
#include "pc/renderer/camera.h"
#include "pc/renderer/scene_program.h"
#include "pc/renderer/shader_text.h"

namespace morvek_pc::renderer::shadows::bounds {

namespace {

using renderer::culling::Rect;

constexpr const char* kLabel = "Shadow bounds reduction";

const std::string_view kCommon = shader_text::shadow_bounds_common();

// One workgroup per 32 × 32 tile: 4 × 4 texels per invocation, then a tree
// over the 64 partial bounds in workgroup memory.
const std::string_view kLevel0 = shader_text::shadow_bounds_level0();

const std::string_view kHigher = shader_text::shadow_bounds_higher();

// Fills the names in a shader text with the C++ constants, so the two stay in step. The search
// resumes behind the inserted value, which is thus not scanned again. Image unit (0, 2) matches
// the storage texture at binding 2 in create().
std::string replaced(std::string text) {
    const std::pair<std::string_view, std::string> names[] = {
        {"LAYERS", std::to_string(kRegions)},
        {"BASE_TILE", std::to_string(kTile) + "u"},
        {"IMAGE_UNIT", std::to_string(gpu::bindings::image_unit(0, 2))},
    };
    for (const auto& [name, value] : names)
        for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size()))
            text.replace(at, name.size(), value);
    return scene_program::bind(text);
}

// Divides by 2^shift, rounding up: ceil_shift(100, 5) is (100 + 31) >> 5 = 4. The 64-bit sum keeps
// values near the top of uint32_t from wrapping.
uint32_t ceil_shift(uint32_t value, uint32_t shift) {
    return uint32_t((uint64_t(value) + (uint64_t(1) << shift) - 1) >> shift);
}

}  // namespace

// A partial tile at the edge counts as a whole one: 1000 texels give 32 tiles. A point size of 0
// still gives 1.
uint32_t tiles(uint32_t point_size) { return std::max((point_size + kTile - 1) / kTile, 1u); }

// Halving down to a side of 1: 32 tiles give 6 levels, 3 tiles give 2 (sides 3 and 1).
uint32_t level_count(uint32_t tiles) { return uint32_t(std::bit_width(std::max(tiles, 1u))); }

std::string level0_shader() { return replaced(std::string(kCommon) + std::string(kLevel0)); }

std::string higher_shader() { return replaced(std::string(kCommon) + std::string(kHigher)); }

Bounds Bounds::create(const gpu::Device& device, uint32_t point_size, uint32_t layers,
                      const gpu::TextureView& depth) {
    constexpr uint32_t kCompute = gpu::ShaderStage::Compute;
    Bounds b;
    b.tiles_ = bounds::tiles(point_size);
    const uint32_t m = level_count(b.tiles_);
    gpu::TextureDescriptor d;
    d.label = "Coarse point shadow bounds";
    d.size = {b.tiles_, b.tiles_, array_layers(device, layers)};
    d.mip_level_count = m;
    d.format = gpu::TextureFormat::Rg32Float;
    d.usage = gpu::TextureUsage::StorageBinding | gpu::TextureUsage::TextureBinding;
    const auto texture = device.create_texture(d);
    const uint32_t allocated = d.size.depth_or_array_layers;
    b.view_ = texture.create_view({"", gpu::TextureViewDimension::D2Array, 0, m, 0, allocated});
    // Single-mip views let one level be bound for writing while the level below, in the same
    // texture, is bound for reading.
    for (uint32_t j = 0; j < m; ++j)
        b.level_views_.push_back(texture.create_view({"", gpu::TextureViewDimension::D2Array, j, 1, 0, allocated}));
    b.regions_buffer_ = device.create_buffer(
        {"Changed shadow regions", m * kLevelRegionsSize, gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst});
    // 2.–3.
    for (size_t k = 0; k < 2; ++k) {
        const auto sample = k == 0 ? gpu::TextureSampleType::Depth : gpu::TextureSampleType::UnfilterableFloat;
        gpu::StorageTextureBindingLayout storage;
        storage.access = gpu::StorageTextureAccess::WriteOnly;
        storage.format = gpu::TextureFormat::Rg32Float;
        storage.view_dimension = gpu::TextureViewDimension::D2Array;
        auto layout = device.create_bind_group_layout(
            {kLabel,
             {{0, kCompute, gpu::BufferBindingLayout(gpu::BufferBindingType::Uniform)},
              {1, kCompute, gpu::TextureBindingLayout(sample, gpu::TextureViewDimension::D2Array)},
              {2, kCompute, storage}}});
        const auto module =
            device.create_shader_module({kLabel, {{kLabel, k == 0 ? level0_shader() : higher_shader()}}});
        auto pipeline =
            device.create_compute_pipeline({kLabel, device.create_pipeline_layout({kLabel, {layout}}), module, "main"});
        b.reductions_[k] = {std::move(layout), std::move(pipeline)};
    }
    for (uint32_t j = 0; j < m; ++j) {
        Level level;
        level.side = b.tiles_ >> j;
        // A level sees just its own 48 × 32 = 1536 bytes of the region buffer, starting at j ×
        // 1536, the order in which reduce() fills regions_.
        level.bind_group = device.create_bind_group(
            {"Shadow bounds level",
             b.reductions_[j == 0 ? 0 : 1].first,
             {{0, gpu::BufferBinding(b.regions_buffer_, j * kLevelRegionsSize, kLevelRegionsSize)},
              {1, j == 0 ? depth : b.level_views_[j - 1]},
              {2, b.level_views_[j]}}});
        b.levels_.push_back(std::move(level));
    }
    b.pending_.assign(layers, Rect{0, 0, point_size, point_size});
    b.regions_.assign(size_t(m) * kRegions, Region{});
    return b;
}

// Reports between two reductions merge into one rectangle per layer; a layer out of range is
// ignored.
void Bounds::report(uint32_t layer, const Rect& rect) {
    if (layer >= pending_.size()) return;
    auto& entry = pending_[layer];
    if (entry)
        entry->union_with(rect);
    else
        entry = rect;
}

void Bounds::reduce(gpu::CommandEncoder& encoder, const gpu::Queue& queue) {
    dirty_.clear();
    for (uint32_t f = 0; f < pending_.size(); ++f)
        if (pending_[f]) dirty_.emplace_back(f, *pending_[f]);
    if (dirty_.empty()) return;
    for (uint32_t j = 0; j < levels_.size(); ++j) {
        const uint32_t side = tiles_ >> j;
        // A texel of level j spans 32 << j shadow texels, hence 5 + j. Starts round down and ends
        // round up to take in partly touched texels: x from 40 to 100 becomes 1 to 4 at level 0
        // and 0 to 2 at level 1.
        const uint32_t shift = 5 + j;
        uint32_t wide = 0, high = 0;
        for (size_t k = 0; k < dirty_.size() && k < kRegions; ++k) {
            const auto& [f, r] = dirty_[k];
            Region& region = regions_[j * kRegions + k];
            region.area = {r.x0 >> shift, r.y0 >> shift, std::min(side, ceil_shift(r.x1, shift)),
                           std::min(side, ceil_shift(r.y1, shift))};
            region.face = f;
            // One dispatch serves all regions of the level, so it takes the largest width and
            // height: 3 × 1 and 1 × 2 give 3 × 2. The comparison keeps an empty area from wrapping
            // the unsigned subtraction.
            wide = std::max(wide, region.area[2] > region.area[0] ? region.area[2] - region.area[0] : 0u);
            high = std::max(high, region.area[3] > region.area[1] ? region.area[3] - region.area[1] : 0u);
        }
        // Above level 0 the count is one workgroup per 8 × 8 texels, rounded up: a width of 9
        // takes 2.
        levels_[j].dispatch = j == 0 ? std::array{wide, high} : std::array{(wide + 7) / 8, (high + 7) / 8};
    }
    // The whole array is uploaded, with older records behind this frame's; the third dispatch size
    // is the region count and leaves those out.
    queue.write_buffer(regions_buffer_, 0,
                       std::span(reinterpret_cast<const uint8_t*>(regions_.data()), regions_.size() * kRegionSize));
    const auto count = uint32_t(std::min<size_t>(dirty_.size(), kRegions));
    auto pass = encoder.begin_compute_pass("Coarse shadow depth reduction");
    for (uint32_t j = 0; j < levels_.size(); ++j) {
        pass.set_pipeline(reductions_[j == 0 ? 0 : 1].second);
        pass.set_bind_group(0, levels_[j].bind_group);
        pass.dispatch_workgroups(levels_[j].dispatch[0], levels_[j].dispatch[1], count);
    }
    pass.end();
    for (auto& entry : pending_) entry.reset();
}

}  // namespace morvek_pc::renderer::shadows::bounds
