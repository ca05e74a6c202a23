#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pc/gpu/gpu.h"

namespace {

namespace gpu = morvek_pc::gpu;
using ::testing::HasSubstr;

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
