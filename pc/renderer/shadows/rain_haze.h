// The rain haze volume: per screen cell and logarithmic depth slice, how
// much haze lies between the eye and that point, counting only air open to
// the rain in the precipitation shelter. Recomputed whole in every frame
// that asks for haze; the scene fogs each surface with one lookup.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "pc/gpu/gpu.h"

namespace morvek_pc::renderer::shadows::rain_haze {

inline constexpr uint64_t kUniformSize = 240;
inline constexpr std::array<uint32_t, 3> kSize{128, 72, 64};

// The compute text "Rain haze volume".
std::string shader();

class Volume {
public:
    // A readable device gets a 1 × 1 × 1 volume that is never written.
    static Volume create(const gpu::Device& device, bool readable);
    // One compute pass over the volume; nothing without a pipeline. The bind
    // group is remade only for another shelter.
    void draw(const gpu::Device& device, const gpu::Queue& queue, gpu::CommandEncoder& encoder,
              const gpu::TextureView& shelter, const gpu::Sampler& comparison,
              std::span<const uint8_t, kUniformSize> uniform);

    // One dispatch through the pipeline over objects of the frame's kinds
    // (the shelter array given, the comparison filter, a volume of this
    // one's size), none of them a frame's own, recorded into the encoder
    // it is given: a driver that makes a compute program's code on its
    // first dispatch makes it then. Empty without a pipeline.
    std::function<void(gpu::CommandEncoder&)> warm_dispatch(const gpu::Device& device, const gpu::TextureView& shelter,
                                                            const gpu::Sampler& comparison) const;

    const gpu::TextureView& view() const { return view_; }
    const gpu::Sampler& sampler() const { return sampler_; }
    const gpu::Buffer& uniform() const { return uniform_; }
    bool computes() const { return pipeline_.has_value(); }
    const std::optional<gpu::BindGroup>& bind_group() const { return bind_group_; }
    const std::array<uint32_t, 3>& size() const { return size_; }

private:
    gpu::TextureView view_;
    gpu::Sampler sampler_;
    gpu::Buffer uniform_;
    gpu::BindGroupLayout layout_;
    std::optional<gpu::ComputePipeline> pipeline_;
    std::optional<gpu::TextureView> shelter_;
    std::optional<gpu::BindGroup> bind_group_;
    std::array<uint32_t, 3> size_{1, 1, 1};
};

}  // namespace morvek_pc::renderer::shadows::rain_haze
