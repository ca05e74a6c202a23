// The checks of the front end, run on the recording backend: device
// requests against the adapter's report, and the calls a device refuses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "pc/gpu/gpu.h"
#include "tests/support/gpu_device.h"

namespace {

namespace gpu = morvek_pc::gpu;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(DeviceRequest, RefusesNamingTheFirstShortfall) {
    auto report = morvek_test::default_report();
    report.limits.max_color_attachments = 4;
    report.limits.max_vertex_buffer_array_stride = 255;
    auto recorder = gpu::recording::open(report);
    auto refused = recorder.adapter.request_device({"Morvek renderer", 0, gpu::Limits{}});
    ASSERT_FALSE(refused);
    EXPECT_THAT(refused.error(), HasSubstr("max_vertex_buffer_array_stride: 2048 requested, 255 offered"));

    report = morvek_test::default_report();
    report.features = gpu::Feature::TimestampQuery;
    recorder = gpu::recording::open(report);
    EXPECT_FALSE(recorder.adapter.request_device(
        {"Morvek renderer", gpu::Feature::TimestampQuery | gpu::Feature::TimestampQueryInsideEncoders, {}}));
}

TEST(DeviceRequest, ReportsTheRequestedLimitsNotTheAdapters) {
    auto report = morvek_test::default_report();
    report.limits.max_texture_dimension_2d = 16384;
    report.limits.max_storage_buffer_binding_size = 1u << 30;
    report.limits.min_uniform_buffer_offset_alignment = 64;  // smaller is better
    auto recorder = gpu::recording::open(report);
    auto device = recorder.adapter.request_device({"Morvek renderer", gpu::Feature::TimestampQuery, gpu::Limits{}});
    ASSERT_TRUE(device) << device.error();
    EXPECT_EQ(device->limits(), gpu::Limits{});
    EXPECT_EQ(device->features(), gpu::Feature::TimestampQuery);
    // A texture the adapter could make but the device was not given.
    morvek_test::fail_on_gpu_errors(*device);
    morvek_test::GpuErrors errors(*device);
    gpu::TextureDescriptor d;
    d.label = "Atlas";
    d.size = {16384, 16, 1};
    d.usage = gpu::TextureUsage::CopyDst;
    device->create_texture(d);
    EXPECT_THAT(errors.messages(), ElementsAre(HasSubstr("texture limits")));
}

// One small scene: the objects the refusal cases below misuse.
struct Scene {
    morvek_test::RecordingDevice r;
    const gpu::Device& device = r.device;
    gpu::Texture colour, colour4, depth;
    gpu::BindGroupLayout camera_layout;
    gpu::Buffer camera, poses, readback;
    gpu::PipelineLayout layout;
    gpu::ShaderModule module;

    Scene() {
        colour = texture("Scene", gpu::TextureFormat::Rgba8Unorm, 1);
        colour4 = texture("Multisampled", gpu::TextureFormat::Rgba8Unorm, 4);
        depth = texture("Depth", gpu::TextureFormat::Depth32Float, 1);
        camera_layout = device.create_bind_group_layout(
            {"Scene bindings", {{0, gpu::ShaderStage::Vertex, gpu::BufferBindingLayout{}}}});
        camera = device.create_buffer({"Camera", 256, gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst});
        poses = device.create_buffer({"Mesh poses", 72, gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst});
        readback = device.create_buffer({"Readback", 64 * 256, gpu::BufferUsage::CopyDst | gpu::BufferUsage::MapRead});
        layout = device.create_pipeline_layout({"Scene and effects", {camera_layout}});
        module = device.create_shader_module({"Scene materials and lighting", {{"scene", "// scene\n"}}});
    }

    gpu::Texture texture(const std::string& label, gpu::TextureFormat format, uint32_t samples) const {
        gpu::TextureDescriptor d;
        d.label = label;
        d.size = {64, 64, 1};
        d.format = format;
        d.sample_count = samples;
        d.usage = gpu::TextureUsage::RenderAttachment | (samples == 1 ? uint32_t(gpu::TextureUsage::CopySrc) : 0u);
        return device.create_texture(d);
    }

