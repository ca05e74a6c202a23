// The recording backend: what it logs and what it does to the bytes it keeps.
#include "pc/gpu/recording.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/gpu_device.h"

namespace {

namespace gpu = morvek_pc::gpu;
namespace recording = morvek_pc::gpu::recording;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Leaves the other descriptor fields at their defaults. The log names textures by this label, both
// at creation and in copy commands.
gpu::Texture make_texture(const gpu::Device& device, const std::string& label, gpu::Extent3d size,
                          gpu::TextureFormat format, uint32_t usage) {
    gpu::TextureDescriptor d;
    d.label = label;
    d.size = size;
    d.format = format;
    d.usage = usage;
    return device.create_texture(d);
}

// Makes a new shader module on each call, so the creation log gains a shader module entry right
// before each render pipeline. `label` also serves as the fragment entry point. The local module
// handle is gone once this returns, and the tests go on using the pipeline without it.
gpu::RenderPipeline scene_pipeline(const gpu::Device& device, const gpu::PipelineLayout& layout,
                                   const std::string& label) {
    auto module = device.create_shader_module({"Scene materials and lighting", {{"scene", "// scene\n"}}});
    gpu::RenderPipelineDescriptor d;
    d.label = label;
    d.layout = layout;
    d.vertex = {module, "vertex", {{24, gpu::VertexStepMode::Vertex, {{gpu::VertexFormat::Float32x3, 0, 0}}}}};
    d.fragment = gpu::FragmentState{module, label, {{gpu::TextureFormat::Rgba8Unorm}}};
    d.depth_stencil = gpu::DepthStencilState{gpu::TextureFormat::Depth32Float, true, gpu::CompareFunction::Less, {}};
    return device.create_render_pipeline(d);
}

TEST(Recording, LogsEveryCreationByLabel) {
    morvek_test::RecordingDevice r;
    const auto& device = r.device;
    auto camera = device.create_buffer({"Camera", 256, gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst});
    auto words = make_texture(device, "Texture words", {1024, 512, 1}, gpu::TextureFormat::R16Uint,
                              gpu::TextureUsage::TextureBinding | gpu::TextureUsage::CopyDst);
    auto layout = device.create_bind_group_layout(
        {"Scene bindings",
         {{0, gpu::ShaderStage::Vertex | gpu::ShaderStage::Fragment, gpu::BufferBindingLayout{}},
          {1, gpu::ShaderStage::Fragment, gpu::TextureBindingLayout{gpu::TextureSampleType::Uint}}}});
    // `create_view` runs while the descriptor is being built, so the view is logged before the
    // bind group. It is given no label and shows up under that of its texture.
    auto group = device.create_bind_group(
        {"Scene textures and camera", layout, {{0, gpu::BufferBinding{camera}}, {1, words.create_view()}}});
    auto pipeline_layout = device.create_pipeline_layout({"Scene and effects", {layout}});
    scene_pipeline(device, pipeline_layout, "opaque");
    EXPECT_THAT(r.log().creations,
                ElementsAre(recording::Creation{"buffer", "Camera"}, recording::Creation{"texture", "Texture words"},
                            recording::Creation{"bind group layout", "Scene bindings"},
                            recording::Creation{"view", "Texture words"},
                            recording::Creation{"bind group", "Scene textures and camera"},
                            recording::Creation{"pipeline layout", "Scene and effects"},
                            recording::Creation{"shader module", "Scene materials and lighting"},
                            recording::Creation{"render pipeline", "opaque"}));
}

// Compares the full command list of one submission, so an extra, missing or reordered command
// fails the test. That includes the end of the pass, which no call asks for by name.
TEST(Recording, LogsEachSubmissionInOrder) {
    morvek_test::RecordingDevice r;
    const auto& device = r.device;
    auto layout = device.create_pipeline_layout({"Scene and effects", {}});
    auto opaque = scene_pipeline(device, layout, "opaque");
    auto translucent = scene_pipeline(device, layout, "translucent");
    // Room for six vertices of 24 bytes, the stride `scene_pipeline` declares: vertices 0 to 2 for
    // the first draw, 3 to 5 for the second.
    auto poses = device.create_buffer({"Mesh poses", 144, gpu::BufferUsage::Vertex});
    auto colour = make_texture(device, "Scene", {64, 64, 1}, gpu::TextureFormat::Rgba8Unorm,
                               gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc);
    auto depth = make_texture(device, "Depth", {64, 64, 1}, gpu::TextureFormat::Depth32Float,
                              gpu::TextureUsage::RenderAttachment);
    auto readback = device.create_buffer({"Readback", 64 * 256, gpu::BufferUsage::CopyDst | gpu::BufferUsage::MapRead});
    auto timing = device.create_query_set({"Frame timing", 2});
    auto resolved = device.create_buffer({"Timestamps", 256, gpu::BufferUsage::QueryResolve});

    auto encoder = device.create_command_encoder("Lit frame");
    encoder.write_timestamp(timing, 0);
    {
        // The pass ends when this object leaves the block, which is what logs "end render pass".
        // The block has to close before the copy below is recorded, since copies belong outside a
        // render pass.
        auto pass = encoder.begin_render_pass(
            {"Scene", {{colour.create_view()}}, gpu::RenderPassDepthAttachment{depth.create_view()}});
        pass.set_pipeline(opaque);
        pass.set_vertex_buffer(0, poses);
        pass.draw(3);
        pass.set_pipeline(translucent);
        pass.set_blend_constant({0.5, 0.5, 0.5, 1.0});
        // Logged with all four numbers: 3 vertices, 1 instance, first vertex 3, first instance 0.
        // Arguments left out appear as their defaults, so `draw(3)` reads `draw 3 1 0 0`.
        pass.draw(3, 1, 3);
    }
    encoder.copy_texture_to_buffer({colour}, {readback, {0, 256, 64}}, {64, 64, 1});
    encoder.write_timestamp(timing, 1);
    encoder.resolve_query_set(timing, 0, 2, resolved, 0);
    device.queue().submit(encoder.finish());

    ASSERT_EQ(r.log().submissions.size(), 1u);
    EXPECT_THAT(r.log().submissions[0],
                ElementsAre("write timestamp \"Frame timing\" 0", "begin render pass \"Scene\"",
                            "set pipeline \"opaque\"", "set vertex buffer 0 \"Mesh poses\"", "draw 3 1 0 0",
                            "set pipeline \"translucent\"", "set blend constant 0.5 0.5 0.5 1", "draw 3 1 3 0",
                            "end render pass", "copy texture \"Scene\" to buffer \"Readback\" 256 bytes per row",
                            "write timestamp \"Frame timing\" 1",
                            "resolve query set \"Frame timing\" 0 2 to buffer \"Timestamps\""));
    // The log shows only that a resolve was submitted; the bytes show that it took effect. Each
    // timestamp is 8 bytes, and only their order is checked, as no values are scripted here.
    const auto stamps = recording::contents(resolved);
    uint64_t first = 0, second = 0;
    std::memcpy(&first, stamps.data(), 8);
    std::memcpy(&second, stamps.data() + 8, 8);
    EXPECT_LT(first, second);
}

TEST(Recording, TextureRowsLandAtTheirStride) {
    morvek_test::RecordingDevice r;
    const auto& device = r.device;
    struct Case {
        uint32_t width;
        uint32_t bytes_per_row;
        bool accepted;
    };
    // A row of width 100 takes 400 bytes. A stride of 512 leaves 112 bytes of padding and is
    // accepted; 400 would hold the row but is no multiple of 256; 256 is a multiple but too short.
    // Width 64 takes exactly 256 bytes and needs no padding.
    for (const auto& c : {Case{64, 256, true}, Case{100, 512, true}, Case{100, 400, false}, Case{100, 256, false}}) {
        SCOPED_TRACE(testing::Message() << "width " << c.width << ", " << c.bytes_per_row << " bytes per row");
        constexpr uint32_t kRows = 3;
        auto texture = make_texture(device, "Atlas", {c.width, kRows, 1}, gpu::TextureFormat::Rgba8Unorm,
                                    gpu::TextureUsage::CopySrc | gpu::TextureUsage::CopyDst);
        std::vector<uint8_t> texels(size_t(c.width) * kRows * 4);
        // The values wrap at 256 and shift from row to row at width 100: row 1 starts at byte 400,
        // whose value is 2801 mod 256 = 241, against 1 at the start of row 0.
        for (size_t i = 0; i < texels.size(); ++i) texels[i] = uint8_t(i * 7 + 1);
        device.queue().write_texture({texture}, texels, {}, {c.width, kRows, 1});
        // Large enough for each stride tried, at most 512 * 3 = 1536 bytes, so a refusal comes
        // from the stride and not from the buffer's size.
        auto buffer = device.create_buffer({"Readback", 4096, gpu::BufferUsage::CopyDst});
        morvek_test::GpuErrors errors(device);
        auto encoder = device.create_command_encoder("Read atlas");
        encoder.copy_texture_to_buffer({texture}, {buffer, {0, c.bytes_per_row, kRows}}, {c.width, kRows, 1});
        device.queue().submit(encoder.finish());
        EXPECT_EQ(errors.messages().empty(), c.accepted);
        if (!c.accepted) continue;
        const auto bytes = recording::contents(buffer);
        for (uint32_t y = 0; y < kRows; ++y)
            EXPECT_EQ(0, std::memcmp(bytes.data() + size_t(y) * c.bytes_per_row,
                                     texels.data() + size_t(y) * c.width * 4, c.width * 4))
                << "row " << y;
        // At width 100 this looks at byte 400, where tight packing would have put the 241 that
        // starts row 1. Without padding the same index is the first texel of row 1, hence the
        // condition.
        if (c.bytes_per_row > c.width * 4) {
            EXPECT_EQ(bytes[c.width * 4], 0) << "the padding of row 0 stays untouched";
        }
    }
}

TEST(Recording, CopiesAndWritesActOnTheBytes) {
    morvek_test::RecordingDevice r;
    const auto& device = r.device;
    auto source = device.create_buffer({"Source", 16, gpu::BufferUsage::CopySrc | gpu::BufferUsage::CopyDst});
    auto target = device.create_buffer({"Target", 16, gpu::BufferUsage::CopyDst});
    const std::array<uint8_t, 8> bytes{1, 2, 3, 4, 5, 6, 7, 8};
    device.queue().write_buffer(source, 8, bytes);
    auto layers = make_texture(device, "Layers", {2, 2, 2}, gpu::TextureFormat::R8Unorm,
                               gpu::TextureUsage::CopySrc | gpu::TextureUsage::CopyDst);
    auto copy = make_texture(device, "Copy", {2, 2, 1}, gpu::TextureFormat::R8Unorm, gpu::TextureUsage::CopyDst);
    const std::array<uint8_t, 4> layer_one{9, 10, 11, 12};
    device.queue().write_texture({layers, 0, {0, 0, 1}}, layer_one, {}, {2, 2, 1});
    auto encoder = device.create_command_encoder("Copies");
    // Takes the 8 bytes just written and puts them at offset 4, leaving 4 zero bytes on either
    // side in the 16-byte target.
    encoder.copy_buffer_to_buffer(source, 8, target, 4, 8);
    // Column 1, row 0 of layer 1 holds 10. It goes to column 0, row 1 of a texture 2 wide, which
    // is byte 1 * 2 + 0 = 2.
    encoder.copy_texture_to_texture({layers, 0, {1, 0, 1}}, {copy, 0, {0, 1, 0}}, {1, 1, 1});
    device.queue().submit(encoder.finish());
    EXPECT_THAT(recording::contents(target), ElementsAre(0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0));
    EXPECT_THAT(recording::contents(copy), ElementsAre(0, 0, 10, 0));
    EXPECT_THAT(recording::contents(layers), ElementsAre(0, 0, 0, 0, 9, 10, 11, 12));
    // The queue's direct writes are listed, the encoder's copies are not. The texture entry gives
    // a 0 and 4 bytes although the write went to layer 1.
    EXPECT_THAT(r.log().writes,
                ElementsAre(recording::Write{"buffer", "Source", 8, 8}, recording::Write{"texture", "Layers", 0, 4}));
}

TEST(Recording, ReadMappingCompletesAtAPoll) {
    morvek_test::RecordingDevice r;
    const auto& device = r.device;
    auto source = device.create_buffer({"Timestamps", 8, gpu::BufferUsage::CopySrc | gpu::BufferUsage::CopyDst});
    auto readback = device.create_buffer({"Timing readback", 8, gpu::BufferUsage::MapRead | gpu::BufferUsage::CopyDst});
    const std::array<uint8_t, 8> bytes{1, 2, 3, 4, 5, 6, 7, 8};
    device.queue().write_buffer(source, 0, bytes);
    auto encoder = device.create_command_encoder("Readback");
    encoder.copy_buffer_to_buffer(source, 0, readback, 0, 8);
    device.queue().submit(encoder.finish());
    // The request alone makes nothing readable: until a poll the state is pending and `mapped` is
    // empty.
    readback.map_read(0, 8);
    EXPECT_EQ(readback.map_state(), gpu::MapState::Pending);
    EXPECT_TRUE(readback.mapped().empty());
    {
        // While mapped, the buffer takes no part in new work.
        morvek_test::GpuErrors errors(device);
        // The mapping is still pending at this point, and that is enough for the copy to be
        // refused. One message is expected for recording and submitting together.
        auto again = device.create_command_encoder("Readback");
        again.copy_buffer_to_buffer(source, 0, readback, 0, 8);
        device.queue().submit(again.finish());
        EXPECT_THAT(errors.messages(), ElementsAre(HasSubstr("while it is mapped")));
    }
    device.poll(gpu::PollMode::Poll);
    EXPECT_EQ(readback.map_state(), gpu::MapState::Mapped);
    EXPECT_THAT(readback.mapped(), ElementsAre(1, 2, 3, 4, 5, 6, 7, 8));
    readback.unmap();
    EXPECT_EQ(readback.map_state(), gpu::MapState::Unmapped);
}

TEST(Recording, ScriptedFencesDecideWhenAndWhetherAMappingCompletes) {
    morvek_test::RecordingDevice r;
    const auto& device = r.device;
    // From here a plain poll no longer completes a mapping by itself: its fence has to be
    // signalled first, or the poll has to be a waiting one.
    r.script().hold_fences = true;
    auto make = [&] {
        return device.create_buffer({"Timing readback", 8, gpu::BufferUsage::MapRead | gpu::BufferUsage::CopyDst});
    };
    std::vector<int> told;  // 1 mapped, 0 failed, in the order told
    // Records `id` for a mapping that completed and `-id` for one that failed, which is why ids
    // start at 1. `id` is captured by copy because the callback runs after `tell` has returned.
    auto tell = [&](int id) { return [&told, id](bool mapped) { told.push_back(mapped ? id : -id); }; };
    auto first = make();
    auto second = make();
    auto third = make();
    first.map_read(0, 8, tell(1));
    second.map_read(0, 8, tell(2));
    // Applies to the latest fence, which is that of `second`, so it must come before another
    // mapping is asked for. The failure shows only once that fence is signalled and polled.
    r.script().fail_last();
    device.poll(gpu::PollMode::Poll);
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(first.map_state(), gpu::MapState::Pending);
    // Fence 1 only, then the rest: the second mapping fails.
    r.script().signal(1);
    device.poll(gpu::PollMode::Poll);
    EXPECT_THAT(told, ElementsAre(1));
    EXPECT_EQ(first.map_state(), gpu::MapState::Mapped);
    r.script().signal();
    device.poll(gpu::PollMode::Poll);
    EXPECT_THAT(told, ElementsAre(1, -2));
    EXPECT_EQ(second.map_state(), gpu::MapState::Unmapped);
    EXPECT_TRUE(second.mapped().empty());
    // Waiting signals what it waits for; a mapping given up before it
    // completes has failed; a refused request is told at once.
    third.map_read(0, 8, tell(3));
    // No poll follows before the check: the callback is told from within `unmap`, and the buffer
    // can be mapped again right after.
    third.unmap();
    EXPECT_THAT(told, ElementsAre(1, -2, -3));
    third.map_read(0, 8, tell(4));
    device.poll(gpu::PollMode::Wait);
    EXPECT_THAT(told, ElementsAre(1, -2, -3, 4));
    {
        morvek_test::GpuErrors errors(device);
        // Mapping 4 has not been unmapped, so this request is refused, and -5 arrives without a
        // poll.
        third.map_read(0, 8, tell(5));
        EXPECT_THAT(errors.take(), ElementsAre(HasSubstr("already mapped")));
    }
    EXPECT_THAT(told, ElementsAre(1, -2, -3, 4, -5));
}

TEST(Recording, ScriptedTimestampsComeBeforeTheSteadyClock) {
    morvek_test::RecordingDevice r;
    const auto& device = r.device;
    auto set = device.create_query_set({"Frame timing", 3});
    auto resolved = device.create_buffer({"Timestamps", 256, gpu::BufferUsage::QueryResolve});
    // Taken from the front in the order given, not sorted: 70, then 5. With the list used up, the
    // third stamp comes from the clock, which gives 1000 here.
    r.script().timestamps = {70, 5};
    auto encoder = device.create_command_encoder("");
    for (uint32_t i = 0; i < 3; ++i) encoder.write_timestamp(set, i);
    encoder.resolve_query_set(set, 0, 3, resolved, 0);
    device.queue().submit(encoder.finish());
    std::array<uint64_t, 3> ticks{};
    std::memcpy(ticks.data(), recording::contents(resolved).data(), sizeof(ticks));
    EXPECT_EQ(ticks, (std::array<uint64_t, 3>{70, 5, 1000}));
    EXPECT_TRUE(r.script().timestamps.empty());
}

TEST(Recording, RecordedCommandsHoldWhatTheyUse) {
    morvek_test::RecordingDevice r;
    const auto& device = r.device;
    auto target = device.create_buffer({"Target", 4, gpu::BufferUsage::CopyDst});
    auto encoder = device.create_command_encoder("Upload");
    {
        // The test's only handle to this buffer goes at the end of the block, before `finish` and
        // `submit`. The copy can deliver the bytes only if the encoder keeps the buffer alive.
        auto source = device.create_buffer({"Staging", 4, gpu::BufferUsage::CopySrc | gpu::BufferUsage::CopyDst});
        const std::array<uint8_t, 4> bytes{7, 7, 7, 7};
        device.queue().write_buffer(source, 0, bytes);
        encoder.copy_buffer_to_buffer(source, 0, target, 0, 4);
    }
    device.queue().submit(encoder.finish());
    EXPECT_THAT(recording::contents(target), ElementsAre(7, 7, 7, 7));
}

}  // namespace
