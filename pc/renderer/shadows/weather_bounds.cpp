/*
 * Reduces a two-layer shelter map to a pyramid of height bounds by drawing into its mips with
 * fragment shaders. report() merges changed rectangles per layer, and draw() takes one layer's
 * rectangle, uploads that layer's transform and redraws the touched part of each level from the
 * bottom up. The level order matters because a level samples the one below. Nothing is pending
 * after create(), so a layer is first reduced once it has been reported.
 */
#include "pc/renderer/shadows/weather_bounds.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>
#include <string>

#include <glm/glm.hpp>

#include "pc/renderer/scene_program.h"
#include "pc/renderer/shader_text.h"

namespace morvek_pc::renderer::shadows::weather_bounds {

namespace {

using renderer::culling::Rect;

constexpr const char* kLabel = "Weather height reduction";

const std::string_view kShader = shader_text::weather_bounds();

uint32_t ceil_shift(uint32_t value, uint32_t shift) {
    return uint32_t((uint64_t(value) + (uint64_t(1) << shift) - 1) >> shift);
}

}  // namespace

// One texel per 4 × 4 shelter texels, rounded up: a size of 10 gives 3. Size 0 gives 1, so the
// texture never has an empty side.
uint32_t side(uint32_t shelter_size) { return shelter_size == 0 ? 1 : (shelter_size + 3) / 4; }

uint32_t level_count(uint32_t side) { return uint32_t(std::bit_width(std::max(side, 1u))); }

// Both programs come from one text. Level 0 steps 4 source texels, matching side(), and turns a
// depth into heights through height_bounds; higher levels step 2 and read a finished pair. The
// inserted code relies on the shader declaring source, point, transform and, for level 0, size.
std::vector<gpu::ShaderSource> shader(bool level0) {
    // The shelter's depth and its float copy read alike here: a depth
    // texture without comparison gives its depth in red.
    const std::string sample =
        !level0 ? "texelFetch(source, ivec3(point, int(transform.layer)), 0).rg"
                : "height_bounds(point, texelFetch(source, ivec3(point, int(transform.layer)), 0).r, size)";
    std::string text(kShader);
    const std::pair<std::string_view, std::string> names[] = {
        {"STRIDE", level0 ? "4" : "2"},
        {"SAMPLE", sample},
    };
    for (const auto& [name, value] : names)
        for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size()))
            text.replace(at, name.size(), value);
    return {{"Conservative weather bounds", scene_program::bind(text)}};
}

// A texel of level n spans 4 << n shelter texels, hence the shift by level + 2. Starts are held to
// the last texel because halving an odd side drops a remainder: with sides 3 and 1, x from 8 to 12
// starts at 8 >> 3 = 1 on level 1, and the clamp turns it into 0 to 1 instead of an empty range.
Rect level_scissor(const Rect& pending, uint32_t level, uint32_t side) {
    const uint32_t s = level + 2;
    const uint32_t last = side > 0 ? side - 1 : 0;
    return {std::min(pending.x0 >> s, last), std::min(pending.y0 >> s, last), std::min(ceil_shift(pending.x1, s), side),
            std::min(ceil_shift(pending.y1, s), side)};
}