    gpu::RenderPipeline pipeline(const std::string& label, gpu::TextureFormat format = gpu::TextureFormat::Rgba8Unorm,
                                 uint32_t samples = 1) const {
        gpu::RenderPipelineDescriptor d;
        d.label = label;
        d.layout = layout;
        d.vertex = {module, "vertex", {{24, gpu::VertexStepMode::Vertex, {{gpu::VertexFormat::Float32x3, 0, 0}}}}};
        d.fragment = gpu::FragmentState{module, "opaque", {{format}}};
        d.multisample.count = samples;
        return device.create_render_pipeline(d);
    }

    gpu::BindGroup camera_group() const {
        return device.create_bind_group(
            {"Scene textures and camera", camera_layout, {{0, gpu::BufferBinding{camera}}}});
    }

    // A pass on the colour target, handed to `body`.
    void pass(const std::function<void(gpu::RenderPass&)>& body) const {
        auto encoder = device.create_command_encoder("Lit frame");
        {
            auto p = encoder.begin_render_pass({"Scene", {{colour.create_view()}}, std::nullopt});
            body(p);
        }
        device.queue().submit(encoder.finish());
    }
};

TEST(Device, RefusesCallsItCannotAccept) {
    using Call = std::function<void(Scene&)>;
    const std::vector<std::tuple<const char*, Call, const char*>> cases{
        {"a write past the end",
         [](Scene& s) { s.device.queue().write_buffer(s.camera, 252, std::vector<uint8_t>(8)); }, "runs past"},
        {"a write of part of a word",
         [](Scene& s) { s.device.queue().write_buffer(s.camera, 2, std::vector<uint8_t>(4)); }, "4-byte words"},
        {"a write without copy-destination usage",
         [](Scene& s) {
             auto b = s.device.create_buffer({"Indices", 8, gpu::BufferUsage::Index});
             s.device.queue().write_buffer(b, 0, std::vector<uint8_t>(4));
         },
         "copy-destination"},
        {"a mappable vertex buffer",
         [](Scene& s) {
             s.device.create_buffer({"Odd", 8, gpu::BufferUsage::MapRead | gpu::BufferUsage::Vertex});
         },
         "map-read"},
        {"a sample count the format lacks", [](Scene& s) { s.texture("Depth", gpu::TextureFormat::Depth32Float, 2); },
         "2 samples"},
        {"a view past the layers",
         [](Scene& s) {
             s.colour.create_view({"Layer 1", gpu::TextureViewDimension::D2, 0, {}, 1, 1});
         },
         "layers 1"},
        {"a bind group missing a binding",
         [](Scene& s) {
             s.device.create_bind_group({"Scene textures and camera", s.camera_layout, {}});
         },
         "binding 0 is missing"},
        {"a uniform binding of a vertex buffer",
         [](Scene& s) {
             s.device.create_bind_group(
                 {"Scene textures and camera", s.camera_layout, {{0, gpu::BufferBinding{s.poses}}}});
         },
         "lacks the uniform usage"},
        {"a uniform binding beyond its limit",
         [](Scene& s) {
             auto big = s.device.create_buffer({"Lighting", 65536 + 256, gpu::BufferUsage::Uniform});
             s.device.create_bind_group({"Lighting", s.camera_layout, {{0, gpu::BufferBinding{big}}}});
         },
         "binding limit"},
        {"a texture sampled with a non-sampler",
         [](Scene& s) {
             gpu::TextureBindingLayout texture;
             texture.sampler = 0;
             s.device.create_bind_group_layout({"Materials",
                                                {{0, gpu::ShaderStage::Fragment, gpu::BufferBindingLayout{}},
                                                 {1, gpu::ShaderStage::Fragment, texture}}});
         },
         "no sampler"},
        {"a binding beyond the table",
         [](Scene& s) {
             s.device.create_bind_group_layout(
                 {"Wide", {{16, gpu::ShaderStage::Fragment, gpu::BufferBindingLayout{}}}});
         },
         "binding table"},
        {"a pipeline of another sample count",
         [](Scene& s) {
             auto p = s.pipeline("opaque", gpu::TextureFormat::Rgba8Unorm, 4);
             s.pass([&](gpu::RenderPass& pass) { pass.set_pipeline(p); });
         },
         "has 4 samples, the pass attachments 1"},
        {"a pipeline of another format",
         [](Scene& s) {
             auto p = s.pipeline("hdr", gpu::TextureFormat::Rgba16Float);
             s.pass([&](gpu::RenderPass& pass) { pass.set_pipeline(p); });
         },
         "does not match the attachments"},
        {"a draw without its bind group",
         [](Scene& s) {
             auto p = s.pipeline("opaque");
             s.pass([&](gpu::RenderPass& pass) {
                 pass.set_pipeline(p);
                 pass.set_vertex_buffer(0, s.poses);
                 pass.draw(3);
             });
         },
         "bind group 0 is not set"},
        {"a draw past its vertices",
         [](Scene& s) {
             auto p = s.pipeline("opaque");
             auto g = s.camera_group();
             s.pass([&](gpu::RenderPass& pass) {
                 pass.set_pipeline(p);
                 pass.set_bind_group(0, g);
                 pass.set_vertex_buffer(0, s.poses);
                 pass.draw(4);
             });
         },
         "read past the end of vertex buffer 0"},
        {"a resolve from one sample",
         [](Scene& s) {
             auto encoder = s.device.create_command_encoder("Lit frame");
             encoder.begin_render_pass(
                 {"Scene",
                  {{s.colour.create_view(), s.texture("Resolve", gpu::TextureFormat::Rgba8Unorm, 1).create_view()}},
                  std::nullopt});
         },
         "cannot be resolved"},
        {"attachments of two sizes",
         [](Scene& s) {
             gpu::TextureDescriptor d;
             d.label = "Half depth";
             d.size = {32, 32, 1};
             d.format = gpu::TextureFormat::Depth32Float;
             d.usage = gpu::TextureUsage::RenderAttachment;
             auto half = s.device.create_texture(d);
             auto encoder = s.device.create_command_encoder("Lit frame");
             encoder.begin_render_pass(
                 {"Scene", {{s.colour.create_view()}}, gpu::RenderPassDepthAttachment{half.create_view()}});
         },
         "differs in size or samples"},
        {"rows not at 256 bytes",
         [](Scene& s) {
             auto encoder = s.device.create_command_encoder("Readback");
             encoder.copy_texture_to_buffer({s.colour}, {s.readback, {0, 260, 64}}, {64, 64, 1});
         },
         "multiple of 256"},
        {"a second submission",
         [](Scene& s) {
             auto commands = s.device.create_command_encoder("Lit frame").finish();
             s.device.queue().submit(commands);
             s.device.queue().submit(commands);
         },
         "submitted before"},
        {"a copy inside a pass",
         [](Scene& s) {
             auto encoder = s.device.create_command_encoder("Lit frame");
             auto pass = encoder.begin_render_pass({"Scene", {{s.colour.create_view()}}, std::nullopt});
             encoder.copy_buffer_to_buffer(s.camera, 0, s.readback, 0, 4);
         },
         "inside a pass"},
        {"timestamps the device was not given",
         [](Scene&) {
             auto report = morvek_test::default_report();
             report.features = 0;
             morvek_test::RecordingDevice bare(report);
             morvek_test::GpuErrors errors(bare.device);
             bare.device.create_query_set({"Frame timing", 2});
             // Reported to the scene's handler for the table's check.
             EXPECT_THAT(errors.messages(), ElementsAre(HasSubstr("not given timestamp queries")));
         },
         nullptr},
    };
    for (const auto& [name, call, expected] : cases) {
        Scene scene;
        morvek_test::GpuErrors errors(scene.device);
        call(scene);
        if (expected)
            EXPECT_THAT(errors.messages(), ElementsAre(HasSubstr(expected))) << name;
        else
            EXPECT_TRUE(errors.messages().empty()) << name;
    }
}

TEST(Device, ARefusedCallLeavesTheRestOfTheList) {
    Scene s;
    auto p = s.pipeline("opaque");
    auto g = s.camera_group();
    morvek_test::GpuErrors errors(s.device);
    s.pass([&](gpu::RenderPass& pass) {
        pass.set_pipeline(p);
        pass.set_bind_group(0, g);
        pass.set_vertex_buffer(0, s.poses);
        pass.draw(30);
        pass.draw(3);
    });
    EXPECT_EQ(errors.messages().size(), 1u);
    ASSERT_EQ(s.r.log().submissions.size(), 1u);
    EXPECT_THAT(s.r.log().submissions[0],
                ElementsAre("begin render pass \"Scene\"", "set pipeline \"opaque\"",
                            "set bind group 0 \"Scene textures and camera\"", "set vertex buffer 0 \"Mesh poses\"",
                            "draw 3 1 0 0", "end render pass"));
}

}  // namespace
