// The post-processing chain's shared builders: its targets and full-screen
// pass pipelines.
#include "pc/renderer/post.h"

#include <gtest/gtest.h>

#include "pc/gpu/backend.h"
#include "tests/support/gpu_device.h"

namespace {

namespace gpu = morvek_pc::gpu;
namespace post = morvek_pc::renderer::post;

TEST(Post, TargetsAreSingleSampleAttachmentsThatShadersRead) {
    morvek_test::RecordingDevice r;
    const auto view = post::target(r.device, {40, 30}, gpu::TextureFormat::Rgba16Float);
    const auto& d = view.texture().descriptor();
    EXPECT_EQ(d.label, "Post-processing target");
    EXPECT_EQ(d.size.width, 40u);
    EXPECT_EQ(d.size.height, 30u);
    EXPECT_EQ(d.mip_level_count, 1u);
    EXPECT_EQ(d.sample_count, 1u);
    EXPECT_EQ(d.format, gpu::TextureFormat::Rgba16Float);
    EXPECT_EQ(d.usage, gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::TextureBinding);
}

TEST(Post, PassPipelinesDrawAFullScreenTriangleWithOrWithoutDepth) {
    morvek_test::RecordingDevice r;
    const auto layout = r.device.create_bind_group_layout({"Pass inputs", {}});
    const auto module = r.device.create_shader_module(
        {"Pass", {{"pass", "#ifdef MORVEK_VERTEX\nvoid vertex() {}\n#else\nvoid shade() {}\n#endif\n"}}});
    for (const bool depth : {false, true}) {
        const auto pipeline = post::pipeline(r.device, layout, module, "shade", gpu::TextureFormat::Rgba8Unorm, depth);
        ASSERT_TRUE(pipeline.valid());
        const auto& p = *pipeline.object();
        EXPECT_EQ(p.label, "Post-processing pass");
        EXPECT_EQ(p.layout->label, "Post-processing pass");
        ASSERT_EQ(p.layout->groups.size(), 1u);
        EXPECT_EQ(p.layout->groups[0], layout.object());
        EXPECT_EQ(p.vertex_entry, "vertex");
        EXPECT_TRUE(p.buffers.empty());
        EXPECT_EQ(p.fragment_entry, "shade");
        ASSERT_EQ(p.targets.size(), 1u);
        EXPECT_EQ(p.targets[0].format, gpu::TextureFormat::Rgba8Unorm);
        EXPECT_FALSE(p.targets[0].blend);
        EXPECT_EQ(p.targets[0].write_mask, gpu::ColorWrite::All);
        EXPECT_EQ(p.multisample.count, 1u);
        ASSERT_EQ(p.depth_stencil.has_value(), depth);
        if (depth) {
            EXPECT_EQ(p.depth_stencil->format, gpu::TextureFormat::Depth32Float);
            EXPECT_TRUE(p.depth_stencil->depth_write_enabled);
            EXPECT_EQ(p.depth_stencil->depth_compare, gpu::CompareFunction::Always);
        }
    }
}

}  // namespace
