#include "tests/support/gpu_target.h"

#include <cstdlib>
#include <cstring>

#include "tests/support/png_writer.h"
#include "tests/support/test_paths.h"

namespace morvek_test {

namespace gpu = morvek_pc::gpu;

std::array<uint8_t, 4> Pixels::rgba(uint32_t x, uint32_t y) const {
    const uint8_t* p = at(x, y);
    return {p[0], p[1], p[2], p[3]};
}

uint32_t Pixels::word(uint32_t x, uint32_t y, uint32_t channel) const {
    uint32_t value = 0;
    std::memcpy(&value, at(x, y) + 4 * channel, 4);
    return value;
}

::testing::AssertionResult Pixels::near(uint32_t x, uint32_t y, std::array<uint8_t, 4> expected, int tolerance) const {
    const auto got = rgba(x, y);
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
    const std::string problem = morvek_test::write_png(output_dir() / (name + ".png"), width, height, bytes);
    EXPECT_EQ(problem, "");
}

Pixels read_texture(const gpu::Device& device, const gpu::Texture& texture) {
    const auto size = texture.size();
    const uint32_t texel = gpu::texel_bytes(texture.format());
    const uint32_t row =
        (size.width * texel + gpu::kCopyRowAlignment - 1) / gpu::kCopyRowAlignment * gpu::kCopyRowAlignment;
    auto buffer = device.create_buffer(
        {"Read back", uint64_t(row) * size.height, gpu::BufferUsage::MapRead | gpu::BufferUsage::CopyDst});
    auto encoder = device.create_command_encoder("Read back");
    encoder.copy_texture_to_buffer({texture}, {buffer, {0, row, size.height}}, {size.width, size.height, 1});
    device.queue().submit(encoder.finish());
    buffer.map_read();
    device.poll(gpu::PollMode::Wait);
    Pixels pixels{size.width, size.height, texel, {}};
    const auto mapped = buffer.mapped();
    if (mapped.size() != size_t(row) * size.height) {
        ADD_FAILURE() << "the read-back buffer did not map";
        return pixels;
    }
    for (uint32_t y = 0; y < size.height; ++y)
        pixels.bytes.insert(pixels.bytes.end(), mapped.begin() + std::ptrdiff_t(size_t(y) * row),
                            mapped.begin() + std::ptrdiff_t(size_t(y) * row + size.width * texel));
    buffer.unmap();
    return pixels;
}

Target::Target(const gpu::Device& device, gpu::TextureFormat format, uint32_t samples) : device_(device) {
    gpu::TextureDescriptor d;
    d.label = "Target";
    d.size = {kSize, kSize, 1};
    d.format = format;
    d.sample_count = samples;
    d.usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc | gpu::TextureUsage::TextureBinding;
    if (samples > 1) d.usage = gpu::TextureUsage::RenderAttachment;
    texture_ = device.create_texture(d);
    view_ = texture_.create_view();
}

gpu::RenderPassColorAttachment Target::attachment(gpu::Color clear) const {
    return {view_, std::nullopt, gpu::LoadOp::Clear, clear, gpu::StoreOp::Store};
}

}  // namespace morvek_test
