// Every GPU resource of dynamic lighting and shadowing, and the bind group
// through which the scene shaders read them (group 1 of every scene
// pipeline). Created at the smallest size: 1 × 1 targets and stand-ins in
// the formats the layout asks for, and a zero lighting uniform, whose
// options.w of 0 tells the scene program that lighting is inactive.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "pc/gpu/gpu.h"
#include "pc/lighting/light.h"
#include "pc/settings/graphics.h"

namespace morvek_pc::renderer {
struct Mesh;
}

namespace morvek_pc::renderer::shadows {

inline constexpr uint64_t kUniformSize = 12480;

// The frame's lighting and weather parameters, assembled by the pass order
// and handed to both `configure` and `draw`.
struct FrameLighting {
    std::optional<float> elapsed;  // seconds since the previous lit frame
    // The lighting settings in effect; `enabled` also when a day-light
    // sample lights the frame.
    settings::Lighting settings;
    // Toward the sun (negative y up), as the lighting uniform reads it;
    // `sun::matrix` takes the negation.
    std::array<float, 3> sun_direction{0, 1, 0};
    std::array<float, 3> sun_color{};
    float sun_strength = 0;
    float ambient = 0;
    float ambient_tint = 0;  // how far the ambient light is mixed towards a cool tint
    // The frame's weather sample, all five components.
    std::array<float, 4> weather{};
    uint32_t weather_code = 0;
    // Rain amount, rain haze scaled by the amount, reflections and snow
    // drift, each 0 to 1.
    std::array<float, 4> rain{};
    float fall_speed = 0;
    std::array<float, 3> precipitation{0, 1, 0};  // the direction precipitation falls, y down
    uint32_t shelter_size = 1;                    // 1: no shelter faces
    float time = 0;                               // the scene clock, seconds
    float sway = 0;                               // foliage sway strength
    float daylight = 0;                           // how strongly daylight mutes local lights
    bool snow_covers_decals = false;
};

// What casts shadows this frame: the meshes in the renderer's order, an
// optional further one offered after them, and the material bind group.
struct ShadowCasters {
    std::vector<const Mesh*> meshes;
    const Mesh* extra = nullptr;
    gpu::BindGroup materials;
};

class Shadows {
public:
    // `readable` is true on the OpenGL class of device, whose shaders read
    // shadow depths from 32-bit float copies (bindings 5 and 6).
    static Shadows create(const gpu::Device& device, const gpu::Texture& vram,
                          const gpu::BindGroupLayout& material_layout, bool readable);

    // Marks every shadow face for redrawing.
    void invalidate();
    // Sizes the targets for the frame's settings and light count.
    void configure(const gpu::Device& device, const FrameLighting& lighting, uint32_t lights, bool coarse_allowed);
    // Records the shadow-map passes and leaves the lighting bind group
    // valid for the frame.
    void draw(gpu::CommandEncoder& encoder, const gpu::Queue& queue, const FrameLighting& lighting,
              const glm::mat4& view_projection, std::span<const lighting::Light> lights,
              const ShadowCasters& casters);
    // Records the rain haze volume the scene's cached rain reads.
    void draw_haze(const gpu::Device& device, const gpu::Queue& queue, gpu::CommandEncoder& encoder,
                   const std::array<glm::vec4, 4>& rays, const glm::vec4& eye, float density);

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
