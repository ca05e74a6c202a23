#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pc/gpu/gpu.h"

namespace {

namespace gpu = morvek_pc::gpu;
using ::testing::HasSubstr;

TEST(Formats, NamesSizesAndKinds) {
    const struct {
        gpu::TextureFormat format;
        const char* name;
        uint32_t bytes;
        bool depth;
        bool integer;
    } rows[] = {
        {gpu::TextureFormat::R8Unorm, "r8unorm", 1, false, false},
        {gpu::TextureFormat::R16Uint, "r16uint", 2, false, true},
        {gpu::TextureFormat::R16Float, "r16float", 2, false, false},
        {gpu::TextureFormat::R32Float, "r32float", 4, false, false},
        {gpu::TextureFormat::R32Uint, "r32uint", 4, false, true},
        {gpu::TextureFormat::Rgba8Unorm, "rgba8unorm", 4, false, false},
        {gpu::TextureFormat::Rgba8UnormSrgb, "rgba8unorm-srgb", 4, false, false},
        {gpu::TextureFormat::Rgba16Float, "rgba16float", 8, false, false},
        {gpu::TextureFormat::Rgba32Uint, "rgba32uint", 16, false, true},
        {gpu::TextureFormat::Depth32Float, "depth32float", 4, true, false},
        {gpu::TextureFormat::Rg16Float, "rg16float", 4, false, false},
        {gpu::TextureFormat::Rg32Float, "rg32float", 8, false, false},
        {gpu::TextureFormat::Bgra8Unorm, "bgra8unorm", 4, false, false},
        {gpu::TextureFormat::Bgra8UnormSrgb, "bgra8unorm-srgb", 4, false, false},
    };
    ASSERT_EQ(std::size(rows), gpu::kTextureFormatCount);
    for (const auto& row : rows) {
        EXPECT_EQ(gpu::format_name(row.format), row.name);
        EXPECT_EQ(gpu::texel_bytes(row.format), row.bytes) << row.name;
        EXPECT_EQ(gpu::is_depth(row.format), row.depth) << row.name;
        EXPECT_EQ(gpu::is_integer(row.format), row.integer) << row.name;
    }
}

TEST(Limits, TheReducedOpenGlSet) {
    gpu::Limits adapter;
    adapter.max_texture_dimension_1d = 16384;
    adapter.max_texture_dimension_2d = 16384;
    adapter.max_texture_dimension_3d = 2048;
    adapter.max_color_attachments = 8;
    const auto reduced = gpu::Limits::gl_reduced(adapter);
    gpu::Limits expected;
    expected.max_texture_dimension_1d = 16384;
    expected.max_texture_dimension_2d = 16384;
    expected.max_dynamic_storage_buffers_per_pipeline_layout = 0;
    expected.max_storage_buffers_per_shader_stage = 0;
    expected.max_storage_textures_per_shader_stage = 0;
    expected.max_uniform_buffers_per_shader_stage = 11;
    expected.max_uniform_buffer_binding_size = 16384;
    expected.max_storage_buffer_binding_size = 0;
    expected.max_vertex_buffer_array_stride = 255;
    expected.max_inter_stage_shader_components = 31;
    expected.max_color_attachments = 4;
    expected.max_compute_workgroup_storage_size = 0;
    expected.max_compute_invocations_per_workgroup = 0;
    expected.max_compute_workgroup_size_x = 0;
    expected.max_compute_workgroup_size_y = 0;
    expected.max_compute_workgroup_size_z = 0;
    expected.max_compute_workgroups_per_dimension = 0;
    EXPECT_EQ(reduced, expected);
}

TEST(Limits, ShortfallNamesTheFirstUnmetLimit) {
    const gpu::Limits defaults;
    EXPECT_EQ(defaults.shortfall(defaults), std::nullopt);
    gpu::Limits offered = defaults;
    offered.max_color_attachments = 4;
    offered.max_compute_invocations_per_workgroup = 128;
    EXPECT_THAT(offered.shortfall(defaults).value_or(""), HasSubstr("max_color_attachments: 8 requested, 4 offered"));
    // Alignments are met by anything at least as coarse.
    offered = defaults;
    offered.min_uniform_buffer_offset_alignment = 512;
    EXPECT_THAT(offered.shortfall(defaults).value_or(""), HasSubstr("min_uniform_buffer_offset_alignment"));
    offered.min_uniform_buffer_offset_alignment = 16;
    EXPECT_EQ(offered.shortfall(defaults), std::nullopt);
    // A request below what is offered is met.
    gpu::Limits modest = defaults;
    modest.max_buffer_size = 1024;
    EXPECT_EQ(defaults.shortfall(modest), std::nullopt);
}

}  // namespace
