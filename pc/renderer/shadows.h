// Every GPU resource of dynamic lighting and shadowing, and the bind group
// through which the scene shaders read them (group 1 of every scene
// pipeline). Created at the smallest size: 1 × 1 targets and stand-ins in
// the formats the layout asks for, and a zero lighting uniform, whose
// options.w of 0 tells the scene program that lighting is inactive.
#pragma once

#include <cstdint>

#include "pc/gpu/gpu.h"

namespace morvek_pc::renderer::shadows {

inline constexpr uint64_t kUniformSize = 12480;

class Shadows {
public:
    // `readable` is true on the OpenGL class of device, whose shaders read
    // shadow depths from 32-bit float copies (bindings 5 and 6).
    static Shadows create(const gpu::Device& device, const gpu::Texture& vram,
                          const gpu::BindGroupLayout& material_layout, bool readable);

    // Marks every shadow face for redrawing.
    void invalidate();

    const gpu::BindGroupLayout& layout() const { return layout_; }
    const gpu::BindGroup& bind_group() const { return bind_group_; }
    const gpu::Buffer& uniform() const { return uniform_; }
    bool readable() const { return readable_; }
    uint32_t point_size() const { return point_size_; }
    uint32_t sun_size() const { return sun_size_; }
    uint32_t shelter_size() const { return shelter_size_; }

private:
    gpu::BindGroupLayout layout_;
    gpu::Buffer uniform_;
    gpu::Sampler sampler_;
    gpu::TextureView sun_view_;
    gpu::TextureView shelter_view_;
    gpu::TextureView cells_view_;
    gpu::TextureView haze_view_;
    gpu::Sampler haze_sampler_;
    gpu::TextureView point_view_;
    gpu::TextureView readable_point_view_;
    gpu::TextureView readable_shelter_view_;
    gpu::TextureView weather_bounds_view_;
    gpu::TextureView coarse_view_;
    gpu::BindGroup bind_group_;
    gpu::Texture vram_;
    gpu::BindGroupLayout material_layout_;
    uint32_t point_size_ = 1;
    uint32_t sun_size_ = 1;
    uint32_t shelter_size_ = 1;
    bool readable_ = false;
};

}  // namespace morvek_pc::renderer::shadows
