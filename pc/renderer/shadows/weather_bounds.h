// The precipitation shelter's height-bounds pyramid: per shelter layer, the
// lowest and highest world height of the sheltering surface over blocks of
// 4 × 4 shelter texels and up, so that a level receiver can be known open
// or sheltered without filtering the shelter map.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <glm/mat4x4.hpp>

#include "pc/gpu/gpu.h"
#include "pc/render_mesh/culling.h"

namespace morvek_pc::renderer::shadows::weather_bounds {

inline constexpr uint64_t kTransformSize = 32;

// The pyramid side V of a shelter side S, and its level count.
uint32_t side(uint32_t shelter_size);
uint32_t level_count(uint32_t side);

struct Level {
    gpu::BindGroup bind_group;
    gpu::TextureView target;
    uint32_t side = 1;
};

// "Conservative weather bounds": level 0 from the shelter (its depth or its
// float copy), or a level from the one below.
std::vector<gpu::ShaderSource> shader(bool level0);

// The scissor of level `level` (side `side`) over a pending rectangle.
renderer::culling::Rect level_scissor(const renderer::culling::Rect& pending, uint32_t level, uint32_t side);

class Bounds {
public:
    // `source` is the shelter's two-layer array view, or its readable copy
    // on a readable device.
    static Bounds create(const gpu::Device& device, uint32_t shelter_size, const gpu::TextureView& source);
    // Shelter layer `layer` was drawn inside `rect` (shelter texels).
    void report(uint32_t layer, const renderer::culling::Rect& rect);
    // Brings layer `layer` up to date over its pending region; `matrix` is
    // the layer's shelter matrix.
    void draw(gpu::CommandEncoder& encoder, const gpu::Queue& queue, uint32_t layer, const glm::mat4& matrix);

    const gpu::TextureView& view() const { return view_; }
    const std::vector<gpu::TextureView>& level_views() const { return level_views_; }
    const std::array<std::vector<Level>, 2>& levels() const { return levels_; }
    const std::array<std::optional<renderer::culling::Rect>, 2>& pending() const { return pending_; }
    const std::array<gpu::Buffer, 2>& transforms() const { return transforms_; }

private:
    gpu::TextureView view_;
    std::vector<gpu::TextureView> level_views_;
    std::array<gpu::Buffer, 2> transforms_;
    std::array<std::vector<Level>, 2> levels_;
    std::array<std::optional<renderer::culling::Rect>, 2> pending_;
    gpu::BindGroupLayout layout_;
    std::array<gpu::RenderPipeline, 2> pipelines_;
};

}  // namespace morvek_pc::renderer::shadows::weather_bounds
