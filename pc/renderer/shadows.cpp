#include "pc/renderer/shadows.h"

#include <vector>

#include "pc/renderer/camera.h"
#include "pc/renderer/sun.h"

namespace morvek_pc::renderer::shadows {

namespace {

constexpr uint32_t kFragment = gpu::ShaderStage::Fragment;

gpu::TextureView array_texture(const gpu::Device& device, std::string label, uint32_t side, uint32_t layers,
                               gpu::TextureFormat format, uint32_t usage) {
    gpu::TextureDescriptor d;
    d.label = std::move(label);
    d.size = {side, side, array_layers(device, layers)};
    d.format = format;
    d.usage = usage;
    return device.create_texture(d).create_view({"", gpu::TextureViewDimension::D2Array, 0, std::nullopt, 0, layers});
}

gpu::BindGroupLayout lighting_layout(const gpu::Device& device, bool readable) {
    using gpu::TextureBindingLayout;
    using gpu::TextureSampleType;
    using gpu::TextureViewDimension;
    std::vector<gpu::BindGroupLayoutEntry> entries{
        {0, gpu::ShaderStage::Vertex | kFragment, gpu::BufferBindingLayout(gpu::BufferBindingType::Uniform)},
        // Depth arrays are also read texel by texel where the device can.
        {1, kFragment, TextureBindingLayout(TextureSampleType::Depth, TextureViewDimension::D2Array, false, 2, !readable)},
        {2, kFragment, gpu::SamplerBindingLayout{gpu::SamplerBindingType::Comparison}},
        {3, kFragment, TextureBindingLayout(TextureSampleType::Depth, TextureViewDimension::D2, false, 2)},
        {4, kFragment, TextureBindingLayout(TextureSampleType::Depth, TextureViewDimension::D2Array, false, 2, !readable)},
    };
    if (readable) {
        entries.push_back({5, kFragment, TextureBindingLayout(TextureSampleType::UnfilterableFloat, TextureViewDimension::D2Array)});
        entries.push_back({6, kFragment, TextureBindingLayout(TextureSampleType::UnfilterableFloat, TextureViewDimension::D2Array)});
    }
    entries.push_back({7, kFragment, TextureBindingLayout(TextureSampleType::Uint)});
    entries.push_back({8, kFragment, TextureBindingLayout(TextureSampleType::UnfilterableFloat, TextureViewDimension::D2Array)});
    entries.push_back({9, kFragment, TextureBindingLayout(TextureSampleType::UnfilterableFloat, TextureViewDimension::D2Array)});
    entries.push_back({10, kFragment, TextureBindingLayout(TextureSampleType::Float, TextureViewDimension::D3, false, 11)});
    entries.push_back({11, kFragment, gpu::SamplerBindingLayout{gpu::SamplerBindingType::Filtering}});
    return device.create_bind_group_layout({"Point lights and shadow maps", std::move(entries)});
}

}  // namespace

Shadows Shadows::create(const gpu::Device& device, const gpu::Texture& vram, const gpu::BindGroupLayout& material_layout,
                        bool readable) {
    constexpr uint32_t kDepthUsage = gpu::TextureUsage::TextureBinding | gpu::TextureUsage::RenderAttachment;
    Shadows s;
    s.readable_ = readable;
    s.vram_ = vram;
    s.material_layout_ = material_layout;
    s.layout_ = lighting_layout(device, readable);
    s.uniform_ = device.create_buffer(
        {"Lighting uniform", kUniformSize, gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst});

    // The light grid's cell table, empty until lights arrive.
    gpu::TextureDescriptor cells;
    cells.label = "World light cells";
    cells.format = gpu::TextureFormat::Rgba32Uint;
    cells.usage = gpu::TextureUsage::TextureBinding | gpu::TextureUsage::CopyDst;
    s.cells_view_ = device.create_texture(cells).create_view();

    gpu::SamplerDescriptor compare;
    compare.label = "Shadow comparison filter";
    compare.mag_filter = gpu::FilterMode::Linear;
    compare.min_filter = gpu::FilterMode::Linear;
    compare.mipmap_filter = gpu::FilterMode::Nearest;
    compare.compare = gpu::CompareFunction::LessEqual;
    s.sampler_ = device.create_sampler(compare);

    s.sun_view_ = sun::target(device, 1);
    s.shelter_view_ = array_texture(device, "Near and stage-wide precipitation shelter", 1, 2,
                                    gpu::TextureFormat::Depth32Float, kDepthUsage);
    // The haze volume is never written at this size: its zeros mean no haze.
    gpu::TextureDescriptor haze;
    haze.label = "Rain haze volume";
    haze.dimension = gpu::TextureDimension::D3;
    haze.format = gpu::TextureFormat::Rgba16Float;
    haze.usage = gpu::TextureUsage::TextureBinding;
    s.haze_view_ = device.create_texture(haze).create_view();
    gpu::SamplerDescriptor haze_sampler;
    haze_sampler.label = "Rain haze interpolation";
    haze_sampler.mag_filter = gpu::FilterMode::Linear;
    haze_sampler.min_filter = gpu::FilterMode::Linear;
    s.haze_sampler_ = device.create_sampler(haze_sampler);

    // The maps at side 1 with one layer.
    constexpr uint32_t kReadableUsage = gpu::TextureUsage::TextureBinding | gpu::TextureUsage::RenderAttachment;
    s.readable_point_view_ =
        array_texture(device, "Readable shadow depth", 1, 1, gpu::TextureFormat::R32Float, kReadableUsage);
    s.readable_shelter_view_ =
        array_texture(device, "Readable shadow depth", 1, 2, gpu::TextureFormat::R32Float, kReadableUsage);
    s.point_view_ =
        array_texture(device, "Point shadow depth array", 1, 1, gpu::TextureFormat::Depth32Float, kDepthUsage);
    s.weather_bounds_view_ = array_texture(device, "Weather height bounds", 1, 2, gpu::TextureFormat::R32Float,
                                           gpu::TextureUsage::TextureBinding | gpu::TextureUsage::RenderAttachment);
    s.coarse_view_ = array_texture(device, "Coarse point shadow bounds", 1, 1, gpu::TextureFormat::R32Float,
                                   gpu::TextureUsage::TextureBinding);

    std::vector<gpu::BindGroupEntry> entries{
        {0, gpu::BufferBinding(s.uniform_)}, {1, s.point_view_}, {2, s.sampler_},
        {3, s.sun_view_},                    {4, s.shelter_view_},
    };
    if (readable) {
        entries.push_back({5, s.readable_point_view_});
        entries.push_back({6, s.readable_shelter_view_});
    }
    entries.push_back({7, s.cells_view_});
    entries.push_back({8, s.weather_bounds_view_});
    entries.push_back({9, s.coarse_view_});
    entries.push_back({10, s.haze_view_});
    entries.push_back({11, s.haze_sampler_});
    s.bind_group_ = device.create_bind_group({"Lighting textures", s.layout_, std::move(entries)});
    return s;
}

// Nothing is drawn into the shadow maps yet, so nothing goes stale.
void Shadows::invalidate() {}

// The first form of the shadow object draws nothing: its zero lighting
// uniform keeps dynamic lighting inactive.
void Shadows::configure(const gpu::Device&, const FrameLighting&, uint32_t, bool) {}

void Shadows::draw(gpu::CommandEncoder&, const gpu::Queue&, const FrameLighting&, const glm::mat4&,
                   std::span<const lighting::Light>, const ShadowCasters&) {}

void Shadows::draw_haze(const gpu::Device&, const gpu::Queue&, gpu::CommandEncoder&, const std::array<glm::vec4, 4>&,
                        const glm::vec4&, float) {}

}  // namespace morvek_pc::renderer::shadows
