// Coarse point-shadow bounds: per point-shadow layer, a pyramid of the
// smallest and largest depth over square tiles, so that soft shadows can
// settle whole runs of filter taps at once. Redrawn faces report what they
// changed; one compute pass a frame reduces only those rectangles.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pc/gpu/gpu.h"
#include "pc/render_mesh/culling.h"

namespace morvek_pc::renderer::shadows::bounds {

inline constexpr uint32_t kTile = 32;          // shadow texels of a level-0 tile side
inline constexpr uint32_t kRegions = 48;       // one per point-shadow layer at most
inline constexpr uint64_t kRegionSize = 32;    // bytes of one region record
inline constexpr uint64_t kLevelRegionsSize = kRegions * kRegionSize;

// The tile side T of a point side P, and the pyramid's level count.
uint32_t tiles(uint32_t point_size);
uint32_t level_count(uint32_t tiles);

// One reduced rectangle of a level: tiles (x0, y0, x1, y1), ends exclusive,
// of layer `face`.
struct Region {
    std::array<uint32_t, 4> area{};
    uint32_t face = 0;
    std::array<uint32_t, 3> padding{};
};
static_assert(sizeof(Region) == kRegionSize);

struct Level {
    gpu::BindGroup bind_group;
    std::array<uint32_t, 2> dispatch{};
    uint32_t side = 1;
};

// The compute texts of level 0 (from the depth array) and of the levels
// above (from the level below).
std::string level0_shader();
std::string higher_shader();

class Bounds {
public:
    // `depth` is the point depth array of side `point_size` and `layers`
    // layers.
    static Bounds create(const gpu::Device& device, uint32_t point_size, uint32_t layers,
                         const gpu::TextureView& depth);
    // Layer `layer` changed inside `rect` (shadow texels, ends exclusive).
    void report(uint32_t layer, const renderer::culling::Rect& rect);
    // Reduces everything pending: one upload and one compute pass, nothing
    // when nothing is pending.
    void reduce(gpu::CommandEncoder& encoder, const gpu::Queue& queue);

    const gpu::TextureView& view() const { return view_; }
    const std::vector<gpu::TextureView>& level_views() const { return level_views_; }
    const gpu::Buffer& regions_buffer() const { return regions_buffer_; }
    const std::vector<Level>& levels() const { return levels_; }
    const std::vector<Region>& regions() const { return regions_; }
    const std::vector<std::optional<renderer::culling::Rect>>& pending() const { return pending_; }
    const std::vector<std::pair<uint32_t, renderer::culling::Rect>>& dirty() const { return dirty_; }
    uint32_t tiles() const { return tiles_; }

private:
    gpu::TextureView view_;
    std::vector<gpu::TextureView> level_views_;
    gpu::Buffer regions_buffer_;
    std::vector<Level> levels_;
    std::array<std::pair<gpu::BindGroupLayout, gpu::ComputePipeline>, 2> reductions_;
    std::vector<Region> regions_;  // levels × kRegions
    std::vector<std::optional<renderer::culling::Rect>> pending_;
    std::vector<std::pair<uint32_t, renderer::culling::Rect>> dirty_;
    uint32_t tiles_ = 1;
};

}  // namespace morvek_pc::renderer::shadows::bounds
