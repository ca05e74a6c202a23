/*
 * Draws into textures and brings their texels back to the CPU, so that a test can check them as
 * plain bytes. Both draw-based readers end in `read_texture`: `read_by_drawing` builds a
 * texel-copying shader and hands it to `draw_and_read`, which draws into a new target and reads
 * that back. `fill_depth` uses the same covering triangle but leaves its result on the GPU.
 * Commands are recorded, finished and submitted before a read-back waits for the device, and
 * `Target` keeps its device so that it can read itself later.
 */
#include "tests/support/gpu_target.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "assets/format.h"
#include "pc/gpu/backend.h"
#include "pc/gpu/bindings.h"
#include "tests/support/png_writer.h"
#include "tests/support/test_paths.h"

namespace morvek_test {

namespace gpu = morvek_pc::gpu;

// Takes the first four bytes of the texel, so the format needs at least four bytes per texel and
// (x, y) must lie inside the picture.
std::array<uint8_t, 4> Pixels::rgba(uint32_t x, uint32_t y) const {
    const uint8_t* p = at(x, y);
    return {p[0], p[1], p[2], p[3]};
}

uint32_t Pixels::word(uint32_t x, uint32_t y, uint32_t channel) const {
    uint32_t value = 0;
    // Copied rather than cast, since `bytes` promises no alignment for 32-bit values. Channel 2 of
    // a 16-byte texel starts at its byte 8.
    std::memcpy(&value, at(x, y) + 4 * channel, 4);
    return value;
}

::testing::AssertionResult Pixels::near(uint32_t x, uint32_t y, std::array<uint8_t, 4> expected, int tolerance) const {
    const auto got = rgba(x, y);
    // Compared as ints so that a difference can go negative: 0 against 255 gives -255, which `abs`
    // turns into 255. The first channel out of range ends the check, but the message shows all
    // four.
    for (size_t c = 0; c < 4; ++c)
        if (std::abs(int(got[c]) - int(expected[c])) > tolerance)
            return ::testing::AssertionFailure()
                   << "pixel (" << x << ", " << y << ") is (" << int(got[0]) << ", " << int(got[1]) << ", "
                   << int(got[2]) << ", " << int(got[3]) << "), expected (" << int(expected[0]) << ", "
                   << int(expected[1]) << ", " << int(expected[2]) << ", " << int(expected[3]) << ") within "
                   << tolerance;
    return ::testing::AssertionSuccess();
}

void Pixels::write_png(const std::string& name) const {
    // The writer returns its problem as text, empty on success; a failed write marks the test
    // failed and lets it go on.
    const std::string problem = morvek_test::write_png(output_dir() / (name + ".png"), width, height, bytes);
    EXPECT_EQ(problem, "");
}

Pixels read_texture(const gpu::Device& device, const gpu::Texture& texture) {
    const auto size = texture.size();
    const uint32_t texel = gpu::texel_bytes(texture.format());
    // A copy's rows must start on the alignment, so the row length is rounded up. With 256-byte
    // rows, 64 rgba8 texels fill 256 bytes exactly, while 65 need 260 and take 512.
    const uint32_t row =
        (size.width * texel + gpu::kCopyRowAlignment - 1) / gpu::kCopyRowAlignment * gpu::kCopyRowAlignment;
    auto buffer = device.create_buffer(
        {"Read back", uint64_t(row) * size.height, gpu::BufferUsage::MapRead | gpu::BufferUsage::CopyDst});
    auto encoder = device.create_command_encoder("Read back");
    encoder.copy_texture_to_buffer({texture}, {buffer, {0, row, size.height}}, {size.width, size.height, 1});
    device.queue().submit(encoder.finish());
    // The mapping is requested after the copy is submitted and completes during the waiting poll,
    // so `mapped()` is read only after that.
    buffer.map_read();
    device.poll(gpu::PollMode::Wait);
    Pixels pixels{size.width, size.height, texel, {}};
    const auto mapped = buffer.mapped();
    // On a failed mapping the result has its sizes but no bytes, so its texels must not be read.
    if (mapped.size() != size_t(row) * size.height) {
        ADD_FAILURE() << "the read-back buffer did not map";
        return pixels;
    }
    // Only the texels of each row are kept, dropping the padding, because `Pixels::at` assumes
    // rows of `width * texel` bytes.
    for (uint32_t y = 0; y < size.height; ++y)
        pixels.bytes.insert(pixels.bytes.end(), mapped.begin() + std::ptrdiff_t(size_t(y) * row),
                            mapped.begin() + std::ptrdiff_t(size_t(y) * row + size.width * texel));
    buffer.unmap();
    return pixels;
}

Pixels draw_and_read(const gpu::Device& device, const gpu::PipelineLayout& layout,
                     const std::vector<gpu::BindGroup>& groups, const std::string& fragment, const std::string& entry,
                     gpu::TextureFormat format, uint32_t width, uint32_t height) {
    // Vertices 0, 1 and 2 land at (-1, -1), (3, -1) and (-1, 3), a triangle that contains the
    // whole clip square. The `#if` guards keep the fragment's declarations out of the vertex
    // stage, as both stages share one text.
    const std::string text = "#if defined(MORVEK_VERTEX)\n"
                             "void cover() {\n"
                             "    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;\n"
                             "    gl_Position = vec4(corner, 0.0, 1.0);\n"
                             "}\n"
                             "#endif\n"
                             "#if defined(MORVEK_FRAGMENT)\n" +
                             fragment + "\n#endif\n";
    const auto module = device.create_shader_module({"Draw and read", {{"draw", text}}});
    gpu::RenderPipelineDescriptor d;
    d.label = "Draw and read";
    d.layout = layout;
    // No vertex buffers: the corners come from `gl_VertexID` alone.
    d.vertex = {module, "cover", {}};
    d.fragment = gpu::FragmentState{module, entry, {{format}}};
    const auto pipeline = device.create_render_pipeline(d);
    gpu::TextureDescriptor t;
    t.label = "Draw and read";
    t.size = {width, height, 1};
    t.format = format;
    t.usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc;
    const auto target = device.create_texture(t);
    auto encoder = device.create_command_encoder("Draw and read");
    {
        auto pass = encoder.begin_render_pass({"Draw and read", {{target.create_view()}}, std::nullopt});
        pass.set_pipeline(pipeline);
        // A group's place in the vector is its bind group index, so the order must match `layout`.
        for (size_t i = 0; i < groups.size(); ++i) pass.set_bind_group(uint32_t(i), groups[i]);
        pass.draw(3);
        pass.end();
    }
    device.queue().submit(encoder.finish());
    return read_texture(device, target);
}

Pixels read_by_drawing(const gpu::Device& device, const gpu::Texture& texture, uint32_t layer, uint32_t level) {
    const auto size = texture.size();
    const bool integer = gpu::is_integer(texture.format());
    const bool volume = texture.object()->descriptor.dimension == gpu::TextureDimension::D3;
    // The target has the size of the level, so `gl_FragCoord` is directly the source texel. The
    // fetch names level 0 because the view already starts at `level`.
    const std::string fragment = morvek_assets::format(
        "layout(binding = {}) uniform {}sampler{} source;\n"
        "layout(location = 0) out {}vec4 texel;\n"
        "void copy_texels() {{ texel = texelFetch(source, {}, 0); }}",
        gpu::bindings::texture_unit(0, 0), integer ? "u" : "", volume ? "3D" : "2D", integer ? "u" : "",
        volume ? morvek_assets::format("ivec3(ivec2(gl_FragCoord.xy), {})", layer) : "ivec2(gl_FragCoord.xy)");
    const auto layout = device.create_bind_group_layout(
        {"Read by drawing",
         {{0, gpu::ShaderStage::Fragment,
           gpu::TextureBindingLayout(integer ? gpu::TextureSampleType::Uint : gpu::TextureSampleType::UnfilterableFloat,
                                     volume ? gpu::TextureViewDimension::D3 : gpu::TextureViewDimension::D2)}}});
    // A volume's slice is picked in the shader as the z coordinate, whereas an array layer is
    // picked by the view.
    const auto view = volume ? texture.create_view({"", gpu::TextureViewDimension::D3, level, 1, 0, 1})
                             : texture.create_view({"", gpu::TextureViewDimension::D2, level, 1, layer, 1});
    const auto group = device.create_bind_group({"Read by drawing", layout, {{0, view}}});
    // Halved sizes stop at 1: a 16 × 4 texture at level 3 gives 2 × 1, not 2 × 0.
    return draw_and_read(device, device.create_pipeline_layout({"Read by drawing", {layout}}), {group}, fragment,
                         "copy_texels", texture.format(), std::max(size.width >> level, 1u),
                         std::max(size.height >> level, 1u));
}

void fill_depth(const gpu::Device& device, const gpu::TextureView& layer, const std::string& expression) {
    const std::string text = "#if defined(MORVEK_VERTEX)\n"
                             "void cover() {\n"
                             "    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;\n"
                             "    gl_Position = vec4(corner, 0.0, 1.0);\n"
                             "}\n"
                             "#endif\n"
                             "#if defined(MORVEK_FRAGMENT)\n"
                             "void fill() {\n"
                             "    ivec2 texel = ivec2(gl_FragCoord.xy);\n"
                             "    gl_FragDepth = " +
                             expression + ";\n}\n#endif\n";
    const auto module = device.create_shader_module({"Fill depth", {{"fill", text}}});
    gpu::RenderPipelineDescriptor d;
    d.label = "Fill depth";
    // The layout is empty, so `expression` can use `texel` and constants but no bound resources.
    d.layout = device.create_pipeline_layout({"Fill depth", {}});
    d.vertex = {module, "cover", {}};
    d.fragment = gpu::FragmentState{module, "fill", {}};
    gpu::DepthStencilState depth;
    depth.format = layer.texture().format();
    depth.depth_write_enabled = true;
    // Every fragment passes, so the stored depth is the expression's value whatever the clear left
    // there.
    depth.depth_compare = gpu::CompareFunction::Always;
    d.depth_stencil = depth;
    const auto pipeline = device.create_render_pipeline(d);
    auto encoder = device.create_command_encoder("Fill depth");
    {
        auto pass = encoder.begin_render_pass(
            {"Fill depth", {}, gpu::RenderPassDepthAttachment(layer, gpu::LoadOp::Clear, 1.0f)});
        pass.set_pipeline(pipeline);
        pass.draw(3);
        pass.end();
    }
    device.queue().submit(encoder.finish());
}

Target::Target(const gpu::Device& device, gpu::TextureFormat format, uint32_t samples) : device_(device) {
    gpu::TextureDescriptor d;
    d.label = "Target";
    d.size = {kSize, kSize, 1};
    d.format = format;
    d.sample_count = samples;
    d.usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc | gpu::TextureUsage::TextureBinding;
    // A multisampled texture cannot be copied to a buffer, so it is only drawn into; `read()` is
    // for targets of one sample.
    if (samples > 1) d.usage = gpu::TextureUsage::RenderAttachment;
    texture_ = device.create_texture(d);
    view_ = texture_.create_view();
}

gpu::RenderPassColorAttachment Target::attachment(gpu::Color clear) const {
    // Stored at the end of the pass, so that a later `read()` finds what was drawn.
    return {view_, std::nullopt, gpu::LoadOp::Clear, clear, gpu::StoreOp::Store};
}

}  // namespace morvek_test
