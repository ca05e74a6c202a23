// The shadow object's first form: layout, uniform and stand-in targets.
#include "pc/renderer/shadows.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "pc/gpu/backend.h"
#include "pc/renderer/materials.h"
#include "pc/renderer/sun.h"
#include "tests/support/gpu_device.h"

namespace {

namespace gpu = morvek_pc::gpu;
namespace recording = morvek_pc::gpu::recording;
namespace renderer = morvek_pc::renderer;
using ::testing::ElementsAre;

gpu::Texture texture_words(const gpu::Device& device) {
    gpu::TextureDescriptor d;
    d.label = "Texture words";
    d.size = {1024, 512, 1};
    d.format = gpu::TextureFormat::R16Uint;
    d.usage = gpu::TextureUsage::TextureBinding | gpu::TextureUsage::CopyDst;
    return device.create_texture(d);
}

renderer::shadows::Shadows make(const gpu::Device& device, bool readable) {
    const auto materials = renderer::materials::layout(device);
    return renderer::shadows::Shadows::create(device, texture_words(device), materials, readable);
}

std::vector<uint32_t> bindings_of(const gpu::BindGroupLayout& layout) {
    std::vector<uint32_t> out;
    for (const auto& entry : layout.object()->entries) out.push_back(entry.binding);
    return out;
}

TEST(Shadows, LayoutHasTheFloatCopiesOnlyWhenReadable) {
    morvek_test::RecordingDevice full;
    morvek_test::RecordingDevice reduced(morvek_test::downlevel_report());
    const auto plain = make(full.device, false);
    const auto readable = make(reduced.device, true);
    EXPECT_EQ(plain.layout().label(), "Point lights and shadow maps");
    EXPECT_THAT(bindings_of(plain.layout()), ElementsAre(0, 1, 2, 3, 4, 7, 8, 9, 10, 11));
    EXPECT_THAT(bindings_of(readable.layout()), ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11));
    EXPECT_EQ(plain.bind_group().label(), "Lighting textures");
    EXPECT_TRUE(plain.bind_group().valid());
    EXPECT_TRUE(readable.bind_group().valid());
    EXPECT_EQ(plain.point_size(), 1u);
    EXPECT_EQ(plain.sun_size(), 1u);
    EXPECT_EQ(plain.shelter_size(), 1u);
}

TEST(Shadows, UniformStartsZeroSoLightingIsInactive) {
    morvek_test::RecordingDevice r;
    const auto shadows = make(r.device, false);
    EXPECT_EQ(shadows.uniform().label(), "Lighting uniform");
    const auto bytes = recording::contents(shadows.uniform());
    ASSERT_EQ(bytes.size(), 12480u);
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; }));
}

TEST(Shadows, StandInsFollowTheReducedClassLayerRule) {
    morvek_test::RecordingDevice reduced(morvek_test::downlevel_report());
    const auto shadows = make(reduced.device, true);
    const auto& resources = shadows.bind_group().object()->resources;
    auto layers = [&](uint32_t binding) {
        for (const auto& resource : resources)
            if (resource.binding == binding) return resource.view->texture->descriptor.size.depth_or_array_layers;
        return 0u;
    };
    EXPECT_EQ(layers(1), 2u);  // one wanted
    EXPECT_EQ(layers(4), 2u);  // two wanted
    EXPECT_EQ(layers(5), 2u);
    EXPECT_EQ(layers(9), 2u);
    const auto& sampler = resources[2].sampler->descriptor;
    EXPECT_EQ(resources[2].sampler->label, "Shadow comparison filter");
    EXPECT_EQ(sampler.compare, gpu::CompareFunction::LessEqual);
    EXPECT_EQ(sampler.mag_filter, gpu::FilterMode::Linear);
    EXPECT_EQ(sampler.mipmap_filter, gpu::FilterMode::Nearest);
    EXPECT_EQ(sampler.address_mode_u, gpu::AddressMode::ClampToEdge);
}

TEST(SunTarget, IsASquareDepthTexture) {
    morvek_test::RecordingDevice r;
    const auto view = renderer::sun::target(r.device, 64);
    const auto texture = view.texture();
    EXPECT_EQ(texture.label(), "Directional shadow");
    EXPECT_EQ(texture.format(), gpu::TextureFormat::Depth32Float);
    EXPECT_EQ(texture.size().width, 64u);
    EXPECT_EQ(texture.size().height, 64u);
    EXPECT_EQ(texture.size().depth_or_array_layers, 1u);
    EXPECT_EQ(texture.descriptor().usage, gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::TextureBinding);
}

class GlShadows : public morvek_test::GlTest {};
class DownlevelGlShadows : public morvek_test::DownlevelGlTest {};

TEST_F(GlShadows, BuildsOnMesa) { EXPECT_TRUE(make(device(), false).bind_group().valid()); }
TEST_F(DownlevelGlShadows, BuildsOnMesaReadable) { EXPECT_TRUE(make(device(), true).bind_group().valid()); }

}  // namespace
