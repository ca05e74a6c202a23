// A small colour target drawn into and read back as bytes:
//
//     morvek_test::Target target(device);          // 64 x 64 rgba8unorm
//     ... a render pass on target.view() ...
//     auto pixels = target.read();
//     EXPECT_TRUE(pixels.near(3, 0, {255, 0, 0, 255}));   // ±1/255
//     pixels.write_png("triangle");                   // into output_dir()
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/gpu/gpu.h"

namespace morvek_test {

// A texture's first level read back, rows top to bottom, tightly packed.
struct Pixels {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t texel = 0;  // bytes per texel
    std::vector<uint8_t> bytes;

    const uint8_t* at(uint32_t x, uint32_t y) const { return bytes.data() + (size_t(y) * width + x) * texel; }
    std::array<uint8_t, 4> rgba(uint32_t x, uint32_t y) const;
    uint32_t word(uint32_t x, uint32_t y, uint32_t channel = 0) const;  // 32-bit channels
    // Every channel of an rgba8 texel within `tolerance` of `expected`.
    ::testing::AssertionResult near(uint32_t x, uint32_t y, std::array<uint8_t, 4> expected, int tolerance = 1) const;
    // An rgba8 picture in output_dir() for a person to look at.
    void write_png(const std::string& name) const;
};

// Copies level 0 of a copy-source texture into a buffer with 256-byte rows,
// maps it and waits.
Pixels read_texture(const morvek_pc::gpu::Device& device, const morvek_pc::gpu::Texture& texture);

// A new copy-source target of the given size and format, covered by one
// triangle whose fragments run `entry` of `fragment` (GLSL for the fragment
// stage: declarations and `void <entry>()` writing location 0) with the
// bind groups in order, then read back:
//
//     draw_and_read(device, layout, {group}, "layout(location = 0) out vec4 c; void fill() { c = vec4(1); }",
//                   "fill", TextureFormat::Rgba8Unorm, 4, 4);
Pixels draw_and_read(const morvek_pc::gpu::Device& device, const morvek_pc::gpu::PipelineLayout& layout,
                     const std::vector<morvek_pc::gpu::BindGroup>& groups, const std::string& fragment,
                     const std::string& entry, morvek_pc::gpu::TextureFormat format, uint32_t width,
                     uint32_t height);

// One level of one layer (of a 3-D texture: one slice) of a texture that is
// no copy source (but a texture binding of an unsigned-integer or float
// colour format), copied texel by texel by a draw into a target of its size
// and format, then read back.
Pixels read_by_drawing(const morvek_pc::gpu::Device& device, const morvek_pc::gpu::Texture& texture,
                       uint32_t layer = 0, uint32_t level = 0);

// Fills a depth view by one full-screen draw writing `expression`, GLSL
// over `ivec2 texel`, as every texel's depth.
void fill_depth(const morvek_pc::gpu::Device& device, const morvek_pc::gpu::TextureView& layer,
                const std::string& expression);

class Target {
public:
    static constexpr uint32_t kSize = 64;
    explicit Target(const morvek_pc::gpu::Device& device,
                    morvek_pc::gpu::TextureFormat format = morvek_pc::gpu::TextureFormat::Rgba8Unorm,
                    uint32_t samples = 1);

    const morvek_pc::gpu::Texture& texture() const { return texture_; }
    const morvek_pc::gpu::TextureView& view() const { return view_; }
    // A colour attachment of the target cleared to `clear`.
    morvek_pc::gpu::RenderPassColorAttachment attachment(morvek_pc::gpu::Color clear = {}) const;
    Pixels read() const { return read_texture(device_, texture_); }

private:
    morvek_pc::gpu::Device device_;
    morvek_pc::gpu::Texture texture_;
    morvek_pc::gpu::TextureView view_;
};

}  // namespace morvek_test