Bounds Bounds::create(const gpu::Device& device, uint32_t shelter_size, const gpu::TextureView& source) {
    constexpr uint32_t kFragment = gpu::ShaderStage::Fragment;
    Bounds b;
    const uint32_t v = side(shelter_size);
    const uint32_t m = level_count(v);
    gpu::TextureDescriptor d;
    d.label = "Weather height bounds";
    d.size = {v, v, 2};
    d.mip_level_count = m;
    d.format = gpu::TextureFormat::Rg32Float;
    d.usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::TextureBinding;
    const auto texture = device.create_texture(d);
    b.view_ = texture.create_view({"", gpu::TextureViewDimension::D2Array, 0, m, 0, 2});
    for (uint32_t k = 0; k < m; ++k)
        b.level_views_.push_back(texture.create_view({"", gpu::TextureViewDimension::D2Array, k, 1, 0, 2}));
    // One layout serves both sources: a depth texture binds as unfilterable
    // float.
    b.layout_ = device.create_bind_group_layout(
        {"Weather bounds source",
         {{0, kFragment,
           gpu::TextureBindingLayout(gpu::TextureSampleType::UnfilterableFloat, gpu::TextureViewDimension::D2Array)},
          {1, kFragment, gpu::BufferBindingLayout(gpu::BufferBindingType::Uniform)}}});
    const auto pipeline_layout = device.create_pipeline_layout({kLabel, {b.layout_}});
    for (size_t k = 0; k < 2; ++k) {
        const auto module = device.create_shader_module({"Conservative weather bounds", shader(k == 0)});
        gpu::RenderPipelineDescriptor p;
        p.label = kLabel;
        p.layout = pipeline_layout;
        p.vertex = {module, "vertex", {}};
        p.fragment = gpu::FragmentState{module, "fragment", {gpu::ColorTargetState(gpu::TextureFormat::Rg32Float)}};
        b.pipelines_[k] = device.create_render_pipeline(p);
    }
    for (uint32_t layer = 0; layer < 2; ++layer) {
        // Each layer has its own buffer, so drawing one layer does not overwrite the other's
        // transform.
        b.transforms_[layer] = device.create_buffer(
            {"Weather height transform", kTransformSize, gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst});
        for (uint32_t k = 0; k < m; ++k) {
            Level level;
            level.side = v >> k;
            // The target is a single layer and mip, as a colour attachment; the source is an array
            // view, from which the shader picks the layer given in the uniform.
            level.target = texture.create_view({"", gpu::TextureViewDimension::D2, k, 1, layer, 1});
            level.bind_group = device.create_bind_group(
                {kLabel, b.layout_, {{0, k == 0 ? source : b.level_views_[k - 1]}, {1, gpu::BufferBinding(b.transforms_[layer])}}});
            b.levels_[layer].push_back(std::move(level));
        }
    }
    return b;
}

void Bounds::report(uint32_t layer, const Rect& rect) {
    if (layer >= 2) return;
    auto& entry = pending_[layer];
    if (entry)
        entry->union_with(rect);
    else
        entry = rect;
}

// Takes the pending rectangle and clears it, so a second call without a new report() records
// nothing. The matrix must be invertible.
void Bounds::draw(gpu::CommandEncoder& encoder, const gpu::Queue& queue, uint32_t layer, const glm::mat4& matrix) {
    if (layer >= 2) return;
    const auto taken = pending_[layer];
    pending_[layer].reset();
    if (!taken) return;
    const glm::mat4 inverse = glm::inverse(matrix);
    std::array<uint8_t, kTransformSize> bytes{};
    // glm indexes columns first, so these four are the second row of the inverse: its dot product
    // with (x, y, z, 1) is the world y of a shelter position.
    const float height[4] = {inverse[0][1], inverse[1][1], inverse[2][1], inverse[3][1]};
    // Uniform layout: the row in bytes 0 to 15, the layer index in 16 to 19, zeros up to 32.
    std::memcpy(bytes.data(), height, sizeof height);
    std::memcpy(bytes.data() + 16, &layer, sizeof layer);
    queue.write_buffer(transforms_[layer], 0, bytes);
    // 3.–4.
    for (uint32_t k = 0; k < levels_[layer].size(); ++k) {
        const auto& level = levels_[layer][k];
        const Rect s = level_scissor(*taken, k, level.side);
        // Skipping empty rectangles also keeps the unsigned width and height below from wrapping.
        if (s.x1 <= s.x0 || s.y1 <= s.y0) continue;
        gpu::RenderPassDescriptor pass_descriptor;
        pass_descriptor.label = "Weather height bounds";
        // Load keeps the texels outside the scissor, which still hold valid bounds from earlier
        // draws; a clear would wipe them.
        pass_descriptor.color_attachments.emplace_back(level.target, std::nullopt, gpu::LoadOp::Load);
        auto pass = encoder.begin_render_pass(pass_descriptor);
        pass.set_pipeline(pipelines_[k == 0 ? 0 : 1]);
        pass.set_bind_group(0, level.bind_group);
        pass.set_scissor_rect(s.x0, s.y0, s.x1 - s.x0, s.y1 - s.y0);
        // The pipeline has no vertex buffers, so the vertex stage makes the triangle's three
        // corners itself.
        pass.draw(3, 1, 0, 0);
        pass.end();
    }
}

}  // namespace morvek_pc::renderer::shadows::weather_bounds
